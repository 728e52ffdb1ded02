#include "ui/MainWindowOpener.h"

#include <memory>

#include "project/DynamicMenuStore.h"
#include "project/HelpCommands.h"
#include "project/requests/RequestContext.h"
#include "ui/AnalyzerWindows.h"
#include "ui/LinkWindow.h"
#include "ui/MainWindow.h"
#include "ui/XtShell.h"

namespace krv {

void installMainWindow(Application& app) {
  app.setMainWindowOpener([](Application& a, const CommandLineResult& cmd, std::string* err) {
    Widget shell = applicationShell();
    if (!shell) {
      *err = "Failed to create app shell";
      return false;
    }
    CurrentSystem::instance().guard().setViewer(cmd.viewer);
    // The window deletes itself when its widgets are destroyed.
    MainWindow* window = MainWindow::create(shell, CurrentSystem::instance(),
                                            CommandRegistry::instance(), a.appLog());
    installAnalyzerWindows(a, shell, *window);
    window->realize();
    // Requests that ask, raise or show go through the window from now on.
    requestContext().window = window;
    loadStartupMenus(DynamicMenuStore::instance(), a.toolType(), a.appLog());
    installLinkWindow(shell, requestContext());
    window->setLoop(&a.loop());
    if (!cmd.systemFile.empty())
      window->openInSteps(cmd.systemFile);
    else
      window->showStatus(startHint());  // an empty window would leave a newcomer guessing
    return true;
  });
}

}  // namespace krv
