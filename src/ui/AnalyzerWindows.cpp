/*
 * Creates the one AnalyzerSession and the build log window and keeps both in a function-local
 * static, so buildLogWindow and the stop hook reach them later. The window's actions call into the
 * session; the ErrorLog writes into the window; the session prepares the log and runs the Make
 * dialog through callbacks set here. Preferences give the log's show threshold and filter.
 */
#include "ui/AnalyzerWindows.h"

#include <memory>

#include "app/Preferences.h"
#include "project/AnalyzerCommands.h"
#include "project/CurrentSystem.h"
#include "project/ErrorLog.h"
#include "ui/BuildLogWindow.h"
#include "ui/MakeDialog.h"

namespace krv {
namespace {

struct Installed {
  std::unique_ptr<AnalyzerSession> session;
  std::unique_ptr<BuildLogWindow> log;
};

Installed& installed() {
  static Installed i;
  return i;
}

}  // namespace

BuildLogWindow* buildLogWindow() { return installed().log.get(); }

void installAnalyzerWindows(Application& app, Widget shell, UserInterface& ui) {
  Installed& in = installed();
  CurrentSystem& current = CurrentSystem::instance();
  ErrorLog& errors = ErrorLog::instance();
  // A second call replaces the earlier session and window.
  in.session = std::make_unique<AnalyzerSession>(app, current, errors);
  AnalyzerSession& session = *in.session;
  BuildLogWindow::Actions actions;
  actions.showError = [&session, &ui](const std::string& ref) {
    (void)session.showReference(ui, ref);
  };
  actions.showTrellisor = [&ui] { ui.raise(); };
  actions.analyze = [&session, &ui, &current] {
    (void)session.analyze(ui, current.system().selectedNode());
  };
  in.log = std::make_unique<BuildLogWindow>(shell, ui, std::move(actions));
  errors.setSink(in.log.get());
  errors.setShowThreshold(
      ErrorLog::thresholdForName(preferenceText("Trellisor*ShowLogLevel", "Warning")));
  errors.filter().setFilterText(preferenceText("Trellisor*LogFilter", ""));
  // The window is looked up on each call, so after the stop hook has reset it this does nothing.
  session.setPrepareLog([](bool clear) {
    BuildLogWindow* w = installed().log.get();
    if (!w) return;
    w->prepareRun(clear);
    w->show();
  });
  session.setMakeDialog(
      [shell](MakeOptions& options, DirectoryOptions& directories, const std::string& title) {
        return runMakeDialog(shell, options, directories, title);
      });
  installAnalyzerCommands(CommandRegistry::instance(), session);
  // Before the broker connection goes: a private broker is stopped with the session.
  app.addStopHook([](Application&) {
    // The sink goes first, so the ErrorLog never writes into a destroyed window.
    ErrorLog::instance().setSink(nullptr);
    installed().session.reset();
    installed().log.reset();
  });
}

}  // namespace krv
