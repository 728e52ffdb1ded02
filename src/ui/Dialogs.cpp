/*
 * Runs modal Motif dialogs (question, error, information and file selection) and gives their
 * answer back to the caller as a plain return value. Each dialog gets a Pending on the caller's
 * stack. Its callbacks write the answer and set done, while waitFor runs the application's modal
 * loop until done turns true. After the wait, the popdown callbacks are removed and the dialog
 * shell, the parent of the box, is destroyed with everything in it.
 */
#include "ui/Dialogs.h"

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cassert>
#include <vector>

#include "app/KWApp.h"

namespace krv {
namespace {

// Shared between a dialog's callbacks and the function waiting on it. done ends the wait, answer
// holds the pressed button's index (-1 when none was pressed), and text holds the chosen file
// name.
struct Pending {
  bool done = false;
  int answer = -1;
  std::string text;
};

// Ties one button to its index. Callbacks keep a pointer to this, so the vector holding it must
// neither grow nor go away before the wait ends.
struct ButtonData {
  Pending* pending;
  int index;
};

void answered(Widget, XtPointer data, XtPointer) {
  auto* b = static_cast<ButtonData*>(data);
  b->pending->answer = b->index;
  b->pending->done = true;
}

// Sets done only, so a close by the window manager leaves answer at -1, and an answer set earlier
// by a button is kept.
void closedByWindow(Widget, XtPointer data, XtPointer) {
  auto* p = static_cast<Pending*>(data);
  p->done = true;
}

XmString makeString(const std::string& s) {
  return XmStringGenerate(const_cast<char*>(s.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
}

void setTitle(Widget dialog, const std::string& title) {
  XmString t = makeString(title);
  XtVaSetValues(dialog, XmNdialogTitle, t, nullptr);
  XmStringFree(t);
}

void setLabel(Widget button, const std::string& label) {
  XmString s = makeString(label);
  XtVaSetValues(button, XmNlabelString, s, nullptr);
  XmStringFree(s);
}

}  // namespace

// The application's own loop serves the wait, so that timers, deferred broker messages and a
// quit request are handled as everywhere else; busy meanwhile, so that another tool's request
// does not run in the middle of the user's answer.
void waitFor(Widget, const bool& done) {
  // The lambda captures done by reference, so each check sees the latest value a callback wrote.
  KWApp* app = KWApp::instance();
  assert(app && "a dialog waits in the application's event loop");
  (void)app->waitModal("dialog", [&done] { return done; });
}

namespace {

enum class BoxKind { kQuestion, kError, kInformation };

// kQuestion breaks out of the switch to the final return, so every kind gets a dialog.
Widget createBox(Widget parent, BoxKind kind) {
  switch (kind) {
    case BoxKind::kError:
      return XmCreateErrorDialog(parent, const_cast<char*>("error"), nullptr, 0);
    case BoxKind::kInformation:
      return XmCreateInformationDialog(parent, const_cast<char*>("information"), nullptr, 0);
    case BoxKind::kQuestion:
      break;
  }
  return XmCreateQuestionDialog(parent, const_cast<char*>("question"), nullptr, 0);
}

// Returns the index of the pressed button in q.buttons, or -1 when the box is closed. The first
// label goes on OK and the last on Cancel; the ones between become new push buttons after OK. For
// example, {Yes, No, Cancel} gives OK 0, an added No 1 and Cancel 2. With a single button, Cancel
// is hidden.
int runMessageBox(Widget parent, const Question& q, BoxKind kind) {
  Pending pending;
  Widget box = createBox(parent, kind);
  setTitle(box, q.title);
  XmString text = makeString(q.text);
  // Fully application modal: the program's other windows take no input while the box is up.
  XtVaSetValues(box, XmNmessageString, text, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                nullptr);
  XmStringFree(text);
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  size_t n = q.buttons.size();
  // At least two entries, so &data[0] exists even with no buttons; the box then keeps its default
  // OK label, which answers 0. The size is fixed from here on, so the pointers handed to callbacks
  // stay valid through the wait.
  std::vector<ButtonData> data(std::max<size_t>(n, 2));
  for (size_t i = 0; i < data.size(); ++i) data[i] = {&pending, static_cast<int>(i)};
  Widget ok = XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON);
  Widget cancel = XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON);
  if (n > 0) setLabel(ok, q.buttons[0]);
  XtAddCallback(box, XmNokCallback, answered, &data[0]);
  // Buttons between the first and the last are added after OK.
  for (size_t i = 1; i + 1 < n; ++i) {
    Widget b = XtVaCreateManagedWidget("answer", xmPushButtonWidgetClass, box, nullptr);
    setLabel(b, q.buttons[i]);
    XtAddCallback(b, XmNactivateCallback, answered, &data[i]);
  }
  if (n > 1) {
    setLabel(cancel, q.buttons[n - 1]);
    XtAddCallback(box, XmNcancelCallback, answered, &data[n - 1]);
  } else {
    XtUnmanageChild(cancel);
  }
  // A close through the window manager pops the shell down, and this ends the wait with answer
  // still -1.
  XtAddCallback(XtParent(box), XmNpopdownCallback, closedByWindow, &pending);
  XtManageChild(box);
  // Blocks here, inside the application's loop, until a callback sets pending.done.
  waitFor(parent, pending.done);
  XtRemoveAllCallbacks(XtParent(box), XmNpopdownCallback);
  XtDestroyWidget(XtParent(box));
  return pending.answer;
}

}  // namespace

int askQuestion(Widget parent, const Question& q) {
  return runMessageBox(parent, q, BoxKind::kQuestion);
}

namespace {

// Takes the selection field's text as XmStringUnparse renders it. An empty text counts as no
// choice (answer -1), so OK on an empty field returns the same as Cancel.
void fileChosen(Widget, XtPointer data, XtPointer call) {
  auto* p = static_cast<Pending*>(data);
  auto* cb = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
  char* text = static_cast<char*>(XmStringUnparse(cb->value, nullptr, XmCHARSET_TEXT,
                                                  XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
  if (text) {
    p->text = text;
    XtFree(text);
  }
  p->answer = p->text.empty() ? -1 : 0;
  p->done = true;
}

// Serves both Cancel and the popdown. It never touches answer or text, so a popdown that follows
// an OK keeps the name chosen there.
void fileCancelled(Widget, XtPointer data, XtPointer) { static_cast<Pending*>(data)->done = true; }

}  // namespace

// Returns the field's text only when OK was pressed with a non-empty field. The text is returned
// as it stands, including any directory part the field holds.
std::optional<std::string> askFileName(Widget parent, const std::string& title,
                                       const std::string& directory, const std::string& pattern,
                                       bool directories) {
  Pending pending;
  // A directory is chosen in the selection field, which shows it whole only in the full path
  // mode; the other mode would show it twice, in two fields both saying "Directory".
  Arg args[1];
  Cardinal n = 0;
  // With directories unset no argument is passed and n stays 0, leaving the dialog's default path
  // mode.
  if (directories) XtSetArg(args[n], XmNpathMode, XmPATH_MODE_FULL), ++n;
  Widget box = XmCreateFileSelectionDialog(parent, const_cast<char*>("fileSelection"), args, n);
  setTitle(box, title);
  if (directories) {
    // The list shows directories only, and the field says what it asks for.
    XmString label = makeString("Directory");
    XtVaSetValues(box, XmNfileTypeMask, XmFILE_DIRECTORY, XmNselectionLabelString, label, nullptr);
    XmStringFree(label);
    // The directory list is the one to choose from; the second list would only repeat it.
    XtUnmanageChild(XtParent(XmFileSelectionBoxGetChild(box, XmDIALOG_LIST)));
    XtUnmanageChild(XmFileSelectionBoxGetChild(box, XmDIALOG_LIST_LABEL));
  }
  XmString dir = makeString(directory);
  XmString pat = makeString(pattern);
  // directory sets where the dialog lists from, and pattern which names it lists; for example
  // "*.txt" shows only those files.
  XtVaSetValues(box, XmNdirectory, dir, XmNpattern, pat, XmNdialogStyle,
                XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
  XmStringFree(dir);
  XmStringFree(pat);
  XtUnmanageChild(XmFileSelectionBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  Widget text = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT);
  // The keys go to the selection field first, so a name can be typed at once.
  XtVaSetValues(box, XmNinitialFocus, text, nullptr);
  XtAddCallback(box, XmNokCallback, fileChosen, &pending);
  XtAddCallback(box, XmNcancelCallback, fileCancelled, &pending);
  XtAddCallback(XtParent(box), XmNpopdownCallback, fileCancelled, &pending);
  XtManageChild(box);
  waitFor(parent, pending.done);
  XtRemoveAllCallbacks(XtParent(box), XmNpopdownCallback);
  XtDestroyWidget(XtParent(box));
  if (pending.answer != 0) return std::nullopt;
  return pending.text;
}

// A one-button error box; whatever it answers is discarded.
void showError(Widget parent, const std::string& title, const std::string& text) {
  (void)runMessageBox(parent, Question{title, text, {"OK"}}, BoxKind::kError);
}

void showMessage(Widget parent, const std::string& title, const std::string& text) {
  (void)runMessageBox(parent, Question{title, text, {"OK"}}, BoxKind::kInformation);
}

}  // namespace krv
