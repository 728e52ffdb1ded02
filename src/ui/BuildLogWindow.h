// The build log window ("BuildLogShell"): the error stream's text with its menus, quick buttons
// and status line; navigation from report to report and Show Error act on the BuildLog model.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <string>
#include <vector>

#include "project/BuildLog.h"
#include "project/UserInterface.h"
#include "ui/ActionMenus.h"

namespace krv {

class BuildLogWindow final : public LogSink {
 public:
  struct Actions {
    std::function<void(const std::string& reference)> showError;
    std::function<void()> showTrellisor;
    std::function<void()> analyze;
  };

  BuildLogWindow(Widget parent, UserInterface& ui, Actions actions);
  ~BuildLogWindow() override;
  BuildLogWindow(const BuildLogWindow&) = delete;
  BuildLogWindow& operator=(const BuildLogWindow&) = delete;

  // LogSink: the text goes to the model and the text area; a level at the threshold shows it.
  void appendLog(const LogPiece& piece) override;
  void raiseFor(int level) override;

  void show();
  void hide();
  bool shown() const { return shown_; }
  // The start of an Analyzer run: emptied, or scrolled to the end.
  void prepareRun(bool clear);
  // The named actions of the window ("open", "save", "copy", "error", "help", "trellisor",
  // "search") and the commands of its menus and buttons.
  bool runAction(const std::string& name);

  BuildLog& model() { return model_; }
  Widget shell() const { return shell_; }
  Widget textWidget() const { return text_; }

 private:
  static void destroyedCallback(Widget, XtPointer data, XtPointer);
  void buildMenus(Widget menuBar);
  void buildQuickButtons(Widget bar);
  void navigate(bool down);
  void showCurrent();
  void status(const std::string& text);
  void logOptions();
  void helpOnError();
  // The search dialog (KRVLogSearchDialog): the text and how to look for it; the match found is
  // selected and its report becomes the current one.
  void search();
  void reloadText();

  UserInterface& ui_;
  Actions actions_;
  BuildLog model_;
  Widget shell_ = nullptr;
  Widget text_ = nullptr;
  Widget status_ = nullptr;
  bool shown_ = false;
  std::string fileName_ = std::string(BuildLog::kDefaultFileName);
  ActionBindings bindings_{[this](const std::string& action) { (void)runAction(action); }};
  LogSearch search_;  // what the search dialog looked for last
};

}  // namespace krv
