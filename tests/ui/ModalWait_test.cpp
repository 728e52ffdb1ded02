// gtest first: the X headers define None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <Xm/Xm.h>

#include <memory>
#include <string>

#include "app/KWApp.h"
#include "app/KWTimer.h"
#include "support/Xvfb.h"
#include "ui/Dialogs.h"
#include "ui/XtLoop.h"

namespace krv {
namespace {

class DialogApp final : public KWConsoleApplication {
 public:
  std::string toolName() const override { return "Trellisor"; }
  int start(int, char**) override { return 0; }
};

// A real question dialog on a private display: while it waits the application is busy, and a
// quit request ends the wait as it ends the loop around it.
TEST(ModalWait, AQuestionWaitsBusyAndEndsOnQuit) {
  test::Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << "Xvfb could not be started";
  XtToolkitInitialize();
  XtAppContext context = XtCreateApplicationContext();
  int argc = 1;
  char name[] = "modal_wait_test";
  char* argv[] = {name, nullptr};
  Display* display =
      XtOpenDisplay(context, xvfb.display().c_str(), name, "KRV", nullptr, 0, &argc, argv);
  ASSERT_NE(display, nullptr);
  {
    DialogApp app;
    app.setLoop(std::make_unique<XtLoop>(context));
    Widget shell = XtVaAppCreateShell(name, "KRV", applicationShellWidgetClass, display, nullptr);
    XtVaSetValues(shell, XmNwidth, 200, XmNheight, 100, nullptr);
    XtRealizeWidget(shell);
    std::string seen;
    KWFunctionTimer quit([&] {
      seen = app.busy() ? app.busyStack().back().reason : "not busy";
      app.quitRequest(1);
    });
    quit.start(50);
    int answer =
        askQuestion(shell, Question{"Save Before Open", "Unsaved", {"Save", "No Save", "Cancel"}});
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(seen, "dialog");
    EXPECT_FALSE(app.busy());
    EXPECT_TRUE(app.loop().quitting());
    XtDestroyWidget(shell);
  }
  XtCloseDisplay(display);
  XtDestroyApplicationContext(context);
}

}  // namespace
}  // namespace krv
