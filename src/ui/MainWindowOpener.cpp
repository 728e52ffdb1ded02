#include "ui/MainWindowOpener.h"

#include <memory>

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
    // Lives as long as the shell: the process ends with the window.
    static std::unique_ptr<MainWindow> window;
    window = std::make_unique<MainWindow>(shell, a, CurrentSystem::instance());
    window->realize();
    if (!cmd.systemFile.empty()) window->openPath(cmd.systemFile);
    return true;
  });
}

}  // namespace krv
