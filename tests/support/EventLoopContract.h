// What every EventLoop promises, written once: a test binary includes this header and
// instantiates the suite with a factory for its loop (PollLoop in tests/app, XtLoop in tests/ui).
//   INSTANTIATE_TEST_SUITE_P(Poll, EventLoopContract, ::testing::Values(&makeMyLoop));
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "app/EventLoop.h"

namespace krv::test {

using LoopFactory = std::unique_ptr<EventLoop> (*)();

class EventLoopContract : public ::testing::TestWithParam<LoopFactory> {
 protected:
  void SetUp() override {
    loop_ = GetParam()();
    ASSERT_TRUE(loop_) << "the loop could not be made";
    ASSERT_EQ(::pipe(fds_), 0);
  }
  void TearDown() override {
    loop_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  EventLoop& loop() { return *loop_; }
  std::unique_ptr<EventLoop> loop_;
  int fds_[2] = {-1, -1};
};

// Expired timers first, then readable inputs, then idle tasks; the hook after each served item.
TEST_P(EventLoopContract, ServesTimersThenInputsThenIdle) {
  ASSERT_EQ(::write(fds_[1], "x", 1), 1);
  std::string order;
  loop().addIdle([&] {
    order += "I";
    return true;
  });
  LoopHandle in = loop().addInput(fds_[0], [&] {
    char c;
    ASSERT_EQ(::read(fds_[0], &c, 1), 1);
    order += "R";
  });
  loop().addTimeout(0, [&] { order += "T"; });
  int served = 0;
  loop().setAfterEachHook([&] { ++served; });
  ASSERT_TRUE(loop().runUntil([&] { return order.size() >= 3; }));
  EXPECT_EQ(order, "TRI");
  EXPECT_EQ(served, 3);
  loop().setAfterEachHook(nullptr);
  loop().removeInput(in);
}

// Whatever was removed is never called, even when it was due or readable at the time.
TEST_P(EventLoopContract, RemovedSourcesAreNeverServed) {
  ASSERT_EQ(::write(fds_[1], "x", 1), 1);
  bool timer = false, input = false, idle = false, later = false;
  LoopHandle t = loop().addTimeout(0, [&] { timer = true; });
  LoopHandle in = loop().addInput(fds_[0], [&] { input = true; });
  LoopHandle i = loop().addIdle([&] { return idle = true; });
  loop().removeTimeout(t);
  loop().removeInput(in);
  loop().removeIdle(i);
  loop().removeTimeout(t);  // twice, and an unknown handle: harmless
  loop().removeTimeout(987654);
  loop().addTimeout(5, [&] { later = true; });
  ASSERT_TRUE(loop().runUntil([&] { return later; }));
  EXPECT_FALSE(timer);
  EXPECT_FALSE(input);
  EXPECT_FALSE(idle);
}

// An idle task runs again until it says it is done.
TEST_P(EventLoopContract, IdleTaskRunsUntilItIsDone) {
  int runs = 0;
  loop().addIdle([&] { return ++runs == 3; });
  ASSERT_TRUE(loop().runUntil([&] { return runs >= 3; }));
  bool tick = false;
  loop().addTimeout(5, [&] { tick = true; });
  ASSERT_TRUE(loop().runUntil([&] { return tick; }));
  EXPECT_EQ(runs, 3);
}

// A handler may wait in a nested run (a synchronous call, a modal dialog); the inner run returns
// when its own condition holds and the outer one goes on.
TEST_P(EventLoopContract, NestedRunReturnsToTheOuterOne) {
  std::string order;
  loop().addTimeout(1, [&] {
    bool done = false;
    loop().addTimeout(1, [&] {
      order += "inner ";
      done = true;
    });
    ASSERT_TRUE(loop().runUntil([&] { return done; }));
    order += "back ";
  });
  ASSERT_TRUE(loop().runUntil([&] { return order.find("back") != std::string::npos; }));
  EXPECT_EQ(order, "inner back ");
  EXPECT_FALSE(loop().quitting());
}

// quit() inside a nested wait ends that wait and every level outside it, at once and for good.
TEST_P(EventLoopContract, QuitEndsEveryLevel) {
  bool innerReturned = false;
  loop().addTimeout(1, [&] {
    loop().addTimeout(1, [&] { loop().quit(); });
    (void)loop().runUntil([] { return false; });
    innerReturned = true;
  });
  (void)loop().runUntil([] { return false; });
  EXPECT_TRUE(innerReturned);
  EXPECT_TRUE(loop().quitting());
  bool ran = false;
  loop().addTimeout(0, [&] { ran = true; });
  (void)loop().runUntil([] { return false; });
  EXPECT_FALSE(ran);
}

}  // namespace krv::test
