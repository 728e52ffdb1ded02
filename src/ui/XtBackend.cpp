#include "ui/XtBackend.h"

#include <X11/Xresource.h>
#include <Xm/Xm.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/XtLoop.h"
#include "ui/XtShell.h"

namespace krv {
namespace {

Widget gShell = nullptr;

// The values of the -xrm options, read before Xt takes them off the command line.
std::vector<std::string> xrmLines(int argc, char** argv) {
  std::vector<std::string> lines;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "-xrm") lines.emplace_back(argv[++i]);
  return lines;
}

// Xt takes the user's resources from the server (what xrdb loaded, usually ~/.Xresources) and
// otherwise from ~/.Xdefaults. Without xrdb, ~/.Xresources is read here, above the app-defaults
// and below -xrm, as it would have been with xrdb.
void addUserResources(Display* display, const std::vector<std::string>& xrm) {
  if (XResourceManagerString(display)) return;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return;
  std::string path = std::string(home) + "/.Xresources";
  if (access(path.c_str(), R_OK) != 0) return;
  XrmDatabase db = XtDatabase(display);
  XrmCombineFileDatabase(path.c_str(), &db, True);
  for (const std::string& line : xrm) XrmPutLineResource(&db, line.c_str());
}

class XtBackend final : public GraphicsBackend {
 public:
  bool open(int* argc, char** argv, std::string* err) override {
    XtToolkitInitialize();
    context_ = XtCreateApplicationContext();
    if (!context_) {
      *err = "Could not establish connection to X server\n";
      return false;
    }
    XtAppSetFallbackResources(context_, fallbackResources());
    std::vector<std::string> xrm = xrmLines(*argc, argv);
    display_ = XtOpenDisplay(context_, nullptr, nullptr, "KRV", nullptr, 0, argc, argv);
    if (!display_) {
      *err = "Failed to open display\n";
      XtDestroyApplicationContext(context_);
      context_ = nullptr;
      return false;
    }
    addUserResources(display_, xrm);
    shell_ = XtVaAppCreateShell(nullptr, "KRV", applicationShellWidgetClass, display_, nullptr);
    if (!shell_) {
      *err = "Failed to create app shell\n";
      return false;
    }
    gShell = shell_;
    return true;
  }

  std::unique_ptr<EventLoop> makeLoop() override { return std::make_unique<XtLoop>(context_); }

  void close() override {
    if (shell_) XtDestroyWidget(shell_);
    shell_ = nullptr;
    gShell = nullptr;
    if (display_) {
      XFlush(display_);
      XtCloseDisplay(display_);
    }
    display_ = nullptr;
  }

 private:
  XtAppContext context_ = nullptr;
  Display* display_ = nullptr;
  Widget shell_ = nullptr;
};

}  // namespace

Widget applicationShell() { return gShell; }

std::unique_ptr<GraphicsBackend> makeXtBackend() { return std::make_unique<XtBackend>(); }

}  // namespace krv
