// The main window: title, menu bar, quick-button bar, the tree area and the status line. The
// menus, quick buttons and pop-up menus are built from the command registry (and the menu bar
// again whenever the registry changes); each entry runs its command there. The window is also
// the user interface through which the project operations ask and show.
#pragma once

#include <X11/Intrinsic.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/EventLoop.h"
#include "app/OutputStreams.h"
#include "project/CommandRegistry.h"
#include "project/CurrentSystem.h"
#include "project/QuestionDriver.h"
#include "project/StepwiseOpen.h"
#include "project/UserInterface.h"
#include "ui/LogWindow.h"
#include "ui/TextWindow.h"
#include "ui/TreeArea.h"

namespace krv {

class MainWindow final : public UserInterface {
 public:
  // Builds the window on shell; it lives until its widgets are destroyed. The open writes to
  // log.
  static MainWindow* create(Widget shell, CurrentSystem& current, CommandRegistry& commands,
                            KWOutputStream& log);
  ~MainWindow() override;

  void realize();
  // Opens path as the File menu does, without the question about unsaved changes.
  void openPath(const std::string& path);
  // The loop the window opens systems from a slice at a time (see openInSteps); without one
  // it opens them at once.
  void setLoop(EventLoop* loop) { loop_ = loop; }
  // Opens path a slice at a time from an idle task: the rows show as they are read, the status
  // line tells how far the open is, and Escape or the Cancel button beside the status line
  // brings the previous system back. Meanwhile the menus and quick buttons are off and the
  // application is busy, so that other tools' requests wait for the open.
  void openInSteps(const std::string& path);
  void cancelOpen();
  bool opening() const { return opening_ != nullptr; }
  // Runs a command on the selected node.
  void run(const std::string& command);

  // What the project operations ask and show, with dialogs of this window.
  int ask(const Question& question) override;
  std::optional<std::string> askFileName(const std::string& title, const std::string& directory,
                                         const std::string& pattern) override;
  std::optional<std::string> askDirectory(const std::string& title,
                                          const std::string& directory) override;
  void showError(std::string_view title, std::string_view text) override;
  void showStatus(std::string_view text) override;
  void raise() override;
  void menusChanged() override { refresh(); }
  void viewOptionsChanged() override { viewChanged(); }
  void beginReplaceSystem() override;
  void endReplaceSystem() override;
  std::optional<ViewOptions> editViewOptions(const ViewOptions& current) override;
  bool startOpen(const std::string& path) override;
  void showLog() override;
  std::optional<Form> fillForm(const Form& form, int* button) override;
  void showText(std::string_view title, std::string_view text) override;
  void showInformation(std::string_view title, std::string_view text) override;
  WindowState currentWindowState() override;
  void moveWindows(const WindowState& state) override;

 private:
  // What a callback of an entry carries; one per command and kind of entry, kept for the
  // window's life so that menus built again and again add nothing.
  struct Binding {
    MainWindow* window;
    std::string command;
    bool popup;  // applies to the row of the pop-up menu, not the selected one
  };
  struct EntryWidget {
    std::string command;
    Widget widget;
    bool ownLabel;  // shows the command's label, which may change with the state
    Widget menu;    // the pull-down it is in
    // The text it shows now: a label is set again only when it changes, as each setting costs
    // a round trip to the X server.
    std::string shown;
  };
  // A menu of the bar as it was built: what it showed, to build again only what changed.
  struct BuiltMenu {
    std::string resource;
    std::string label;
    std::string entries;
    Widget cascade;
    Widget pulldown;
  };
  class StatusLine;

  MainWindow(Widget shell, CurrentSystem& current, CommandRegistry& commands, KWOutputStream& log);
  static void destroyCallback(Widget, XtPointer data, XtPointer);
  static void commandCallback(Widget, XtPointer data, XtPointer);
  static void closeCallback(Widget, XtPointer data, XtPointer);
  // The pointer came into a widget: an insensitive entry or quick button says why. Xt hands an
  // insensitive widget no pointer events, so the window looks at them before Xt dispatches.
  static Boolean enterDispatcher(XEvent* event);
  void explain(Widget entry);
  // Enter or a double click on a row: what its pop-up menu offers first.
  void activate(KRVNode& node);
  // Made insensitive, a widget with the keyboard focus would hand it on to the next one.
  void setSensitive(Widget w, bool sensitive);
  Binding* bind(const std::string& command, bool popup);
  void buildMenus();
  Widget buildEntry(Widget menu, const MenuItem& item, bool popup);
  void buildEntries(Widget pulldown, const Menu& menu);
  void buildQuickButtons(Widget bar);
  void showPopup(KRVNode& node, XEvent* event);
  void refresh();
  void viewChanged();
  // Viewer mode or another tool's lock came or went.
  void guardChanged();
  void showLockCursor();
  // The open in steps (MainWindowOpening.cpp).
  void buildCancelButton();
  void answerPings();
  static void pingCallback(Widget w, XtPointer data, XtPointer call);
  bool openSlice(std::chrono::milliseconds budget);
  void endOpening();
  static void cancelCallback(Widget, XtPointer data, XtPointer);
  static void escapeHandler(Widget, XtPointer data, XEvent* event, Boolean*);

  Widget shell_;
  CurrentSystem& current_;
  CommandRegistry& commands_;
  QuestionDriver driver_;
  Widget main_ = nullptr;
  Widget menuBar_ = nullptr;
  Widget toolBar_ = nullptr;
  Widget status_ = nullptr;
  Widget popup_ = nullptr;
  KRVNode* popupNode_ = nullptr;
  int listener_ = 0;
  int guardListener_ = 0;
  std::string lockedBy_;  // the lock shown now
  Cursor lockCursor_ = 0;
  std::unique_ptr<LogWindow> logWindow_;
  std::vector<std::pair<std::string, std::unique_ptr<TextWindow>>> textWindows_;  // by title
  std::unique_ptr<StatusLine> statusLine_;
  std::unique_ptr<TreeArea> tree_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::vector<BuiltMenu> menus_;  // the menu bar's, in its order
  std::vector<EntryWidget> entries_;
  std::vector<std::pair<std::string, Widget>> buttons_;
  Widget explained_ = nullptr;   // the entry whose reason the status line shows
  Widget statusArea_ = nullptr;  // the status line and, during an open, the Cancel button
  Widget cancel_ = nullptr;
  EventLoop* loop_ = nullptr;
  std::unique_ptr<StepwiseOpen> opening_;
  LoopHandle openTask_ = 0;
  int widestBeforeOpen_ = 0;  // the file-name column of the system an open may bring back
};

}  // namespace krv
