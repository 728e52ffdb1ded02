#include "ui/XtBackend.h"

#include <Xm/Xm.h>

#include "ui/XtLoop.h"
#include "ui/XtShell.h"

namespace krv {
namespace {

Widget gShell = nullptr;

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
    display_ = XtOpenDisplay(context_, nullptr, nullptr, "KRV", nullptr, 0, argc, argv);
    if (!display_) {
      *err = "Failed to open display\n";
      XtDestroyApplicationContext(context_);
      context_ = nullptr;
      return false;
    }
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
