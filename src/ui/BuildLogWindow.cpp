/*
 * Implements the build log window: a top-level shell holding a Motif main window with a menu bar,
 * a row of quick buttons, a read-only scrolled text and a status line. Menu entries, quick buttons
 * and the window manager's close all go through bindings_ to runAction, which dispatches by action
 * name. The BuildLog model keeps the log text and the current report; the text widget mirrors it,
 * by appending each piece or by reloading everything after a clear or an open. When Xt destroys
 * the shell, destroyedCallback nulls the widget pointers, and the methods check them before
 * touching a widget.
 */
#include "ui/BuildLogWindow.h"

#include <X11/Shell.h>
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "app/Preferences.h"
#include "app/Version.h"
#include "project/CommandRegistry.h"
#include "project/ErrorHelp.h"
#include "project/ErrorLog.h"
#include "project/HelpCommands.h"
#include "ui/Dialogs.h"

namespace krv {
namespace {

// The caller owns the result and frees it with XmStringFree, as setLabel does once the label has
// taken it.
XmString makeString(const std::string& s) {
  return XmStringGenerate(const_cast<char*>(s.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
}

void setLabel(Widget w, const std::string& text) {
  XmString s = makeString(text);
  XtVaSetValues(w, XmNlabelString, s, nullptr);
  XmStringFree(s);
}

// Help > Search would search a help index, which the guide in Markdown does not have.
const ActionMenu kMenus[] = {
    {"&File",
     "file",
     {{"&Open...\tCtrl+O", "open"}, {"&Save...\tCtrl+S", "save"}, {"", ""}, {"&Close", "close"}}},
    {"&Edit",
     "edit",
     {{"&Copy\tCtrl+C", "copy"},
      {"Select &All", "selectAll"},
      {"C&lear Log", "clear"},
      {"", ""},
      {"Log &Options...", "options"}}},
    {"&Tools",
     "tools",
     {{"Show &Trellisor\tCtrl+1", "trellisor"},
      {"Sho&w Error\tCtrl+E", "error"},
      {"&Help On Error", "help"},
      {"&Search...", "search"}}},
    {"&Help",
     "help",
     {{"&On Vantril", "helpVantril"},
      {"Help On &Log\tCtrl+H", "helpLog"},
      {"S&earch...", "helpSearch"},
      {"&About Trellisor", "about"}}},
};

// A quick button; resource names both its widget and the preference that decides whether and how
// it is shown.
struct Button {
  const char* resource;  // the preference "Trellisor*<resource>"
  const char* label;
  const char* action;
};
// The bar shows them in this order; each action is a name that runAction handles.
const Button kButtons[] = {
    {"QBLogSave", "Save", "save"},
    {"QBLogClose", "Close Log", "close"},
    {"QBLogClear", "Clear Log", "clear"},
    {"QBLogMoveDown", "Navigate Down", "down"},
    {"QBLogMoveUp", "Navigate Up", "up"},
    {"QBLogShowError", "Show Error", "error"},
    {"QBLogErrorHelp", "Help On Error", "help"},
    {"QBLogAnalyze", "Analyze Log", "analyze"},
    {"QBLogShowTrellisor", "Show Trellisor", "trellisor"},
    {"QBLogHelp", "Help", "helpLog"},
};

// Only "helpSearch" is not offered: its menu entry is insensitive. No quick button uses it, so
// every button is sensitive.
bool built(const std::string& action) { return action != "helpSearch"; }

// Shows a prompt dialog and waits until it is answered; true for its OK button.
bool runPrompt(Widget dialog) {
  // The callbacks keep a pointer to this frame; both callers destroy the dialog right after the
  // answer.
  struct Result {
    bool done = false;
    bool ok = false;
  } result;
  auto finish = [](Widget, XtPointer data, XtPointer call) {
    auto* r = static_cast<Result*>(data);
    // Cancel reaches the same callback with another reason, so ok stays false.
    r->ok = static_cast<XmSelectionBoxCallbackStruct*>(call)->reason == XmCR_OK;
    r->done = true;
  };
  XtAddCallback(dialog, XmNokCallback, finish, &result);
  XtAddCallback(dialog, XmNcancelCallback, finish, &result);
  XtManageChild(dialog);
  waitFor(dialog, result.done);
  return result.ok;
}

}  // namespace

BuildLogWindow::BuildLogWindow(Widget parent, UserInterface& ui, Actions actions)
    : ui_(ui), actions_(std::move(actions)) {
  // XmDO_NOTHING keeps the window manager's close from destroying the shell; the WM_DELETE_WINDOW
  // callback below runs "close", which only pops it down.
  shell_ = XtVaCreatePopupShell("BuildLogShell", topLevelShellWidgetClass, parent, XmNtitle,
                                "Build Log", XmNiconName, "Build Log", XmNdeleteResponse,
                                XmDO_NOTHING, XmNwidth, 720, XmNheight, 420, nullptr);
  // Should the shell be destroyed from outside, as with its parent, the pointers are nulled
  // instead of left dangling.
  XtAddCallback(shell_, XmNdestroyCallback, destroyedCallback, this);
  Atom deleteWindow = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(shell_, deleteWindow, ActionBindings::callback, bindings_.bind("close"));
  Widget main = XtVaCreateManagedWidget("buildLog", xmMainWindowWidgetClass, shell_, nullptr);
  Widget menuBar = XmCreateMenuBar(main, const_cast<char*>("menuBar"), nullptr, 0);
  buildMenus(menuBar);
  XtManageChild(menuBar);
  Widget bar = XtVaCreateWidget("quickButtons", xmRowColumnWidgetClass, main, XmNorientation,
                                XmHORIZONTAL, nullptr);
  buildQuickButtons(bar);
  XtManageChild(bar);
  // Room for the five settings below.
  Arg args[6];
  int n = 0;
  XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
  XtSetArg(args[n], XmNeditable, False), ++n;
  XtSetArg(args[n], XmNcursorPositionVisible, False), ++n;
  XtSetArg(args[n], XmNwordWrap, False), ++n;
  XtSetArg(args[n], XmNscrollHorizontal, True), ++n;
  // The scrolled text's parent is the scrolled window, which is why XmNworkWindow below gets
  // XtParent(text_).
  text_ = XmCreateScrolledText(main, const_cast<char*>("text"), args, n);
  XtManageChild(text_);
  status_ = XtVaCreateManagedWidget("statusLine", xmLabelWidgetClass, main, XmNalignment,
                                    XmALIGNMENT_BEGINNING, nullptr);
  // An empty status is shown as a single space, here as in status.
  setLabel(status_, " ");
  XtVaSetValues(main, XmNmenuBar, menuBar, XmNcommandWindow, bar, XmNworkWindow, XtParent(text_),
                XmNmessageWindow, status_, nullptr);
  // The level used by Navigate Up and Down and by the first jump of Show Error, "Error" unless the
  // preference says otherwise.
  model_.setNavigationLevel(
      navigationLevelForName(preferenceText("Trellisor*LogNavigationLevel", "Error")));
}

BuildLogWindow::~BuildLogWindow() {
  // The destroy callback is removed first so destroying the shell does not write into this object;
  // a shell already destroyed left shell_ null and is skipped.
  if (shell_) {
    XtRemoveCallback(shell_, XmNdestroyCallback, destroyedCallback, this);
    XtDestroyWidget(shell_);
  }
}

void BuildLogWindow::destroyedCallback(Widget, XtPointer data, XtPointer) {
  auto* w = static_cast<BuildLogWindow*>(data);
  w->shell_ = w->text_ = w->status_ = nullptr;
  w->shown_ = false;
}

void BuildLogWindow::buildMenus(Widget menuBar) {
  buildActionMenus(menuBar, kMenus, bindings_, [](const char* action) { return built(action); });
}

void BuildLogWindow::buildQuickButtons(Widget bar) {
  for (const Button& b : kButtons) {
    // Each button has its own preference, "Show" by default; the mode decides whether it appears
    // and whether an 8-pixel gap comes before it.
    QuickButtonMode mode =
        quickButtonMode(preferenceText(std::string("Trellisor*") + b.resource, "Show"));
    if (!mode.shown) continue;
    if (mode.spaceBefore)
      XtVaCreateManagedWidget("space", xmSeparatorWidgetClass, bar, XmNorientation, XmVERTICAL,
                              XmNseparatorType, XmNO_LINE, XmNwidth, 8, nullptr);
    Widget w = XtVaCreateManagedWidget(b.resource, xmPushButtonWidgetClass, bar, nullptr);
    setLabel(w, b.label);
    XtAddCallback(w, XmNactivateCallback, ActionBindings::callback, bindings_.bind(b.action));
    XtSetSensitive(w, built(b.action));
  }
}

void BuildLogWindow::appendLog(const LogPiece& piece) {
  // The model takes every piece even without a text widget; the widget is only a view of it.
  model_.appendLog(piece);
  if (!text_) return;
  // XmTextInsert takes a non-const char*, hence the copy.
  std::string copy = piece.text;
  XmTextInsert(text_, XmTextGetLastPosition(text_), copy.data());
  XmTextShowPosition(text_, XmTextGetLastPosition(text_));
}

// The level is not looked at: every raise shows the window.
void BuildLogWindow::raiseFor(int) { show(); }

void BuildLogWindow::show() {
  if (!shell_) return;
  XtPopup(shell_, XtGrabNone);
  // XtPopup leaves an already popped-up shell as it is; XMapRaised brings it to the front too.
  if (XtIsRealized(shell_)) XMapRaised(XtDisplay(shell_), XtWindow(shell_));
  shown_ = true;
}

void BuildLogWindow::hide() {
  if (!shell_) return;
  XtPopdown(shell_);
  shown_ = false;
}

void BuildLogWindow::prepareRun(bool clear) {
  if (clear) {
    // Clearing empties both the model and the text; otherwise the text only scrolls to its end.
    model_.clear();
    reloadText();
  } else if (text_) {
    XmTextShowPosition(text_, XmTextGetLastPosition(text_));
  }
}

void BuildLogWindow::reloadText() {
  if (!text_) return;
  std::string copy = model_.text();
  XmTextSetString(text_, copy.data());
  XmTextShowPosition(text_, XmTextGetLastPosition(text_));
}

void BuildLogWindow::status(const std::string& text) {
  if (status_) setLabel(status_, text.empty() ? " " : text);
}

void BuildLogWindow::navigate(bool down) {
  // False from the model means no further report at the navigation level; the selection then stays
  // where it was.
  if (!(down ? model_.navigateDown() : model_.navigateUp())) {
    status(down ? "No more messages below" : "No more messages above");
    return;
  }
  showCurrent();
}

// Selects the current report's reference line and brings it into view.
void BuildLogWindow::showCurrent() {
  size_t at = model_.currentPosition();
  // npos means there is no current report.
  if (!text_ || at == std::string::npos) return;
  auto begin = static_cast<XmTextPosition>(at);
  // The selection spans the reference: at 120 with a 15-character reference it covers 120 to 135.
  auto end = static_cast<XmTextPosition>(at + model_.currentReference().size());
  XmTextSetSelection(text_, begin, end, CurrentTime);
  XmTextShowPosition(text_, begin);
  status(model_.currentReference());
}

void BuildLogWindow::logOptions() {
  Arg args[2];
  int n = 0;
  XmString label = makeString("Filter: (Example: WARNING 5, ERROR 300)");
  XtSetArg(args[n], XmNselectionLabelString, label), ++n;
  Widget dialog = XmCreatePromptDialog(shell_, const_cast<char*>("logOptions"), args, n);
  XmStringFree(label);
  XtVaSetValues(XtParent(dialog), XmNtitle, "Log Options", nullptr);
  XtUnmanageChild(XmSelectionBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
  ReportFilter& filter = ErrorLog::instance().filter();
  std::string current;
  // The entries are joined with ", ": "WARNING 5" and "ERROR 300" give "WARNING 5, ERROR 300", the
  // form the label shows.
  for (const std::string& e : filter.entries()) current += (current.empty() ? "" : ", ") + e;
  XmTextSetString(XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT), current.data());
  Widget radio = XmCreateRadioBox(dialog, const_cast<char*>("navigation"), nullptr, 0);
  const char* levels[] = {"Navigate through errors", "Navigate through errors and warnings",
                          "Navigate through all messages"};
  Widget toggles[3];
  for (int i = 0; i < 3; ++i) {
    toggles[i] = XtVaCreateManagedWidget(i == 0   ? "errors"
                                         : i == 1 ? "warnings"
                                                  : "all",
                                         xmToggleButtonWidgetClass, radio, nullptr);
    setLabel(toggles[i], levels[i]);
    // Toggle i stands for NavigationLevel i + 1, so the three levels must keep this order.
    XmToggleButtonSetState(toggles[i], static_cast<int>(model_.navigationLevel()) == i + 1, False);
  }
  XtManageChild(radio);
  bool ok = runPrompt(dialog);
  if (ok) {
    char* text = XmTextGetString(XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT));
    filter.setFilterText(text ? text : "");
    XtFree(text);
    // Only a checked toggle changes the level; with none checked it stays.
    for (int i = 0; i < 3; ++i)
      if (XmToggleButtonGetState(toggles[i]))
        model_.setNavigationLevel(static_cast<NavigationLevel>(i + 1));
  }
  // Destroying the dialog shell takes the dialog, its radio box and toggles with it, so it comes
  // only after they are read.
  XtDestroyWidget(XtParent(dialog));
}

void BuildLogWindow::search() {
  Arg args[1];
  int n = 0;
  XmString label = makeString("Search for:");
  XtSetArg(args[n], XmNselectionLabelString, label), ++n;
  Widget dialog = XmCreatePromptDialog(shell_, const_cast<char*>("KRVLogSearchDialog"), args, n);
  XmStringFree(label);
  XtVaSetValues(XtParent(dialog), XmNtitle, "Search Log", nullptr);
  XtUnmanageChild(XmSelectionBoxGetChild(dialog, XmDIALOG_HELP_BUTTON));
  XmString find = makeString("Find");
  XtVaSetValues(dialog, XmNokLabelString, find, nullptr);
  XmStringFree(find);
  // The dialog opens with the last search; the switches point into search_, so OK writes their
  // states back and Cancel leaves search_ as it was.
  XmTextSetString(XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT), search_.text.data());
  Widget box = XmCreateRowColumn(dialog, const_cast<char*>("how"), nullptr, 0);
  struct Switch {
    const char* name;
    const char* label;
    bool* value;
  };
  const Switch switches[] = {{"matchCase", "Match case", &search_.matchCase},
                             {"backwards", "Search backwards", &search_.backwards},
                             {"wrap", "Wrap around", &search_.wrap}};
  Widget toggles[3];
  for (int i = 0; i < 3; ++i) {
    toggles[i] = XtVaCreateManagedWidget(switches[i].name, xmToggleButtonWidgetClass, box, nullptr);
    setLabel(toggles[i], switches[i].label);
    XmToggleButtonSetState(toggles[i], *switches[i].value, False);
  }
  XtManageChild(box);
  bool ok = runPrompt(dialog);
  if (ok) {
    char* text = XmTextGetString(XmSelectionBoxGetChild(dialog, XmDIALOG_TEXT));
    search_.text = text ? text : "";
    XtFree(text);
    for (int i = 0; i < 3; ++i) *switches[i].value = XmToggleButtonGetState(toggles[i]);
  }
  XtDestroyWidget(XtParent(dialog));
  // A cancelled dialog, or a window without text, searches nothing.
  if (!ok || !text_) return;
  // A search goes on from the match (or whatever else) that is selected.
  XmTextPosition left = 0, right = 0;
  size_t from = std::string::npos;
  // With nothing selected from stays npos and goes to find as it is.
  if (XmTextGetSelectionPosition(text_, &left, &right)) from = static_cast<size_t>(left);
  size_t at = model_.find(search_, from);
  if (at == std::string::npos) {
    status("Not found: " + search_.text);
    return;
  }
  auto begin = static_cast<XmTextPosition>(at);
  // The selection is as long as the search text.
  XmTextSetSelection(text_, begin, begin + static_cast<XmTextPosition>(search_.text.size()),
                     CurrentTime);
  XmTextShowPosition(text_, begin);
  // The status shows the model's current reference as it stands after find.
  status(model_.currentReference());
}

// Explains the current report's number; like Show Error it starts at the first report the
// navigation level lets through.
void BuildLogWindow::helpOnError() {
  // With no current report, one step down is taken first; if that finds nothing, the report stays
  // empty.
  if (model_.currentReport().empty() && model_.navigateDown()) showCurrent();
  std::string report = model_.currentReport();
  if (report.empty()) {
    ui_.showInformation("Help On Error", "There is no report in the log to explain.");
    return;
  }
  showErrorHelp(ui_, report);
}

bool BuildLogWindow::runAction(const std::string& name) {
  if (name == "open" || name == "save") {
    bool open = name == "open";
    auto file = ui_.askFileName(open ? "Open Log" : "Save Log", "", "*.log");
    // A cancelled file dialog ends the action with false.
    if (!file) return false;
    // The name is kept even when the open or save fails.
    fileName_ = *file;
    bool ok = open ? model_.open(*file, ui_) : model_.save(*file, ui_);
    // Only an open changes the model's text, so only it reloads the widget.
    if (ok && open) reloadText();
    return ok;
  }
  // The comma operator runs the void calls and then returns true.
  if (name == "close") return hide(), true;
  if (name == "clear") return model_.clear(), reloadText(), true;
  // XmTextCopy's result is false when nothing is selected; without a text widget the name falls
  // through to the final false.
  if (name == "copy" && text_) return XmTextCopy(text_, CurrentTime);
  if (name == "selectAll" && text_)
    return XmTextSetSelection(text_, 0, XmTextGetLastPosition(text_), CurrentTime), true;
  if (name == "down" || name == "up") return navigate(name == "down"), true;
  if (name == "options") return logOptions(), true;
  if (name == "search") return search(), true;
  if (name == "error") {
    std::string ref = model_.currentReference();
    // As in helpOnError, an empty reference first takes one step down.
    if (ref.empty() && model_.navigateDown()) {
      showCurrent();
      ref = model_.currentReference();
    }
    // False when the log has no reference or no showError action was given.
    if (ref.empty() || !actions_.showError) return false;
    actions_.showError(ref);
    return true;
  }
  if (name == "help") return helpOnError(), true;
  if (name == "helpLog") return showBuildLogHelp(ui_), true;
  if (name == "helpVantril") return showUserGuide(ui_), true;
  if (name == "about") return ui_.showInformation("About " + toolDisplayName(), aboutText()), true;
  // An action that was not given falls through to false like an unknown name.
  if (name == "trellisor" && actions_.showTrellisor) return actions_.showTrellisor(), true;
  if (name == "analyze" && actions_.analyze) return actions_.analyze(), true;
  // The bindings drop this result, so a false here shows nothing to the user.
  return false;
}

}  // namespace krv
