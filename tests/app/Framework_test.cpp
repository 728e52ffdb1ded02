/*
 * Tests the application framework on top of TestApp's loop. It covers KWTimer restart, destruction
 * and unhandled expiry, timer ids, PollLoop's refusal to run with nothing to wait for, the busy
 * stack and BusyScope, log stream thresholds and quoteString, preScan's option warnings, and
 * nested modal waits ended by a condition or by quitRequest. Several tests use a KWFunctionTimer
 * that calls quitRequest, so that runUntil(nullptr) returns.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "TestApp.h"
#include "app/PollLoop.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// Counts expiries; expire returns handled, and false makes the timer pass its id to the
// application (see UnhandledExpiryGoesToTheApplication).
class RecordingTimer final : public KWTimer {
 public:
  bool expire() override {
    ++fired;
    return handled;
  }
  int fired = 0;
  bool handled = true;
};

TEST(Timers, StartedTwiceRunsOnceWithTheSecondInterval) {
  TestApp app;
  RecordingTimer t;
  // Stops the second runUntil(nullptr) after 200 ms, giving t time to fire again if the 10 s
  // timeout were still armed.
  KWFunctionTimer longStop([&] { app.quitRequest(1); });
  t.start(10000);
  t.start(1);
  longStop.start(200);
  bool fired = false;
  // The assignment inside the lambda records whether the condition was met, rather than the loop
  // being stopped some other way.
  ASSERT_TRUE(app.loop().runUntil([&] { return (fired = t.fired > 0); }));
  EXPECT_TRUE(fired) << "the 10 s timeout must have been replaced by the 1 ms one";
  EXPECT_FALSE(t.running());
  // Nothing else is due from t: run until the stopper fires and count again.
  ASSERT_TRUE(app.loop().runUntil(nullptr));
  EXPECT_EQ(t.fired, 1);
}

TEST(Timers, DestroyedTimerNeverFires) {
  TestApp app;
  auto doomed = std::make_unique<RecordingTimer>();
  int doomedId = doomed->id();
  doomed->start(1);
  EXPECT_TRUE(doomed->running());
  doomed.reset();
  // Destruction unregisters the id, so find can no longer reach the timer.
  EXPECT_EQ(KWTimer::find(doomedId), nullptr);
  KWFunctionTimer stopper([&] { app.quitRequest(1); });
  stopper.start(20);
  ASSERT_TRUE(app.loop().runUntil(nullptr));
  // Nothing reached the application as unhandled, so the destroyed timer's expiry was never
  // delivered.
  EXPECT_TRUE(app.unhandled.empty());
}

TEST(Timers, UnhandledExpiryGoesToTheApplication) {
  TestApp app;
  RecordingTimer t;
  t.handled = false;
  t.start(0);
  ASSERT_TRUE(app.loop().runUntil([&] { return t.fired > 0; }));
  // The unhandled expiry is reported to the application by the timer's id.
  EXPECT_EQ(app.unhandled, std::vector<int>{t.id()});
}

TEST(Timers, IdsGrowByOne) {
  TestApp app;
  RecordingTimer a, b;
  // Ids come from one counter, so two timers built in a row differ by one.
  EXPECT_EQ(b.id(), a.id() + 1);
}

// The loop contract both loops share is in support/EventLoopContract.h.
TEST(PollLoop, NothingToWaitForIsAnError) {
  PollLoop loop;
  EXPECT_FALSE(loop.runUntil(nullptr));
  EXPECT_STREQ(loop.lastError(), "nothing to wait for: no input, timer or idle task");
}

TEST(BusyStack, PushesOwnersAndReportsUnderflow) {
  TestApp app;
  KWStringOutputStream debug;
  app.setDebugLog(&debug);
  app.SetBusy("saving");
  app.SetBusy("locked", 7);
  EXPECT_EQ(app.busyOwner(), 7);
  EXPECT_TRUE(app.SetNoBusy());
  // The "saving" entry was pushed without an owner and reports 0.
  EXPECT_EQ(app.busyOwner(), 0);
  EXPECT_TRUE(app.SetNoBusy());
  EXPECT_FALSE(app.busy());
  // The third SetNoBusy finds the stack empty, returns false and logs one error line.
  EXPECT_FALSE(app.SetNoBusy());
  // Every SetNoBusy call writes to the debug log, the failing one included.
  EXPECT_EQ(debug.str(), "Set busy saving\nSet busy locked\nSetNoBusy \nSetNoBusy \nSetNoBusy \n");
  ASSERT_EQ(app.lines.size(), 1u);
  EXPECT_EQ(app.lines[0], "#TestTool# ERROR - SetNoBusy called once too many");
  app.setDebugLog(nullptr);
}

TEST(Streams, LogStreamThresholdAndQuoting) {
  struct Capture final : KWLogStream {
    using KWLogStream::KWLogStream;
    void writeLine(std::string_view l) override { out += std::string(l) + "|"; }
    std::string out;
  } log(kLogWarning);
  log << "dropped";
  log.endLine(kLogInfo);
  log << "kept " << 42;
  log.endLine(kLogError);
  // print splits its text at newlines, so "a\nb\n" becomes two lines.
  log.print("a\nb\n", kLogWarning);
  EXPECT_EQ(log.out, "kept 42|a|b|");
  EXPECT_EQ(quoteString("plain"), "plain");
  EXPECT_EQ(quoteString(""), "\"\"");
  EXPECT_EQ(quoteString("a b"), "\"a b\"");
  // Embedded quotes and backslashes are escaped with a backslash inside the quotes.
  EXPECT_EQ(quoteString("say \"hi\" \\"), "\"say \\\"hi\\\" \\\\\"");
  // The second argument forces quotes even on a word that needs none.
  EXPECT_EQ(quoteString("x", true), "\"x\"");
}

TEST(PreScan, WarningsAndToolType) {
  TestApp app;
  KWStringOutputStream log;
  bool version = false;
  const char* a1[] = {"t", "-tooltype", "5", "sys.krv"};
  auto rest = app.preScan(4, const_cast<char**>(a1), log, &version);
  EXPECT_EQ(log.str(), "Warning: -tooltype option without -post\n");
  EXPECT_EQ(rest, (std::vector<std::string>{"t", "sys.krv"}));
  // -tooltype and its value are removed from rest even without -post, but the tool type stays 0.
  EXPECT_EQ(app.toolType(), 0);

  log.clear();
  const char* a2[] = {"t", "-post", "-tooltype", "nosuchtool", "-tracelibs"};
  rest = app.preScan(5, const_cast<char**>(a2), log, &version);
  // The invalid value is warned about, while -post and -tracelibs are still taken.
  EXPECT_EQ(log.str(), "Warning: -tooltype arg not valid tool type\n");
  EXPECT_TRUE(app.connectFlag());
  EXPECT_TRUE(app.libraryTrace());

  log.clear();
  const char* a3[] = {"t", "-post", "-tooltype", "6000", "-postpid"};
  rest = app.preScan(5, const_cast<char**>(a3), log, &version);
  EXPECT_EQ(app.toolType(), 6000);
  // -postpid as the last word has no argument after it, which produces this warning.
  EXPECT_EQ(log.str(), "Warning: -postid option must have argument\n");

  const char* a4[] = {"t", "-nographics", "-v", "ignored"};
  rest = app.preScan(4, const_cast<char**>(a4), log, &version);
  // -v sets version; the word after it is ignored.
  EXPECT_TRUE(version);
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// A modal wait keeps the application busy while it serves the loop, and ends when its condition
// holds, or when a quit request ends every level of the loop, the nested waits included.
TEST(ModalWait, BusyWhileWaitingAndEndedByItsConditionOrByQuit) {
  TestApp app;
  std::vector<std::string> seen;
  bool answered = false;
  KWFunctionTimer answer([&] {
    // Records the reason on top of the busy stack at the moment the timer fires inside the wait.
    seen.push_back(app.busy() ? app.busyStack().back().reason : "not busy");
    answered = true;
  });
  answer.start(1);
  // waitModal returns true when its own condition ended it, and afterwards the busy record and the
  // nesting are gone.
  EXPECT_TRUE(app.waitModal("question", [&] { return answered; }));
  EXPECT_FALSE(app.busy());
  EXPECT_EQ(app.nesting(), 0);

  // A quit request inside a wait nested in another ends both; the busy records go with them.
  bool innerEnded = false;
  bool innerResult = true;
  KWFunctionTimer quit([&] {
    seen.push_back(std::to_string(app.busyStack().size()) + " deep, nesting " +
                   std::to_string(app.nesting()));
    app.quitRequest(1);
  });
  KWFunctionTimer openInner([&] {
    quit.start(1);
    innerResult = app.waitModal("file name", [] { return false; });
    innerEnded = true;
  });
  openInner.start(1);
  // The outer wait returns false because the quit request ended it, not its condition.
  EXPECT_FALSE(app.waitModal("save before open", [] { return false; }));
  EXPECT_TRUE(innerEnded);
  EXPECT_FALSE(innerResult);
  EXPECT_FALSE(app.busy());
  EXPECT_EQ(app.nesting(), 0);
  // The quit fired with two waits open, each having pushed one busy record and one level of
  // nesting.
  EXPECT_EQ(seen, (std::vector<std::string>{"question", "2 deep, nesting 2"}));
  // The status passed to quitRequest becomes the application's status.
  EXPECT_EQ(app.status(), 1);
}

TEST(BusyStack, ScopePopsWhatItPushed) {
  TestApp app;
  app.SetBusy("start");
  {
    // The scope pushes one busy record and pops it when the block ends, leaving "start" untouched.
    BusyScope scope(app, "dialog");
    EXPECT_EQ(app.busyStack().size(), 2u);
    EXPECT_EQ(app.busyStack().back().reason, "dialog");
  }
  ASSERT_EQ(app.busyStack().size(), 1u);
  EXPECT_EQ(app.busyStack().back().reason, "start");
  EXPECT_TRUE(app.SetNoBusy());
}

}  // namespace
}  // namespace krv
