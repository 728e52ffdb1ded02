// End to end: the broker, Trellisor without windows and krvmsg as real processes, each test in
// its own socket directory with its own broker.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "Process.h"
#include "app/OutputStreams.h"
#include "app/Version.h"
#include "comm/MessageCatalog.h"
#include "comm/MessageHeader.h"
#include "comm/ViroDezaduClient.h"
#include "support/TestFiles.h"

namespace krv {
namespace {
using test::binary;
using test::Process;

// The outcome of one krvmsg run: its exit code, its stdout lines each ending in a newline, and its
// stderr.
struct Result {
  int code;
  std::string out;
  std::string err;
};

class Tools : public ::testing::Test {
 protected:
  // Signals every spawned process first, then stops the broker and checks that its socket file is
  // gone. Tests that reset broker_ skip the broker checks.
  void TearDown() override {
    for (auto& p : procs_) p->signal(SIGTERM);
    if (broker_) {
      broker_->signal(SIGTERM);
      EXPECT_EQ(broker_->wait(), 0);
      EXPECT_FALSE(std::filesystem::exists(dir_ + "/.krv" + std::to_string(broker_->pid())));
    }
    procs_.clear();
  }
  // Unlike the hardening fixture, only the pid and port are read from the announcement line.
  void startBroker(std::vector<std::string> options = {}, const std::string& config = {}) {
    std::vector<std::string> argv = {binary("virodezadu")};
    if (!config.empty()) {
      test::writeText(dir_ + "/tools.cfg", config);
      argv.insert(argv.end(), {"-config", dir_ + "/tools.cfg"});
    }
    argv.insert(argv.end(), options.begin(), options.end());
    broker_ = std::make_unique<Process>();
    ASSERT_TRUE(broker_->start(argv));
    std::string line;
    ASSERT_TRUE(broker_->waitForLine("virodezadu ", &line)) << broker_->readStderr(100);
    std::istringstream in(line.substr(11));
    in >> brokerPid_ >> port_;
  }
  // Each process is owned by a unique_ptr in procs_, so the returned reference stays valid when
  // the vector grows.
  Process& spawn(std::vector<std::string> argv, bool withStdin = false) {
    procs_.push_back(std::make_unique<Process>());
    EXPECT_TRUE(procs_.back()->start(argv, withStdin));
    return *procs_.back();
  }
  Process& krvmsg(std::vector<std::string> args, bool withStdin = false) {
    args.insert(args.begin(), binary("krvmsg"));
    return spawn(args, withStdin);
  }
  // A listener that is connected once this returns.
  Process& listener(std::vector<std::string> args) {
    args.insert(args.begin(), {"listen", "-ready"});
    Process& p = krvmsg(args);
    EXPECT_TRUE(p.waitForLine("ready "));
    return p;
  }
  // Reads stdout to its end, then stderr, then waits for the exit code.
  Result run(std::vector<std::string> args) {
    Process& p = krvmsg(args);
    Result r;
    std::string line;
    while (p.readLine(&line)) r.out += line + "\n";
    r.err = p.readStderr();
    r.code = p.wait();
    return r;
  }
  // Trellisor without windows, connected: returns once its start was announced.
  Process& trellisor() {
    // The listener is connected before Trellisor starts, so its start notice cannot be missed. The
    // notice carries its pid and type 5000.
    Process& l = listener({"SESTARTNOTIFY"});
    Process& t = spawn({binary("trellisor"), "-post", "-nographics"});
    EXPECT_TRUE(l.waitForLine("SESTARTNOTIFY " + std::to_string(t.pid()) + " 5000 "));
    return t;
  }

  // Trellisor without windows serving a copy of the demo system; returns once it announced
  // itself (it opens the system before it reads any request).
  // optionSections, when given, replaces the demo's state matrix and index option sections.
  Process& trellisorWithDemo(const std::string& optionSections = {}) {
    // The demo is copied into the scratch directory, so rewriting its options never touches the
    // source tree.
    std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", dir_ + "/demo",
                          std::filesystem::copy_options::recursive);
    if (!optionSections.empty()) {
      std::string text = test::readText(demoFile());
      // Everything from the [STATEMATRIXOPTIONS] heading up to, but not including,
      // [PACKAGEGENERATOROPTIONS] is replaced.
      std::size_t from = text.find("[STATEMATRIXOPTIONS]");
      std::size_t to = text.find("[PACKAGEGENERATOROPTIONS]");
      EXPECT_LT(from, to);
      text.replace(from, to - from, optionSections);
      test::writeText(demoFile(), text);
    }
    Process& l = listener({"SESTARTNOTIFY"});
    Process& t = spawn({binary("trellisor"), "-post", "-nographics", demoFile()});
    EXPECT_TRUE(l.waitForLine("SESTARTNOTIFY " + std::to_string(t.pid()) + " 5000 "));
    return t;
  }
  std::string demoFile() const { return dir_ + "/demo/demo.krv"; }

  // Same order rule as the hardening fixture: scratch_ before dir_, and dir_ before tmp_.
  test::ScratchDir scratch_;
  std::string dir_ = scratch_.path;
  test::EnvVar tmp_{"krvtmp", dir_};
  test::EnvVar postPid_{"POSTPID"};
  test::EnvVar krvPostPid_{"krvpostpid"};
  test::EnvVar postPort_{"POSTPORT"};
  test::EnvVar postHost_{"POSTHOST"};
  test::EnvVar rpcTimeout_{"krv_rpctimeout"};
  test::EnvVar display_{"DISPLAY"};
  std::unique_ptr<Process> broker_;
  long brokerPid_ = 0;
  int port_ = -1;
  std::vector<std::unique_ptr<Process>> procs_;
};

TEST_F(Tools, TrellisorAnnouncesItselfAndAnswersTheFrameworkRequests) {
  startBroker();
  Process& l = listener({"SESTARTNOTIFY"});
  Process& t = spawn({binary("trellisor"), "-post", "-nographics"});
  std::string line;
  ASSERT_TRUE(l.waitForLine("SESTARTNOTIFY " + std::to_string(t.pid()), &line));
  // The announced line ends with the binary path and a trailing space.
  EXPECT_EQ(line,
            "SESTARTNOTIFY " + std::to_string(t.pid()) + " 5000 " + binary("trellisor") + " ");

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {{"send", "trellisor", "3165"}, 0, "0 Trellisor \"" + versionText() + "\"\n"},
      {{"send", "SET_TRELLISOR", "SECHECKSPELLING"},
       2,
       "2 \"Trellisor - Service not supported\"\n"},
      {{"send", "5000", "5141", "extra words"}, 2, "2 \"Trellisor - Service not supported\"\n"},
      {{"send", std::to_string(t.pid()), "3165"}, 0, "0 Trellisor \"" + versionText() + "\"\n"},
      {{"send", "sdle", "3165"}, 1, ""},
      {{"send", "999999", "3165"}, 1, ""},
      {{"send", "trellisor", "SENOSUCH"}, 3, ""},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[2] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[2];
  }
  EXPECT_EQ(run({"send", "sdle", "3165"}).err, "krvmsg: SDL Editor: tool not executing\n");
  EXPECT_EQ(run({"send", "999999", "3165"}).err, "krvmsg: Virodezadu has no such client pid\n");
}

TEST_F(Tools, ALockRefusesTheOtherTools) {
  startBroker();
  trellisor();
  // A session reads requests from stdin, so the lock stays held by this one connection across
  // requests.
  Process& holder = krvmsg({"session"}, true);
  ASSERT_TRUE(holder.waitForLine("ready "));
  std::string line;
  holder.write("send trellisor SELOCK\n");
  ASSERT_TRUE(holder.readLine(&line));
  EXPECT_EQ(line, "0");
  struct Case {
    std::string message;
    std::string out;
  } cases[] = {
      {"SEUNLOCK", "2 \"Not locked by this application\"\n"},
      {"SELOCK", "2 \"Already locked by Extern\"\n"},
      {"3165", "1 \"Locked by Extern\"\n"},
  };
  // Any other client gets code 2 while the lock is held. Extern is how the lock holder is
  // reported.
  for (const Case& c : cases) {
    Result r = run({"send", "trellisor", c.message});
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.out, c.out) << c.message;
  }
  // The holder itself is still served, and after SEUNLOCK any client is answered again.
  holder.write("send trellisor 3165\nsend trellisor SEUNLOCK\n");
  EXPECT_TRUE(holder.waitForLine("0 Trellisor "));
  EXPECT_TRUE(holder.waitForLine("0", &line));
  EXPECT_EQ(line, "0");
  EXPECT_EQ(run({"send", "trellisor", "3165"}).code, 0);
}

TEST_F(Tools, ASilentToolTimesOutAfterProbes) {
  startBroker();
  Process& mute = krvmsg({"-type", "msce", "listen", "-ready", "-silent"});
  ASSERT_TRUE(mute.waitForLine("ready "));
  // The lambda limits the 6-second RPC timeout to this one run.
  Result r = [&] {
    test::EnvVar rpcTimeout("krv_rpctimeout", "6");
    return run({"send", "msce", "SELOCK"});
  }();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(
      r.err.find("RPC Timed out after 6 seconds:\nMSC Editor not responding.\n(You may wish to set "
                 "the krv_rpctimeout environment\n variable to 0 to disable RPC timeouts)"),
      std::string::npos)
      << r.err;
  std::string line;
  // The silent tool logs the request it got, and then the broker's SECHECKALIVE probe.
  EXPECT_TRUE(mute.waitForLine("SELOCK ", &line));
  EXPECT_TRUE(mute.waitForLine("SECHECKALIVE ", &line));
}

TEST_F(Tools, BrokerStartsConfiguredToolsWithinTheirLimit) {
  // The config has one line per tool: type, instance limit and command. Here sdle may run once, as
  // a krvmsg listener.
  startBroker({}, "# type  max  command\nsdle 1 " + binary("krvmsg") + " -type sdle listen\n");
  Process& l = listener({"SESTARTNOTIFY"});
  // The start text reaches the tool as one argument.
  Result r = run({"send", "virodezadu", "SESTART", "6000 -ready"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.out.rfind("0 ", 0), 0u) << r.out;
  // Strips the leading "0 " and the trailing newline. For example, "0 1234\n" has size 7, so
  // substr(2, 4) gives "1234".
  std::string pid = r.out.substr(2, r.out.size() - 3);
  std::string line;
  EXPECT_TRUE(l.waitForLine("SESTARTNOTIFY " + pid + " 6000 ", &line)) << pid;
  // The started tool writes to the broker's output, so its "ready <pid>" line shows that "-ready"
  // arrived as an argument.
  EXPECT_TRUE(broker_->waitForLine("ready " + pid));  // the started tool's output
  struct Case {
    std::string body;
    std::string out;
  } cases[] = {
      {"6000", "2 \"Max instances of tool according to virodezadu configuration\"\n"},
      {"7000", "2 \"No such tool in virodezadu configuration\"\n"},
  };
  // With one sdle already running, a second start hits the limit of 1. Type 7000 is not in the
  // table at all.
  for (const Case& c : cases) EXPECT_EQ(run({"send", "virodezadu", "SESTART", c.body}).out, c.out);
  EXPECT_EQ(run({"send", "sdle", "3165"}).out, "0 krvmsg \"" + versionText() + "\"\n");
}

TEST_F(Tools, BrokerRefusesABadToolTable) {
  struct Case {
    std::string config;
    std::string err;
  } cases[] = {
      {"nosuchtool 1 x\n", ":1: unknown tool type 'nosuchtool'"},
      {"# comment\n\nsdle many x\n", ":3: the instance limit must be a number"},
      {"6500 1 x\n", ":1: unknown tool type '6500'"},
      {"sdle 1\n", ":1: missing command"},
  };
  // Line numbers in the errors count comment and blank lines too, which is why the third line is
  // reported as ":3:".
  for (const Case& c : cases) {
    std::string path = dir_ + "/bad.cfg";
    test::writeText(path, c.config);
    Process& b = spawn({binary("virodezadu"), "-config", path});
    EXPECT_EQ(b.wait(), 1) << c.config;
    EXPECT_EQ(b.readStderr(), "virodezadu: " + path + c.err + "\n");
  }
}

TEST_F(Tools, DetachedCommandReportsItsLinesAndItsEnd) {
  startBroker();
  // With -n 3 the listener ends after three messages, so its output ends and its wait returns 0.
  Process& l = listener({"SESYSTEMLOGNOTIFY", "SEFORKEDPROCTERMNOTIFY", "-n", "3"});
  EXPECT_EQ(run({"run", "echo one; echo 'two  words'; exit 3"}).code, 0);
  std::vector<std::string> lines;
  std::string line;
  // Drops the second word of each line. For example, "SESYSTEMLOGNOTIFY 4321 \"one\"" becomes
  // "SESYSTEMLOGNOTIFY \"one\"".
  while (l.readLine(&line))
    lines.push_back(line.substr(0, line.find(' ')) +
                    line.substr(line.find(' ', line.find(' ') + 1)));
  EXPECT_EQ(lines, (std::vector<std::string>{"SESYSTEMLOGNOTIFY \"one\"",
                                             "SESYSTEMLOGNOTIFY \"two  words\"",
                                             "SEFORKEDPROCTERMNOTIFY 3 "}));
  EXPECT_EQ(l.wait(), 0);
}

TEST_F(Tools, TrellisorEndsWhenTheBrokerDies) {
  startBroker();
  Process& t = trellisor();
  broker_->signal(SIGKILL);
  // A process killed by a signal reports 128 plus the signal number. The broker is reset so that
  // TearDown neither signals it nor checks its socket file.
  EXPECT_EQ(broker_->wait(), 128 + SIGKILL);
  broker_.reset();
  EXPECT_EQ(t.wait(), 1);
  EXPECT_NE(
      t.readStderr().find("Application lost contact with virodezadu: No channel to virodezadu\n"),
      std::string::npos);
}

TEST_F(Tools, TrellisorWithoutABrokerStops) {
  // No broker is started here, so Trellisor finds nothing to connect to.
  Process& t = spawn({binary("trellisor"), "-post", "-nographics"});
  EXPECT_EQ(t.wait(), 1);
  EXPECT_NE(t.readStderr().find("Could not connect to virodezadu; Virodezadu not running?"),
            std::string::npos);
}

TEST_F(Tools, TcpModeReachesTheBroker) {
  startBroker({"-port", "0"});
  ASSERT_GT(port_, 0);
  Result r = [&] {
    test::EnvVar postPort("POSTPORT", std::to_string(port_));
    return run({"send", "virodezadu", "SEGETTOOLPID", "2000"});
  }();
  EXPECT_EQ(r.code, 0) << r.err;
  // The SEGETTOOLPID reply over TCP must start with "0 1 ".
  EXPECT_EQ(r.out.rfind("0 1 ", 0), 0u) << r.out;
}

TEST_F(Tools, OversizedMessagesAreRefusedAndTheSenderDropped) {
  // A 1 KiB message limit.
  startBroker({"-maxmsg", "1024"});
  ViroDezaduClient c;
  ASSERT_GT(c.connect(2000, ""), 0);
  std::string big(2000, 'x');
  ASSERT_EQ(c.broadcast(3001, big), 0);
  Message m;
  ASSERT_EQ(c.receive(15000, &m), 0);
  EXPECT_EQ(m.number, static_cast<std::uint32_t>(kSEOPFAILED));
  // c_str() cuts the body at its first NUL, so only the text before it is compared.
  EXPECT_EQ(std::string(m.body.c_str()), "3001\n0\n1017\n0\nToo large virodezadu message");
  // After the failure reply the connection is closed, which the client reports as error 1003.
  EXPECT_EQ(c.receive(15000, &m), -1);
  EXPECT_EQ(c.lastError(), 1003);
}

TEST_F(Tools, ASlowToolIsDroppedWithoutHoldingUpTheOthers) {
  // A 64 KiB queue limit and an 8 KiB message limit.
  startBroker({"-maxqueue", "65536", "-maxmsg", "8192"});
  constexpr int kCount = 3000;
  ViroDezaduClient slow, reader, sender;
  ASSERT_GT(slow.connect(2000, ""), 0);
  ASSERT_GT(reader.connect(2000, ""), 0);
  ASSERT_GT(sender.connect(2000, ""), 0);
  Message m;
  // The announcements of the later tools.
  while (reader.receive(0, &m) == 0) {
  }
  // Each line is 4001 bytes, so about sixteen unread lines fill the slow client's queue.
  std::string line(4000, 'x');
  line.push_back('\0');
  int got = 0;
  bool slowGone = false;
  // The reader receives every line while the slow client's stop notice appears among the messages.
  // The slow client never reading must not hold up the others.
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(sender.broadcast(3002, line), 0) << i;
    // The reader keeps pace; the slow tool never reads.
    do {
      ASSERT_EQ(reader.receive(15000, &m), 0) << i;
      if (m.number == kSESTOPNOTIFY && m.sender == static_cast<std::uint32_t>(slow.id()))
        slowGone = true;
    } while (m.number != 3002);
    ++got;
  }
  EXPECT_EQ(got, kCount);
  EXPECT_TRUE(slowGone);
  int slowGot = 0;
  while (slow.receive(15000, &m) == 0) ++slowGot;
  EXPECT_EQ(slow.lastError(), 1003);
  EXPECT_LT(slowGot, kCount);
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {
using test::binary;
using test::Process;

// The files of the demo's documents as the -files batch command lists them.
std::vector<std::string> filesOf(const std::string& systemFile) {
  // A batch run without -post, so no broker is involved. Every line of output names one file.
  Process p;
  EXPECT_TRUE(p.start({binary("trellisor"), "-nographics", "-files", systemFile}));
  std::vector<std::string> files;
  std::string line;
  while (p.readLine(&line)) files.push_back(line);
  EXPECT_EQ(p.wait(), 0);
  return files;
}

TEST_F(Tools, TrellisorAnswersQueriesAboutItsSystem) {
  startBroker();
  trellisorWithDemo();
  std::vector<std::string> files = filesOf(demoFile());
  ASSERT_GT(files.size(), 3u);
  // The expected reply is "0", the file count, then each name quoted.
  std::string listed = "0 " + std::to_string(files.size());
  for (const std::string& f : files) listed += " " + quoteString(f);

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {{"SEGETSYSTEMFILENAME", "1"}, 0, "0 " + quoteString(demoFile()) + "\n"},
      {{"SEGETSYSTEMFILENAME", "0"}, 0, "0 demo.krv\n"},
      {{"SELISTSYSTEMFILES"}, 0, listed + "\n"},
      {{"SEISAVAILABLE"}, 0, "0\n"},
      {{"SELISTMSC"}, 0, "0 \"Startup " + dir_ + "/demo/startup.msc\n\"\n"},
      {{"SEGETSYSTEMFILENAME"}, 2, "2 \"Bad parameters\nmissing <bool> parameter\"\n"},
      {{"SEGETSYSTEMFILENAME", "yes"},
       2,
       "2 \"Bad parameters\nillegal <boolean> parameter (must be 0 or 1)\"\n"},
      {{"SEGETSYSTEMFILENAME", "1 0"},
       2,
       "2 \"Bad parameters\nToo many arguments (expected 1)\"\n"},
      {{"SELISTSYSTEMFILES", "1"}, 2, "2 \"Bad parameters\nToo many arguments (expected 0)\"\n"},
      {{"SEISAVAILABLE", "\"open"}, 2, "2 \"Bad parameters\nToo many arguments (expected 0)\"\n"},
  };
  // The same request pattern as the other cases: send to trellisor, then compare the exit code and
  // the full output.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"send", "trellisor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = run(args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0];
  }
}

// Queries only read the system: they pass another tool's lock, which the others do not.
TEST_F(Tools, QueriesAreServedWhileAnotherToolHoldsTheLock) {
  startBroker();
  trellisorWithDemo();
  Process& holder = krvmsg({"session"}, true);
  ASSERT_TRUE(holder.waitForLine("ready "));
  std::string line;
  holder.write("send trellisor SELOCK\n");
  ASSERT_TRUE(holder.readLine(&line));
  ASSERT_EQ(line, "0");
  EXPECT_EQ(run({"send", "trellisor", "SEGETSYSTEMFILENAME", "0"}).out, "0 demo.krv\n");
  EXPECT_EQ(run({"send", "trellisor", "SEISAVAILABLE"}).out, "0\n");
  // A request that is not a query is still refused under another tool's lock.
  EXPECT_EQ(run({"send", "trellisor", "SESTOP"}).out, "1 \"Locked by Extern\"\n");
  holder.write("send trellisor SEUNLOCK\n");
  EXPECT_TRUE(holder.waitForLine("0"));
}

// Without windows Trellisor serves until another tool tells it to stop.
TEST_F(Tools, SestopEndsTrellisorWithoutWindows) {
  startBroker();
  Process& t = trellisorWithDemo();
  Process& l = listener({"SEEXITCODENOTIFY"});
  Result r = run({"send", "trellisor", "SESTOP"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "0\n");
  // SESTOP must end Trellisor with status 0, and the exit notice carries the pid, type 5000 and
  // exit code 0.
  EXPECT_EQ(t.wait(), 0);
  std::string line;
  ASSERT_TRUE(l.waitForLine("SEEXITCODENOTIFY " + std::to_string(t.pid()), &line));
  EXPECT_EQ(line, "SEEXITCODENOTIFY " + std::to_string(t.pid()) + " 5000 0");
  EXPECT_EQ(run({"send", "trellisor", "SEISAVAILABLE"}).err,
            "krvmsg: Trellisor: tool not executing\n");
}

TEST_F(Tools, OptionQueriesReadTheSystemsRecords) {
  startBroker();
  trellisorWithDemo(
      "[STATEMATRIXOPTIONS]\nFilter=Sig*\nShowSelected=False\nSortSignals=True\n"
      "SortStates=False\nCalls=True\nNextstates=False\nOutputs=True\nPageNumbers=False\n"
      "[INDEXOPTIONS]\nShowSelectedTypes=False\nShowSelectedUses=True\n"
      "ShowSelectedDiagrams=False\nFilterTypes=T*\nFilterUses=\nFilterDiagrams=Ctrl\n"
      "NameFirst=False\nIndexAppearance=Compact\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"SEGETTEOPTIONS"}, "0 Sig* 0 1 0 1 0 1 0\n"},
      {{"SEGETINDEXOPTIONS"}, "0 0 1 0 0 T* \"\" Ctrl Compact\n"},
      {{"SEGETDIRECTORY", "1"}, "0 " + dir_ + "/demo/target\n"},
      {{"SEGETDIRECTORY", "0"}, "0 " + dir_ + "/demo\n"},
      {{"SEGETDIRECTORY", "2"},
       "2 \"Bad parameters\nillegal <boolean> parameter (must be 0 or 1)\"\n"},
      {{"SEGETINDEXOPTIONS", "1"}, "2 \"Bad parameters\nToo many arguments (expected 0)\"\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"send", "trellisor"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run(args).out, c.out) << c.args[0];
  }
}

TEST_F(Tools, TrellisorWithoutWindowsStopsWhenItsSystemCannotBeRead) {
  startBroker();
  // The system file does not exist, so Trellisor must stop with status 1 and name the file.
  Process& t = spawn({binary("trellisor"), "-post", "-nographics", dir_ + "/missing.krv"});
  EXPECT_EQ(t.wait(), 1);
  EXPECT_NE(t.readStderr().find(dir_ + "/missing.krv"), std::string::npos);
}

// Requests piped into a session all get their replies: the end of the input waits for them.
TEST_F(Tools, SessionWaitsForEveryReplyBeforeItEnds) {
  startBroker();
  trellisor();
  Process& session = krvmsg({"session"}, true);
  ASSERT_TRUE(session.waitForLine("ready "));
  // The last request has no trailing newline, and closing stdin must not drop it.
  session.write("send trellisor 3165\nsend trellisor 3165\nsend trellisor 3165");
  session.closeStdin();
  std::string line;
  int replies = 0, done = 0;
  // Every reply is followed by a "done 0" line, and the session never reports quitting while
  // replies are still due.
  while (session.readLine(&line)) {
    replies += line.starts_with("0 Trellisor ");
    done += line == "done 0";
    EXPECT_EQ(line.find("quitting"), std::string::npos) << line;
  }
  EXPECT_EQ(replies, 3);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(session.wait(), 0);
}

}  // namespace
}  // namespace krv
