// The main window's open in steps: an idle task reads and checks a slice at a time, with the
// rows drawn after each slice, and Escape or the Cancel button beside the status line stops it.
#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "app/KWApp.h"
#include "ui/MainWindow.h"

namespace krv {

namespace {

// A slice ends after this much work, so that with the drawing after it the window answers
// within a fraction of the longest pause a person notices.
constexpr auto kSlice = std::chrono::milliseconds(15);
// The first slice runs before the window has drawn anything: a screenful of rows takes far less
// than a slice, and every millisecond more is one more before the user sees the system.
constexpr auto kFirstSlice = std::chrono::milliseconds(3);
constexpr const char* kBusyReason = "Opening system";

}  // namespace

// A window manager that asks whether the window still answers (_NET_WM_PING) gets its message
// back on the root window as soon as the loop serves it, so a long open never looks hung.
void MainWindow::answerPings() {
  Display* display = XtDisplay(shell_);
  Atom ping = XmInternAtom(display, const_cast<char*>("_NET_WM_PING"), False);
  XmAddWMProtocolCallback(shell_, ping, pingCallback, this);
}

void MainWindow::pingCallback(Widget w, XtPointer, XtPointer call) {
  auto* cb = static_cast<XmAnyCallbackStruct*>(call);
  if (!cb || !cb->event || cb->event->type != ClientMessage) return;
  XClientMessageEvent reply = cb->event->xclient;
  Window root = RootWindowOfScreen(XtScreen(w));
  reply.window = root;
  XSendEvent(XtDisplay(w), root, False, SubstructureNotifyMask | SubstructureRedirectMask,
             reinterpret_cast<XEvent*>(&reply));
  XFlush(XtDisplay(w));
}

void MainWindow::buildCancelButton() {
  cancel_ = XtVaCreateWidget("cancelOpen", xmPushButtonWidgetClass, statusArea_, XmNrightAttachment,
                             XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                             XmATTACH_FORM, nullptr);
  XmString label = XmStringCreateLocalized(const_cast<char*>("Cancel"));
  XtVaSetValues(cancel_, XmNlabelString, label, nullptr);
  XmStringFree(label);
  XtAddCallback(cancel_, XmNactivateCallback, cancelCallback, this);
  // The button keeps its place and is only shown during an open, so the status line has the
  // same height before, during and after one and the tree above it never moves.
  XtSetMappedWhenManaged(cancel_, False);
  XtManageChild(cancel_);
  XtVaSetValues(status_, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, cancel_, nullptr);
  // Escape reaches the widget with the keyboard focus: the tree, or the button itself.
  for (Widget w : {tree_->drawingArea(), cancel_, shell_})
    XtAddEventHandler(w, KeyPressMask, False, escapeHandler, this);
}

bool MainWindow::startOpen(const std::string& path) {
  if (!loop_) return false;
  openInSteps(path);
  return true;
}

void MainWindow::openInSteps(const std::string& path) {
  if (!loop_) {
    openPath(path);
    return;
  }
  cancelOpen();
  widestBeforeOpen_ = tree_->keptWidest();
  opening_ = std::make_unique<StepwiseOpen>(current_, *this);
  if (!opening_->start(path)) {
    opening_.reset();
    return;
  }
  if (KWApp* app = KWApp::instance()) app->SetBusy(kBusyReason);
  XtSetSensitive(menuBar_, False);
  XtSetSensitive(toolBar_, False);
  XtSetMappedWhenManaged(cancel_, True);
  refresh();  // the title names the system from the start
  tree_->setOpening(true, false);
  // The open goes on from the loop, a phase (the read, the rows, each slice of the checks) per
  // slice; only a read that fails can end in this first one.
  if (openSlice(kFirstSlice)) return;
  openTask_ = loop_->addIdle([this] { return openSlice(kSlice); });
}

bool MainWindow::openSlice(std::chrono::milliseconds budget) {
  tree_->beginUpdate();
  const bool over = opening_->step(StepwiseOpen::Clock::now() + budget);
  tree_->setOpening(!over && opening_->phase() == StepwiseOpen::Phase::kReading,
                    !over && opening_->phase() == StepwiseOpen::Phase::kChecking);
  tree_->endUpdate();
  if (!over) return false;
  // Out of the loop before a dialog serves it.
  if (openTask_) loop_->removeIdle(openTask_);
  openTask_ = 0;
  const std::string report = opening_->report();
  endOpening();
  if (!report.empty()) showError("Trellisor", report);
  return true;
}

void MainWindow::cancelOpen() {
  if (!opening_) return;
  if (openTask_) loop_->removeIdle(openTask_);
  openTask_ = 0;
  // The rows come back where they stood, their file names in the same column.
  tree_->beginUpdate();
  opening_->cancel();
  tree_->keepWidest(widestBeforeOpen_);
  tree_->endUpdate();
  endOpening();
}

void MainWindow::endOpening() {
  opening_.reset();
  tree_->setOpening(false, false);
  // A click on Cancel gave it the keyboard focus; the tree has it back as before the open.
  if (XtIsRealized(shell_) && XmGetFocusWidget(shell_) == cancel_)
    XmProcessTraversal(tree_->drawingArea(), XmTRAVERSE_CURRENT);
  XtSetMappedWhenManaged(cancel_, False);
  XtSetSensitive(menuBar_, True);
  XtSetSensitive(toolBar_, True);
  if (KWApp* app = KWApp::instance()) (void)app->SetNoBusy();
  refresh();
}

void MainWindow::cancelCallback(Widget, XtPointer data, XtPointer) {
  static_cast<MainWindow*>(data)->cancelOpen();
}

void MainWindow::escapeHandler(Widget w, XtPointer data, XEvent* event, Boolean*) {
  auto* window = static_cast<MainWindow*>(data);
  if (!window->opening_ || event->type != KeyPress) return;
  const KeySym sym = XLookupKeysym(&event->xkey, 0);
  if (sym == XK_Escape) {
    window->cancelOpen();
    return;
  }
  // The Cancel button takes its own keys.
  if (w == window->cancel_ && (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space)) return;
  // A modifier alone is part of a key still to come; any other key does nothing until the
  // system is open (the menus are insensitive, a selection waits), which the user is told.
  if (!IsModifierKey(sym)) window->opening_->refuseKey();
}

}  // namespace krv
