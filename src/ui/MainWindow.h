// The main window: title, menu bar, quick-button bar, the tree area and the status line. Each
// menu entry, quick button and pop-up entry hands its command to run(), which calls one
// operation of the current system or the tree.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "project/MainCommands.h"
#include "project/QuestionDriver.h"
#include "project/UserInterface.h"
#include "ui/TreeArea.h"

namespace krv {

class MainWindow final : public UserInterface {
 public:
  // Builds the window on shell; it lives until its widgets are destroyed.
  static MainWindow* create(Widget shell, Application& app, CurrentSystem& current);
  ~MainWindow() override;

  void realize();
  // Opens path as the File menu does, without the question about unsaved changes.
  void openPath(const std::string& path);
  void run(MainCommand command);

  // What the project operations ask and show, with dialogs of this window.
  int ask(const Question& question) override;
  std::optional<std::string> askFileName(const std::string& title, const std::string& directory,
                                         const std::string& pattern) override;
  void showError(std::string_view title, std::string_view text) override;
  void showStatus(std::string_view text) override;
  void raise() override;
  void menusChanged() override { refresh(); }
  void viewOptionsChanged() override { viewChanged(); }
  void beginReplaceSystem() override;
  void endReplaceSystem() override;
  std::optional<ViewOptions> editViewOptions(const ViewOptions& current) override;
  WindowState currentWindowState() override;
  void moveWindows(const WindowState& state) override;

 private:
  struct Binding {
    MainWindow* window;
    MainCommand command;
  };
  struct EntryWidget {
    const MenuEntry* entry;
    Widget widget;
  };
  class StatusLine;

  MainWindow(Widget shell, Application& app, CurrentSystem& current);
  static void destroyCallback(Widget, XtPointer data, XtPointer);
  static void commandCallback(Widget, XtPointer data, XtPointer);
  static void closeCallback(Widget, XtPointer data, XtPointer);
  Binding* bind(MainCommand command);
  void buildMenus(Widget menuBar);
  Widget buildEntry(Widget menu, const MenuEntry& entry);
  void buildQuickButtons(Widget bar);
  void showPopup(KRVNode& node, XEvent* event);
  void refresh();
  void viewChanged();

  Widget shell_;
  Application& app_;
  CurrentSystem& current_;
  QuestionDriver driver_;
  Widget main_ = nullptr;
  Widget toolBar_ = nullptr;
  Widget status_ = nullptr;
  Widget popup_ = nullptr;
  std::unique_ptr<StatusLine> statusLine_;
  std::unique_ptr<TreeArea> tree_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::vector<EntryWidget> entries_;
  std::vector<std::pair<MainCommand, Widget>> buttons_;
};

}  // namespace krv
