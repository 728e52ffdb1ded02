// End to end: the tools' side of the broker connection under hostile or faulty peers (messages
// larger than the tools take, floods while another tool holds the lock, command output with NUL
// bytes). Each test runs its own broker in its own socket directory; memory is read from /proc.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Process.h"
#include "comm/BodyCodec.h"
#include "comm/BrokerConnection.h"
#include "comm/MessageCatalog.h"
#include "comm/MessageHeader.h"
#include "comm/ViroDezaduClient.h"

namespace krv {
namespace {
using test::binary;
using test::kResidentSizeTellsMemory;
using test::Process;
using test::rssKiB;

constexpr std::size_t kMiB = 1024 * 1024;
// A notification no tool acts on: it only travels and waits.
constexpr long kPlainNotification = 5099;

class ClientHardening : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/krvclientXXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ::setenv("krvtmp", dir_.c_str(), 1);
    for (const char* v : {"POSTPID", "krvpostpid", "POSTPORT", "POSTHOST", "POSTTOKEN",
                          "krv_rpctimeout", "DISPLAY"})
      ::unsetenv(v);
  }
  void TearDown() override {
    for (auto& p : procs_) p->signal(SIGTERM);
    procs_.clear();
    if (broker_) {
      broker_->signal(SIGTERM);
      EXPECT_EQ(broker_->wait(), 0);
    }
    std::filesystem::remove_all(dir_);
  }
  void startBroker(std::vector<std::string> options = {}) {
    std::vector<std::string> argv = {binary("virodezadu")};
    argv.insert(argv.end(), options.begin(), options.end());
    broker_ = std::make_unique<Process>();
    ASSERT_TRUE(broker_->start(argv));
    ASSERT_TRUE(broker_->waitForLine("virodezadu ")) << broker_->readStderr(100);
  }
  Process& spawn(std::vector<std::string> argv, bool withStdin = false) {
    procs_.push_back(std::make_unique<Process>());
    EXPECT_TRUE(procs_.back()->start(argv, withStdin));
    return *procs_.back();
  }
  Process& krvmsg(std::vector<std::string> args, bool withStdin = false) {
    args.insert(args.begin(), binary("krvmsg"));
    return spawn(args, withStdin);
  }
  Process& listener(std::vector<std::string> args) {
    args.insert(args.begin(), {"listen", "-ready"});
    Process& p = krvmsg(args);
    EXPECT_TRUE(p.waitForLine("ready "));
    return p;
  }
  // krvmsg's exit code and its standard output.
  std::pair<int, std::string> run(std::vector<std::string> args) {
    Process& p = krvmsg(args);
    std::string out, line;
    while (p.readLine(&line)) out += line + "\n";
    return {p.wait(), out};
  }
  Process& trellisor() {
    Process& l = listener({"SESTARTNOTIFY"});
    Process& t = spawn({binary("trellisor"), "-post", "-nographics"});
    EXPECT_TRUE(l.waitForLine("SESTARTNOTIFY " + std::to_string(t.pid()) + " 5000 "));
    return t;
  }

  std::string dir_;
  std::unique_ptr<Process> broker_;
  std::vector<std::unique_ptr<Process>> procs_;
};

// A broker that passes messages longer than the tools take: the tools skip such a message and
// stay connected, whoever sent it.
TEST_F(ClientHardening, AnOversizedBroadcastEndsNoTool) {
  startBroker({"-maxmsg", "40000000", "-maxpending", "100000000"});
  Process& t = trellisor();
  Process& l = listener({"SESYSTEMLOGNOTIFY"});

  ViroDezaduClient sender;
  const int senderId = sender.connect(2000, "");
  ASSERT_GT(senderId, 0) << sender.lastError();
  const std::string big = wireBody("\"" + std::string(17 * kMiB, 'x') + "\"");
  ASSERT_EQ(sender.broadcast(kSESYSTEMLOGNOTIFY, big), 0) << sender.lastError();
  ASSERT_EQ(sender.broadcast(kSESYSTEMLOGNOTIFY, wireBody("\"after\"")), 0);

  // The listener skipped the big one and reads on.
  std::string line;
  ASSERT_TRUE(l.readLine(&line));
  EXPECT_EQ(line.substr(line.rfind(' ') + 1), "\"after\"");
  auto [code, out] = run({"send", "trellisor", "3165"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.rfind("0 Trellisor ", 0), 0u) << out;
  EXPECT_EQ(t.wait(0), -1) << "Trellisor ended";
  sender.disconnect();

  t.signal(SIGTERM);
  std::string err = t.readStderr();
  EXPECT_NE(err.find("Message " + std::to_string(kSESYSTEMLOGNOTIFY) + " from " +
                     std::to_string(senderId) + " skipped: 17825795 bytes exceed the limit"),
            std::string::npos)
      << err;
}

// Another tool holds the lock while a third floods Trellisor with notifications: what waits for
// the unlock is bounded, the oldest are dropped with a log line, and Trellisor serves on.
TEST_F(ClientHardening, NotificationsWaitingForTheLockAreBounded) {
  startBroker();
  Process& t = trellisor();
  Process& holder = krvmsg({"session"}, true);
  ASSERT_TRUE(holder.waitForLine("ready "));
  std::string line;
  holder.write("send trellisor SELOCK\n");
  ASSERT_TRUE(holder.readLine(&line));
  ASSERT_EQ(line, "0");
  ASSERT_TRUE(holder.readLine(&line));
  ASSERT_EQ(line, "done 0");
  long before = rssKiB(t.pid());

  ViroDezaduClient flood;
  ASSERT_GT(flood.connect(2000, ""), 0) << flood.lastError();
  const std::string body = wireBody(std::string(kMiB, 'x'));
  constexpr std::size_t kSent = 96;
  static_assert(kSent * kMiB > 2 * BrokerConnection::kMaxDeferredBytes);
  // Paced by a request now and then, whose refusal comes once Trellisor has read what was
  // sent before it: the broker never has to drop a lagging reader.
  auto refusedAfterTheRest = [&] {
    if (flood.sendTo(3165, "", t.pid()) != 0) return std::string("(not sent)");
    Message m;
    while (flood.receive(15000, &m) == 0)
      if (m.number == 3265) return std::string(bodyText(m.body));
    return std::string("(no reply)");
  };
  for (std::size_t i = 0; i < kSent; ++i) {
    ASSERT_EQ(flood.broadcast(kPlainNotification, body), 0) << i;
    if (i % 8 == 7) {
      ASSERT_EQ(refusedAfterTheRest(), "1 \"Locked by Extern\" ") << i;
    }
  }
  auto [code, out] = run({"send", "trellisor", "3165"});
  EXPECT_EQ(code, 2);
  EXPECT_EQ(out, "1 \"Locked by Extern\"\n");
  long grown = rssKiB(t.pid()) - before;
  if (kResidentSizeTellsMemory) {
    EXPECT_LT(grown * 1024, static_cast<long>(BrokerConnection::kMaxDeferredBytes + 16 * kMiB))
        << "RSS grew by " << grown << " KiB";
  }

  holder.write("send trellisor SEUNLOCK\n");
  ASSERT_TRUE(holder.readLine(&line));
  EXPECT_EQ(line, "0");
  EXPECT_EQ(run({"send", "trellisor", "3165"}).first, 0);
  flood.disconnect();
  t.signal(SIGTERM);
  std::string err = t.readStderr();
  // The oldest waiting are the start and end notices of the krvmsg runs, then the flood.
  EXPECT_NE(err.find("Deferred queue full (4096 messages or 33554432 bytes): dropping the oldest "
                     "notifications, the first "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(" deferred notifications were dropped while the queue was full"),
            std::string::npos)
      << err;
}

// Output lines of a detached command keep every byte: a NUL travels escaped and neither cuts
// its line nor joins the next one to it.
TEST_F(ClientHardening, DetachedCommandOutputKeepsNulBytes) {
  startBroker();
  Process& l = listener({"SESYSTEMLOGNOTIFY", "-n", "4"});
  EXPECT_EQ(run({"run", "printf 'a\\000b\\nnext\\n\\000\\nq\"\\\\\\000\\n'"}).first, 0);
  std::vector<std::string> bodies;
  std::string line;
  while (l.readLine(&line)) bodies.push_back(line.substr(line.find(' ', line.find(' ') + 1) + 1));
  EXPECT_EQ(bodies,
            (std::vector<std::string>{"\"a\\0b\"", "\"next\"", "\"\\0\"", "\"q\\\"\\\\\\0\""}));
  EXPECT_EQ(l.wait(), 0);
}

}  // namespace
}  // namespace krv
