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
#include "ui/TreeArea.h"

namespace krv {

class MainWindow final : public WindowStateHooks {
 public:
  // Builds the window on shell; it lives until its widgets are destroyed.
  static MainWindow* create(Widget shell, Application& app, CurrentSystem& current);
  ~MainWindow() override;

  void realize();
  // Opens path as the File menu does, without the question about unsaved changes.
  void openPath(const std::string& path);
  void run(MainCommand command);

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

  bool settleUnsaved(MainCommand action);
  bool save();
  bool saveAs();
  void saveForViewing();
  void exit();
  bool finishSave(SaveResult result, const Question& question, const std::string& err,
                  SaveAnswers* answers, bool* again);
  void replaceSystem(const std::function<void()>& change);

  Widget shell_;
  Application& app_;
  CurrentSystem& current_;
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
