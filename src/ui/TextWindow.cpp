/*
 * A top-level window with a read-only scrolled text above a Close button. setText and append count
 * the newlines they add into lines_, call trim to drop the oldest lines beyond maxLines_, and
 * scroll to the end. When the shell is destroyed (also with its parent), destroyedCallback clears
 * the widget pointers, so later calls return without touching the widgets.
 */
#include "ui/TextWindow.h"

#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "ui/ResourceLabels.h"

namespace krv {

TextWindow::TextWindow(Widget parent, const std::string& name, const std::string& title,
                       size_t maxLines)
    : maxLines_(maxLines) {
  // XmDO_NOTHING keeps a window-manager close from destroying the shell; the WM_DELETE_WINDOW
  // callback below hides it instead.
  shell_ =
      XtVaCreatePopupShell(name.c_str(), topLevelShellWidgetClass, parent, XmNtitle, title.c_str(),
                           XmNiconName, title.c_str(), XmNdeleteResponse, XmDO_NOTHING, nullptr);
  XtAddCallback(shell_, XmNdestroyCallback, destroyedCallback, this);
  // Closed by the window manager: hidden, as by its Close button.
  Atom deleteWindow = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(shell_, deleteWindow, closeCallback, this);
  Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell_, nullptr);
  XmString closeLabel =
      XmStringGenerate(const_cast<char*>("Close"), nullptr, XmCHARSET_TEXT, nullptr);
  Widget close =
      XtVaCreateManagedWidget("close", xmPushButtonWidgetClass, form, XmNlabelString, closeLabel,
                              XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 6,
                              XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 6, nullptr);
  XmStringFree(closeLabel);
  XtAddCallback(close, XmNactivateCallback, closeCallback, this);
  Arg args[8];
  int n = 0;
  XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
  XtSetArg(args[n], XmNeditable, False), ++n;
  XtSetArg(args[n], XmNcursorPositionVisible, False), ++n;
  XtSetArg(args[n], XmNwordWrap, False), ++n;
  XtSetArg(args[n], XmNscrollHorizontal, True), ++n;
  text_ = XmCreateScrolledText(form, const_cast<char*>("text"), args, n);
  // The scrolled text's parent is its scrolled window, so the form attachments go on that window:
  // it fills the form above Close.
  XtVaSetValues(XtParent(text_), XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                XmNbottomWidget, close, XmNbottomOffset, 6, nullptr);
  XtManageChild(text_);
  // The text's rows and columns size the window where the user's resources or the app-defaults
  // give them (the help texts); a fixed size would hide the lines they make room for.
  if (!hasResource(text_, XmNrows, XmCRows) && !hasResource(text_, XmNcolumns, XmCColumns))
    XtVaSetValues(shell_, XmNwidth, 640, XmNheight, 360, nullptr);
}

TextWindow::~TextWindow() {
  // Destroyed with its parent already, or now by its owner.
  if (shell_) {
    // Removed first so that the destruction does not call back into the object being destroyed.
    XtRemoveCallback(shell_, XmNdestroyCallback, destroyedCallback, this);
    XtDestroyWidget(shell_);
  }
}

void TextWindow::destroyedCallback(Widget, XtPointer data, XtPointer) {
  auto* window = static_cast<TextWindow*>(data);
  window->shell_ = nullptr;
  window->text_ = nullptr;
  window->shown_ = false;
}

void TextWindow::closeCallback(Widget, XtPointer data, XtPointer) {
  static_cast<TextWindow*>(data)->hide();
}

void TextWindow::setText(std::string_view text) {
  if (!text_) return;
  // A string_view need not end in a null character, and XmTextSetString needs a C string.
  std::string copy(text);
  XmTextSetString(text_, copy.data());
  // Only newlines count, so a last line without one is not counted: "a\nb" counts as one line.
  lines_ = static_cast<size_t>(std::count(copy.begin(), copy.end(), '\n'));
  trim();
  scrollToEnd();
}

void TextWindow::append(std::string_view text) {
  if (!text_ || text.empty()) return;
  std::string copy(text);
  XmTextInsert(text_, XmTextGetLastPosition(text_), copy.data());
  lines_ += static_cast<size_t>(std::count(copy.begin(), copy.end(), '\n'));
  trim();
  scrollToEnd();
}

std::string TextWindow::text() const {
  if (!text_) return {};
  char* s = XmTextGetString(text_);
  std::string out = s ? s : "";
  XtFree(s);
  return out;
}

// Drops the oldest lines beyond the limit in one replacement.
void TextWindow::trim() {
  // maxLines_ 0 means no limit.
  if (maxLines_ == 0 || lines_ <= maxLines_) return;
  std::string all = text();
  size_t drop = lines_ - maxLines_;
  size_t end = 0;
  // Example: with lines_ 5 and maxLines_ 3, drop is 2, so end moves just past the second newline
  // and that leading text is replaced with nothing.
  for (size_t i = 0; i < drop; ++i) end = all.find('\n', end) + 1;
  XmTextReplace(text_, 0, static_cast<XmTextPosition>(end), const_cast<char*>(""));
  lines_ = maxLines_;
}

// Called only after setText or append has checked text_.
void TextWindow::scrollToEnd() {
  XmTextPosition last = XmTextGetLastPosition(text_);
  XmTextSetInsertionPosition(text_, last);
  XmTextShowPosition(text_, last);
}

void TextWindow::scrollToTop() {
  XmTextSetInsertionPosition(text_, 0);
  XmTextSetTopCharacter(text_, 0);
  XmTextShowPosition(text_, 0);
}

void TextWindow::show() {
  if (!shell_) return;
  XtPopup(shell_, XtGrabNone);
  // XMapRaised also raises the window when it is already up.
  if (XtIsRealized(shell_)) XMapRaised(XtDisplay(shell_), XtWindow(shell_));
  shown_ = true;
}

// Only pops the window down; its widgets and text stay for the next show.
void TextWindow::hide() {
  if (!shell_) return;
  XtPopdown(shell_);
  shown_ = false;
}

}  // namespace krv
