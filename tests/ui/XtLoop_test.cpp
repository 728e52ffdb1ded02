// gtest first: the X headers define None, Bool and friends as macros.
#include <gtest/gtest.h>

#include <unistd.h>
#include "ui/XtLoop.h"

#include <cstdlib>

#include "support/Xvfb.h"

namespace krv {
namespace {

// Each test starts its own Xvfb and opens a display in a fresh application context, both closed
// again in TearDown.
class XtLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << "Xvfb could not be started";
    XtToolkitInitialize();
    context_ = XtCreateApplicationContext();
    int argc = 1;
    char name[] = "xtloop_test";
    char* argv[] = {name, nullptr};
    display_ = XtOpenDisplay(context_, xvfb_.display().c_str(), "xtloop_test", "KRV", nullptr, 0,
                             &argc, argv);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_) XtCloseDisplay(display_);
    if (context_) XtDestroyApplicationContext(context_);
  }
  test::Xvfb xvfb_;
  XtAppContext context_ = nullptr;
  Display* display_ = nullptr;
};

// The byte written first makes the pipe readable at once. A 0 ms timeout and an idle task are also
// pending before runUntil, and the loop must serve them as timer, input, idle.
TEST_F(XtLoopTest, ServesTimersThenInputsThenIdle) {
  XtLoop loop(context_);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  std::string order;
  loop.addIdle([&] {
    order += "I";
    return true;
  });
  LoopHandle in = loop.addInput(fds[0], [&] {
    char c;
    // Consuming the byte empties the pipe, so the input does not fire again before the idle task
    // runs.
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    order += "R";
  });
  loop.addTimeout(0, [&] { order += "T"; });
  ASSERT_TRUE(loop.runUntil([&] { return order.find('I') != std::string::npos; }));
  EXPECT_EQ(order, "TRI");
  loop.removeInput(in);
  close(fds[0]);
  close(fds[1]);
}

// The 1 ms timeout is removed before it can fire and must never run. The 5 ms callback calls
// runUntil re-entrantly, and that inner run must return once its own timeout sets done.
TEST_F(XtLoopTest, RemovedTimeoutNeverFiresAndNestedRunsReturn) {
  XtLoop loop(context_);
  bool removedFired = false, inner = false;
  LoopHandle doomed = loop.addTimeout(1, [&] { removedFired = true; });
  loop.removeTimeout(doomed);
  loop.addTimeout(5, [&] {
    bool done = false;
    loop.addTimeout(1, [&] { done = true; });
    ASSERT_TRUE(loop.runUntil([&] { return done; }));
    inner = true;
  });
  ASSERT_TRUE(loop.runUntil([&] { return inner; }));
  EXPECT_FALSE(removedFired);
  // After quit, runUntil with no condition is expected to return true.
  loop.quit();
  EXPECT_TRUE(loop.runUntil(nullptr));
}

}  // namespace
}  // namespace krv
