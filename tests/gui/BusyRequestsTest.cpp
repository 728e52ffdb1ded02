// Another tool's requests while the user answers a question: the window is up with a real
// broker, the question comes from File > Open of a modified system, the requests from krvmsg
// and from a client of our own whose replies show the order in which they were served.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/OutputStreams.h"
#include "app/Version.h"
#include "comm/BodyCodec.h"
#include "comm/MessageCatalog.h"
#include "comm/ViroDezaduClient.h"
#include "gui/GuiSession.h"
#include "gui/PrivateBroker.h"
#include "integration/Process.h"

namespace krv::test {
namespace {

// "number body" of the next message for us, skipping the broadcasts.
std::string nextReply(ViroDezaduClient& client) {
  Message m;
  while (client.receive(15000, &m) == 0) {
    if (messageClass(m.number) == MessageClass::kReply)
      return std::to_string(m.number) + " " + std::string(bodyText(m.body));
  }
  return "(nothing: " + std::to_string(client.lastError()) + ")";
}

TEST(BusyRequests, AQuestionDefersRequestsUntilItIsAnswered) {
  GuiSession gui("busy-requests");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("busy-requests");
  Broker broker(dir);
  ASSERT_TRUE(broker.ok());
  ASSERT_TRUE(gui.start(dir, "demo.krv", {"-post"}, {broker.environment()}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  int trellisor = static_cast<int>(gui.pid());  // the broker grants a tool its process id

  // Page rows on: the system is modified, so File > Open asks first.
  gui.focus(win);
  std::string before = gui.stableShot(win, "01-opened");
  gui.keys("ctrl+p");
  ASSERT_TRUE(gui.waitPicture(win, before, "02-modified"));
  gui.keys("ctrl+o");
  std::string question = gui.waitWindow("^Save Before Open$");
  ASSERT_FALSE(question.empty()) << readText(dir + "/trellisor.out");
  gui.shot(question, "03-question");

  // Sent in this order on one connection: the name and version request waits, the query that
  // is allowed while busy is answered first.
  ViroDezaduClient client;
  ASSERT_GT(client.connect(2000, ""), 0);
  ASSERT_EQ(client.sendTo(kToolNameAndVersion, wireBody(""), trellisor), 0);
  ASSERT_EQ(client.sendTo(kSEGETSYSTEMFILENAME, wireBody("0 "), trellisor), 0);
  EXPECT_EQ(nextReply(client), "5239 0 demo.krv ");
  Process krvmsg;
  ASSERT_TRUE(krvmsg.start({binary("krvmsg"), "send", "trellisor", "3165"}));
  // The question is still there: nothing answered it.
  EXPECT_FALSE(gui.waitWindow("^Save Before Open$").empty());

  // Cancel: the waiting requests are served now, each once.
  gui.focus(question);
  gui.keys("Escape");
  ASSERT_TRUE(gui.waitWindowGone("^Save Before Open$"));
  std::string version = "0 Trellisor " + quoteString(versionText()) + " ";
  EXPECT_EQ(nextReply(client), "3265 " + version);
  std::string line;
  ASSERT_TRUE(krvmsg.readLine(&line)) << krvmsg.readStderr(100);
  EXPECT_EQ(line + " ", version);
  EXPECT_EQ(krvmsg.wait(), 0);
  ASSERT_EQ(client.sendTo(kSEISAVAILABLE, wireBody(""), trellisor), 0);
  EXPECT_EQ(nextReply(client), "5217 0 ");
  EXPECT_TRUE(gui.running());
  client.disconnect();
}

// Another tool's lock: the window shows it, and Save does nothing until the lock is released,
// by SEUNLOCK or by the locking tool's end.
TEST(BusyRequests, AnotherToolsLockRefusesSavingUntilReleased) {
  GuiSession gui("lock");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("lock");
  Broker broker(dir);
  ASSERT_TRUE(broker.ok());
  ASSERT_TRUE(gui.start(dir, "demo.krv", {"-post"}, {broker.environment()}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  int trellisor = static_cast<int>(gui.pid());
  gui.focus(win);
  std::string before = gui.stableShot(win, "01-opened");
  gui.keys("ctrl+p");  // changing what is shown stays allowed, and marks the system modified
  ASSERT_TRUE(gui.waitPicture(win, before, "02-modified"));
  std::string modified = gui.stableShot(win, "02-modified");

  auto lockedSave = [&](ViroDezaduClient& client, const std::string& step) {
    ASSERT_EQ(client.sendTo(kSELOCK, wireBody(""), trellisor), 0);
    EXPECT_EQ(nextReply(client), "3202 0 ");
    // The status line tells who holds the lock.
    ASSERT_TRUE(gui.waitPicture(win, modified, step + "-locked"));
    const std::string saved = readText(dir + "/demo.krv");
    gui.focus(win);
    gui.keys("ctrl+s");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(readText(dir + "/demo.krv"), saved) << "saved while locked";
    gui.shot(win, step + "-save-refused");
  };

  ViroDezaduClient client;
  ASSERT_GT(client.connect(6000, ""), 0);
  lockedSave(client, "03");
  ASSERT_EQ(client.sendTo(kSEUNLOCK, wireBody(""), trellisor), 0);
  EXPECT_EQ(nextReply(client), "3203 0 ");
  gui.focus(win);
  gui.keys("ctrl+s");
  EXPECT_TRUE(GuiSession::waitFileContains(dir + "/demo.krv", "ShowPages=True"));
  gui.stableShot(win, "04-saved");

  // Locked again; the locking tool ends without unlocking: the lock goes with it.
  gui.keys("ctrl+p");
  (void)gui.waitPicture(win, modified, "05-modified-again");
  modified = gui.stableShot(win, "05-modified-again");
  ViroDezaduClient second;
  ASSERT_GT(second.connect(6000, ""), 0);
  lockedSave(second, "06");
  EXPECT_TRUE(readText(dir + "/demo.krv").find("ShowPages=True") != std::string::npos);
  second.disconnect();
  (void)GuiSession::waitFileContains(dir + "/trellisor.out", "Now unlocked by");
  gui.focus(win);
  gui.keys("ctrl+s");
  // Page rows off again is the preference, so the key leaves the file.
  auto end = GuiSession::Clock::now() + GuiSession::kDeadline;
  while (GuiSession::Clock::now() < end &&
         readText(dir + "/demo.krv").find("ShowPages=True") != std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(readText(dir + "/demo.krv").find("ShowPages=True"), std::string::npos)
      << readText(dir + "/trellisor.out");
  gui.stableShot(win, "07-released-by-the-end");
  EXPECT_TRUE(gui.running());
  client.disconnect();
}

}  // namespace
}  // namespace krv::test
