/*
 * Builds the modal print dialog over a copy of a print job and the modal progress box shown while
 * a print runs. build fills an Editor with radio groups, text fields and toggles set from the job;
 * the Print button's accept hands them to take, which reads every widget back into a copy, has
 * applyPrintDialogInput check the typed numbers, and stores the copy in the Editor only when
 * nothing is refused. editPrintOptions waits on Editor::done, so each way out (an accepted Print,
 * Cancel, a popdown) must set it. ProgressBox processes pending X events itself on each report, so
 * the box is drawn and Abort is heard while the print holds the event loop.
 */
#include "ui/PrintDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "print/PrintDialogInput.h"
#include "print/PrintDrawableFactory.h"
#include "print/PrintTexts.h"
#include "project/UserInterface.h"
#include "ui/Dialogs.h"
#include "ui/XtShell.h"

namespace krv {
namespace {

// The caller owns the returned string and must XmStringFree it; every use below frees it once the
// widget has taken its values.
XmString xms(const std::string& s) {
  return XmStringGenerate(const_cast<char*>(s.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
}

// radio gives the one-of-many indicator for buttons inside a radio box; state sets the initial
// XmNset.
Widget toggle(Widget parent, const char* name, const char* label, bool state, bool radio = false) {
  XmString s = xms(label);
  Widget w = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s,
                                     XmNset, state ? XmSET : XmUNSET, XmNindicatorType,
                                     radio ? XmONE_OF_MANY : XmN_OF_MANY, nullptr);
  XmStringFree(s);
  return w;
}

Widget row(Widget parent, const char* name) {
  return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNorientation, XmHORIZONTAL,
                                 nullptr);
}

// The label and the text field both take name, so a resource for "*name" reaches both; an empty
// label still makes an empty label widget. columns is the field's width in characters.
Widget field(Widget parent, const char* name, const char* label, const std::string& value,
             int columns) {
  XmString s = xms(label);
  XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, nullptr);
  XmStringFree(s);
  Widget w =
      XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, XmNcolumns, columns, nullptr);
  XmTextFieldSetString(w, const_cast<char*>(value.c_str()));
  return w;
}

// Copies Motif's string and frees it; a null result reads as an empty string.
std::string text(Widget w) {
  char* t = XmTextFieldGetString(w);
  std::string s = t ? t : "";
  XtFree(t);
  return s;
}

bool on(Widget w) { return XmToggleButtonGetState(w); }

// One choice among radio buttons: the widgets and the value each stands for.
struct Choice {
  std::vector<std::pair<Widget, int>> buttons;
  // The first set button wins; fallback stands when none is set, as when the current value matched
  // no item in radios.
  int value(int fallback) const {
    for (const auto& [w, v] : buttons)
      if (on(w)) return v;
    return fallback;
  }
};

// Only a button whose value equals current starts set, so a current value outside items leaves the
// group empty and its value() falls back.
Choice radios(Widget parent, const char* name, const char* label,
              std::initializer_list<std::pair<const char*, int>> items, int current) {
  Widget line = row(parent, name);
  XmString s = xms(label);
  XtVaCreateManagedWidget("label", xmLabelWidgetClass, line, XmNlabelString, s, nullptr);
  XmStringFree(s);
  Widget box = XmCreateRadioBox(line, const_cast<char*>(name), nullptr, 0);
  // Packed tight: a radio box gives every button the width of its longest one, which made the
  // nine formats wider than a screen and put Cancel out of reach.
  XtVaSetValues(box, XmNorientation, XmHORIZONTAL, XmNpacking, XmPACK_TIGHT, nullptr);
  Choice c;
  for (const auto& [text, value] : items)
    c.buttons.emplace_back(toggle(box, text, text, value == current, true), value);
  XtManageChild(box);
  return c;
}

// State shared by build, take and the callbacks. It lives on editPrintOptions' stack and the
// callbacks get its address. job holds the options last taken, done ends the wait, and accepted
// tells Print from Cancel.
struct Editor {
  Widget dialog = nullptr;
  PrintOptions job;
  Choice format, destination, paper, orientation;
  Widget command = nullptr, file = nullptr;
  Widget margins[4] = {};
  Widget scale = nullptr;
  Widget header = nullptr, headerOn = nullptr, footer = nullptr, footerOn = nullptr;
  Widget range = nullptr, from = nullptr, to = nullptr, first = nullptr, firstNo = nullptr;
  Widget contents = nullptr, chapters = nullptr, forward = nullptr, backward = nullptr,
         markers = nullptr;
  bool done = false, accepted = false;
};

// Each code equals its index, which lets take turn a code back into a name with
// kPapers[code].first.
constexpr std::pair<const char*, int> kPapers[] = {
    {"A3", 0}, {"A4", 1}, {"Letter", 2}, {"Legal", 3}, {"User", 4}};

// An unknown name counts as "User" (4); for example "Letter" gives 2.
int paperCode(const std::string& name) {
  for (const auto& [n, code] : kPapers)
    if (name == n) return code;
  return 4;
}

// Takes the dialog's choices; false (and the dialog stays) when a field is refused.
bool take(Editor& e) {
  // Works on a copy, so a refused field leaves e.job as it was.
  PrintOptions o = e.job;
  o.DestinationFormat = e.format.value(o.DestinationFormat);
  // Value 1 is the File button; no selection counts as the printer.
  o.PrintToFile = e.destination.value(0) == 1;
  o.Execute = text(e.command);
  o.OutputFile = text(e.file);
  // With no paper set, index 1 gives "A4".
  o.PaperFormat = kPapers[e.paper.value(1)].first;
  o.Orientation = e.orientation.value(PrintOptions::kPortrait);
  o.HeaderFile = text(e.header);
  o.HeaderFileOn = on(e.headerOn);
  o.FooterFile = text(e.footer);
  o.FooterFileOn = on(e.footerOn);
  o.PrintFromTo = on(e.range);
  o.FirstPage = on(e.first);
  o.TableOfContents = on(e.contents);
  o.PrintChapter = on(e.chapters);
  o.ForwardReferences = on(e.forward);
  o.BackwardReferences = on(e.backward);
  o.PageMarkers = on(e.markers);
  // Aggregate initialisation is positional, so this order is the order of PrintDialogInput's
  // members; the margins go as upper, lower, left, right, the order build fills them in.
  PrintDialogInput in{text(e.firstNo),    text(e.from),       text(e.to),
                      text(e.scale),      text(e.margins[0]), text(e.margins[1]),
                      text(e.margins[2]), text(e.margins[3])};
  std::string message;
  InputVerdict verdict = applyPrintDialogInput(in, &o, &message);
  // Any answer but the first ("Yes") keeps the dialog open. On Yes, both the field and the input
  // become 100 and the check runs again, and that second verdict may still be a refusal, which is
  // handled below.
  if (verdict == InputVerdict::kAskDefaultScale) {
    Question q{
        std::string(printtexts::kPrintError.text), message, {"Yes", "No"}, QuestionId::kOverwrite};
    if (askQuestion(e.dialog, q) != 0) return false;
    XmTextFieldSetString(e.scale, const_cast<char*>("100"));
    in.scale = "100";
    verdict = applyPrintDialogInput(in, &o, &message);
  }
  // The message from applyPrintDialogInput is shown and the dialog stays for correction.
  if (verdict == InputVerdict::kRefused) {
    showError(e.dialog, std::string(printtexts::kPrintError.text), message);
    return false;
  }
  e.job = o;
  return true;
}

// done is set only when take succeeds, so a refused field keeps the wait running.
void accept(Widget, XtPointer data, XtPointer) {
  auto* e = static_cast<Editor*>(data);
  if (!take(*e)) return;
  e->accepted = e->done = true;
}

// Used for Cancel and for a popdown by the window manager; accepted stays false.
void cancel(Widget, XtPointer data, XtPointer) { static_cast<Editor*>(data)->done = true; }

// Every widget starts from e.job, so the dialog opens with the job's values.
void build(Editor& e, Widget box) {
  const PrintOptions& o = e.job;
  Widget column = XtVaCreateManagedWidget("layout", xmRowColumnWidgetClass, box, XmNorientation,
                                          XmVERTICAL, nullptr);
  e.format = radios(column, "format", "Format",
                    {{"PostScript", kFormatPostScript},
                     {"EPS", kFormatEPS},
                     {"EPS per item", kFormatEPSDir},
                     {"MIF", kFormatMIF},
                     {"MIF per item", kFormatMIFDir},
                     {"FrameMaker", kFormatMIFFrameMaker},
                     {"Interleaf", kFormatInterleaf},
                     {"Interleaf per item", kFormatInterleafDir},
                     {"HTML", kFormatHTML}},
                    o.DestinationFormat);
  e.destination = radios(column, "destination", "Print to", {{"Printer", 0}, {"File", 1}},
                         o.PrintToFile ? 1 : 0);
  Widget where = row(column, "where");
  e.command = field(where, "command", "Command", o.Execute, 20);
  e.file = field(where, "file", "File", o.OutputFile, 24);
  e.paper =
      radios(column, "paper", "Paper", {kPapers[0], kPapers[1], kPapers[2], kPapers[3], kPapers[4]},
             paperCode(o.PaperFormat));
  e.orientation =
      radios(column, "orientation", "Orientation",
             {{"Portrait", PrintOptions::kPortrait}, {"Landscape", PrintOptions::kLandscape}},
             o.Orientation);
  Widget margins = row(column, "margins");
  const char* names[] = {"Upper", "Lower", "Left", "Right"};
  const int values[] = {o.MarginUpper, o.MarginLower, o.MarginLeft, o.MarginRight};
  for (int i = 0; i < 4; ++i)
    e.margins[i] = field(margins, names[i], names[i], std::to_string(values[i]), 4);
  e.scale = field(margins, "scale", "Scale %", std::to_string(o.ScalePercent), 4);
  Widget header = row(column, "headerRow");
  e.headerOn = toggle(header, "headerOn", "Header file", o.HeaderFileOn);
  e.header = field(header, "header", "", o.HeaderFile, 20);
  e.footerOn = toggle(header, "footerOn", "Footer file", o.FooterFileOn);
  e.footer = field(header, "footer", "", o.FooterFile, 20);
  Widget pages = row(column, "pages");
  e.range = toggle(pages, "range", "Pages from", o.PrintFromTo);
  e.from = field(pages, "from", "", std::to_string(o.PrintFrom), 4);
  e.to = field(pages, "to", "to", std::to_string(o.PrintTo), 4);
  e.first = toggle(pages, "first", "First page number", o.FirstPage);
  e.firstNo = field(pages, "firstNo", "", std::to_string(o.FirstPageNo), 4);
  Widget extras = row(column, "extras");
  e.contents = toggle(extras, "contents", "Table of contents", o.TableOfContents);
  e.chapters = toggle(extras, "chapters", "Chapter pages", o.PrintChapter);
  e.forward = toggle(extras, "forward", "Forward references", o.ForwardReferences);
  e.backward = toggle(extras, "backward", "Backward references", o.BackwardReferences);
  e.markers = toggle(extras, "markers", "Page markers", o.PageMarkers);
}

// The progress box: the item and page being printed, and Abort.
class ProgressBox final : public PrintReporter {
 public:
  // The Cancel button, relabelled Abort, is the only one left. With autoUnmanage off, pressing it
  // only sets the flag, and the box stays until the ProgressBox is destroyed. The closing pump
  // draws the box before the first page.
  explicit ProgressBox(Widget parent) {
    XmString title = xms(std::string(printtexts::kProgressTitle.text));
    XmString abort = xms("Abort");
    XmString first = xms(std::string(printtexts::kInitializingShort.text));
    Arg args[5];
    int n = 0;
    XtSetArg(args[n], XmNdialogTitle, title), ++n;
    XtSetArg(args[n], XmNcancelLabelString, abort), ++n;
    XtSetArg(args[n], XmNmessageString, first), ++n;
    XtSetArg(args[n], XmNautoUnmanage, False), ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
    box_ = XmCreateWorkingDialog(parent, const_cast<char*>("printProgress"), args, n);
    XmStringFree(title);
    XmStringFree(abort);
    XmStringFree(first);
    XtUnmanageChild(XmMessageBoxGetChild(box_, XmDIALOG_OK_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box_, XmDIALOG_HELP_BUTTON));
    XtAddCallback(box_, XmNcancelCallback, aborted, this);
    XtManageChild(box_);
    pump();
  }
  // The working dialog sits inside its own dialog shell; destroying the shell takes box_ with it.
  ~ProgressBox() override { XtDestroyWidget(XtParent(box_)); }
  void status(const std::string& text) override { show(text); }
  void progress(const std::string& text) override { show(text); }
  // Processes events first, so a click since the last report is seen now.
  bool abortRequested() override {
    pump();
    return aborted_;
  }

 private:
  static void aborted(Widget, XtPointer data, XtPointer) {
    static_cast<ProgressBox*>(data)->aborted_ = true;
  }
  void show(const std::string& text) {
    XmString s = xms(text);
    XtVaSetValues(box_, XmNmessageString, s, nullptr);
    XmStringFree(s);
    pump();
  }
  // The run holds the event loop: the box is drawn and Abort is heard between pages.
  void pump() {
    XtAppContext app = XtWidgetToApplicationContext(box_);
    XmUpdateDisplay(box_);
    // Handles only X events and timers, and stops once none are pending, so it never blocks
    // waiting for input.
    while (XtAppPending(app) & (XtIMXEvent | XtIMTimer))
      XtAppProcessEvent(app, XtIMXEvent | XtIMTimer);
  }
  Widget box_ = nullptr;
  bool aborted_ = false;
};

}  // namespace

// Without an application shell no dialog is shown and the result is as on Cancel. autoUnmanage is
// off, so Print does not close the box before take has checked the fields.
std::optional<PrintOptions> MotifPrintHost::editPrintOptions(const PrintOptions& job) {
  Widget parent = applicationShell();
  if (!parent) return std::nullopt;
  Editor e;
  e.job = job;
  XmString title = xms("Print");
  XmString okText = xms("Print");
  XmString cancelText = xms("Cancel");
  Arg args[5];
  int n = 0;
  XtSetArg(args[n], XmNautoUnmanage, False), ++n;
  XtSetArg(args[n], XmNdialogTitle, title), ++n;
  XtSetArg(args[n], XmNokLabelString, okText), ++n;
  XtSetArg(args[n], XmNcancelLabelString, cancelText), ++n;
  XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
  Widget box = XmCreateTemplateDialog(parent, const_cast<char*>("printDialog"), args, n);
  XmStringFree(title);
  XmStringFree(okText);
  XmStringFree(cancelText);
  e.dialog = box;
  build(e, box);
  XtAddCallback(box, XmNokCallback, accept, &e);
  XtAddCallback(box, XmNcancelCallback, cancel, &e);
  // A close by the window manager pops the shell down and counts as Cancel.
  XtAddCallback(XtParent(box), XmNpopdownCallback, cancel, &e);
  XtManageChild(box);
  // e.done is set only by accept (after a successful take) and by cancel.
  waitFor(parent, e.done);
  // Removed first so that destroying the shell cannot run cancel again on e.
  XtRemoveAllCallbacks(XtParent(box), XmNpopdownCallback);
  XtDestroyWidget(XtParent(box));
  // The job passed in is never changed; on Cancel the caller gets nothing.
  if (!e.accepted) return std::nullopt;
  return e.job;
}

// The box appears at once and goes when the returned pointer is released.
std::unique_ptr<PrintReporter> MotifPrintHost::openProgress() {
  Widget parent = applicationShell();
  if (!parent) return nullptr;
  return std::make_unique<ProgressBox>(parent);
}

// One host for the process, made on the first call.
MotifPrintHost& motifPrintHost() {
  static MotifPrintHost host;
  return host;
}

}  // namespace krv
