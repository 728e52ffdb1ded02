/*
 * Opens the compare window for two system files named on the command line. The opener loads both
 * systems, and an original when one is given, builds a CompareView from them and passes it to
 * CompareWindow. CompareWindow lays out a Motif form with these parts: a title and a multi-select
 * list for each side, a read-only text below them holding the legend and the other changes, and a
 * Close button. Rows whose mark is not kSame are preselected so they stand out. The Close button
 * and the window manager's close request both ask the application to quit, so closing the window
 * ends the program.
 */
#include "ui/CompareWindow.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <memory>

#include "project/compare/CompareView.h"
#include "ui/XtShell.h"

namespace krv {
namespace {

// Put first in the bottom text, before the other changes; its trailing newline starts them on a
// line of their own.
constexpr const char* kLegend =
    "+ added   - removed   > moved   * changed   (marked rows are selected)\n";

// Makes a Motif compound string; every caller here frees it with XmStringFree as soon as the
// widget resource is set.
XmString makeString(const std::string& text) {
  return XmStringGenerate(const_cast<char*>(text.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
}

// Holds the popup shell of the compare window and the application to ask for the quit. The widgets
// below the shell belong to Xt, and destroyedCallback records the shell's end by clearing shell_.
class CompareWindow {
 public:
  // Needs fileList to hold at least two names, which the opener checks first. The widgets are
  // built from the bottom up: Close, then the text attached above it, then the titles, then the
  // lists between a title and the text. Each attachment needs the widget it names to exist
  // already.
  CompareWindow(Application& app, Widget parent, const CommandLineResult& cmd,
                const CompareView& view)
      : app_(app) {
    const auto& files = cmd.options.fileList;
    std::string title = "Trellisor Compare: " + files[0] + " - " + files[1];
    // XmDO_NOTHING stops the window manager's close from destroying the shell by itself; the
    // WM_DELETE_WINDOW callback below handles it instead.
    shell_ = XtVaCreatePopupShell("compareWindow", topLevelShellWidgetClass, parent, XmNtitle,
                                  title.c_str(), XmNiconName, "Compare", XmNdeleteResponse,
                                  XmDO_NOTHING, XmNwidth, 760, XmNheight, 520, nullptr);
    Atom deleteWindow =
        XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell_, deleteWindow, closeCallback, this);
    XtAddCallback(shell_, XmNdestroyCallback, destroyedCallback, this);
    // A fractionBase of 100 turns the left and right positions of the titles and lists into
    // percentages: 0 to 50 is the left half, 50 to 100 the right.
    Widget form =
        XtVaCreateManagedWidget("form", xmFormWidgetClass, shell_, XmNfractionBase, 100, nullptr);
    Widget close = button(form, "close", "Close");
    XtAddCallback(close, XmNactivateCallback, closeCallback, this);
    Widget other = otherChanges(form, close, view);
    // With an original file, each title says what it was compared against; for example b.sys
    // becomes "b.sys (against o.sys)".
    std::string leftTitle =
        cmd.originalFile.empty() ? files[0] : files[0] + " (against " + cmd.originalFile + ")";
    std::string rightTitle =
        cmd.originalFile.empty() ? files[1] : files[1] + " (against " + cmd.originalFile + ")";
    Widget leftLabel = label(form, "leftTitle", leftTitle, 0, 50);
    label(form, "rightTitle", rightTitle, 50, 100);
    list(form, "left", view.left, leftLabel, other, 0, 50);
    list(form, "right", view.right, leftLabel, other, 50, 100);
    // Close takes the keys first and is the default button, so Return closes the window and ends
    // the program.
    XtVaSetValues(form, XmNinitialFocus, close, XmNdefaultButton, close, nullptr);
  }

  // XtGrabNone: the window takes no input grab from the program's other windows.
  void show() { XtPopup(shell_, XtGrabNone); }

 private:
  // Pinned to the bottom-right corner of the form, 6 pixels in; the other-changes text is attached
  // on top of it.
  static Widget button(Widget form, const char* name, const std::string& text) {
    XmString s = makeString(text);
    Widget b = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, form, XmNlabelString, s, XmNbottomAttachment, XmATTACH_FORM,
        XmNbottomOffset, 6, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 6, nullptr);
    XmStringFree(s);
    return b;
  }

  Widget label(Widget form, const char* name, const std::string& text, int from, int to) {
    XmString s = makeString(text);
    Widget l = XtVaCreateManagedWidget(
        name, xmLabelWidgetClass, form, XmNlabelString, s, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 6, XmNleftAttachment, XmATTACH_POSITION,
        XmNleftPosition, from, XmNleftOffset, 6, XmNrightAttachment, XmATTACH_POSITION,
        XmNrightPosition, to, XmNrightOffset, 6, nullptr);
    XmStringFree(s);
    return l;
  }

  // Returns the scrolled window around the text rather than the text itself, because that parent
  // is the child the form lays out and the lists attach to.
  Widget otherChanges(Widget form, Widget close, const CompareView& view) {
    std::string text = kLegend;
    for (const std::string& line : view.otherChanges) text += line + "\n";
    Arg args[8];
    int n = 0;
    // Read-only, multi-line, with no visible cursor and six rows high; XmCreateScrolledText
    // supplies the scroll bars.
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNcursorPositionVisible, False), ++n;
    XtSetArg(args[n], XmNrows, 6), ++n;
    Widget t = XmCreateScrolledText(form, const_cast<char*>("otherChanges"), args, n);
    XmTextSetString(t, text.data());
    // Attached to both sides of the form and to the top of Close; its own top is left free, so the
    // lists above take the remaining height.
    XtVaSetValues(XtParent(t), XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 6,
                  XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 6, XmNbottomAttachment,
                  XmATTACH_WIDGET, XmNbottomWidget, close, XmNbottomOffset, 6, nullptr);
    XtManageChild(t);
    return XtParent(t);
  }

  // Appends one item per row in order (position 0 appends). Motif lists count from 1, so rows[i]
  // is item i + 1, which is the position the select below uses.
  void list(Widget form, const char* name, const std::vector<CompareRow>& rows, Widget top,
            Widget bottom, int from, int to) {
    Arg args[4];
    int n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmMULTIPLE_SELECT), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
    Widget l = XmCreateScrolledList(form, const_cast<char*>(name), args, n);
    for (size_t i = 0; i < rows.size(); ++i) {
      XmString s = makeString(rowText(rows[i]));
      XmListAddItemUnselected(l, s, 0);
      XmStringFree(s);
      // Selected rows are drawn highlighted: the marks are seen at a glance.
      if (rows[i].mark != RowMark::kSame) XmListSelectPos(l, static_cast<int>(i) + 1, False);
    }
    // The scrolled window, not the list, is attached: below top, above bottom, across the from..to
    // percentage span.
    XtVaSetValues(XtParent(l), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, top, XmNtopOffset,
                  4, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, bottom, XmNbottomOffset,
                  6, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, from, XmNleftOffset, 6,
                  XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, to, XmNrightOffset, 6,
                  nullptr);
    XtManageChild(l);
  }

  // Shared by the Close button and the window manager's close; instead of just hiding the window
  // it asks the application to quit.
  static void closeCallback(Widget, XtPointer data, XtPointer) {
    static_cast<CompareWindow*>(data)->app_.quitRequest(2);
  }
  // Runs when Xt destroys the shell; clearing shell_ records that the widget is gone.
  static void destroyedCallback(Widget, XtPointer data, XtPointer) {
    static_cast<CompareWindow*>(data)->shell_ = nullptr;
  }

  Application& app_;
  Widget shell_ = nullptr;
};

}  // namespace

// The opener fails with a message in *err in three cases: fewer than two files are named, any
// system fails to load (loadComparedSystem writes *err), or no application shell can be had.
CompareWindowOpener compareWindowOpener() {
  return [](Application& app, const CommandLineResult& cmd, std::string* err) {
    const auto& files = cmd.options.fileList;
    if (files.size() < 2) {
      *err = "two system files are needed";
      return false;
    }
    ConsoleErrorStream log(kLogWarning);
    // original is filled only when an original file is given; otherwise buildCompareView receives
    // nullptr for it.
    ComparedSystem left, right, original;
    // The || chain stops at the first load that fails, so the later files are not loaded and *err
    // keeps that failure's message.
    if (!loadComparedSystem(files[0], true, &left, log, err) ||
        !loadComparedSystem(files[1], true, &right, log, err) ||
        (!cmd.originalFile.empty() &&
         !loadComparedSystem(cmd.originalFile, true, &original, log, err)))
      return false;
    Widget shell = applicationShell();
    if (!shell) {
      *err = "Failed to create app shell";
      return false;
    }
    CompareView view = buildCompareView(left, right, cmd.originalFile.empty() ? nullptr : &original,
                                        cmd.options.diffMoved);
    // One window per run, kept to the end of the program (Xt owns its widgets).
    static std::unique_ptr<CompareWindow> window;
    // A later call replaces the object held in the static with a new window.
    window = std::make_unique<CompareWindow>(app, shell, cmd, view);
    window->show();
    return true;
  };
}

}  // namespace krv
