// The batch commands that other tools carry out through virodezadu, end to end: a real broker
// with a tool table of its own, and trellisor with -post.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Process.h"
#include "app/ShellQuote.h"
#include "support/TestFiles.h"

namespace krv {
namespace {
using test::binary;
using test::Process;

struct Outcome {
  int code = -1;
  std::string out, err;
};

class ToolBatch : public ::testing::Test {
 protected:
  void TearDown() override {
    if (broker_) {
      broker_->signal(SIGTERM);
      EXPECT_EQ(broker_->wait(), 0);
    }
  }
  void startBroker(const std::string& table) {
    test::writeText(dir_ + "/tools.cfg", table);
    broker_ = std::make_unique<Process>();
    ASSERT_TRUE(broker_->start({binary("virodezadu"), "-config", dir_ + "/tools.cfg"}));
    ASSERT_TRUE(broker_->waitForLine("virodezadu ")) << broker_->readStderr(100);
  }
  Outcome trellisor(std::vector<std::string> args) {
    args.insert(args.begin(), {binary("trellisor"), "-nographics"});
    Process p;
    Outcome r;
    if (!p.start(args)) return r;
    for (std::string line; p.readLine(&line);) r.out += line + "\n";
    r.err = p.readStderr();
    r.code = p.wait();
    return r;
  }

  test::ScratchDir scratch_;
  std::string dir_ = scratch_.path;
  test::EnvVar tmp_{"krvtmp", dir_};
  test::EnvVar postPid_{"POSTPID"};
  test::EnvVar krvPostPid_{"krvpostpid"};
  test::EnvVar postPort_{"POSTPORT"};
  std::unique_ptr<Process> broker_;
};

// The TTCN tool of the table writes the start argument it was given into a pipe the test reads.
TEST_F(ToolBatch, VorkHandsItsArgumentsToTheTtcnTool) {
  const std::string fifo = dir_ + "/vork-args";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Process reader;
  ASSERT_TRUE(reader.start({"/bin/cat", fifo}));
  startBroker("39000 0 /bin/sh -c 'printf \"%s\\n\" \"$1\" > " + fifo + "' vork\n");
  Outcome r = trellisor({"-post", "-vork", "-suite", "demo suite.vork", "-x"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("+ TTCN tool started (process "), std::string::npos) << r.out;
  std::string line;
  ASSERT_TRUE(reader.readLine(&line));
  EXPECT_EQ(line, "-suite demo suite.vork -x");
  EXPECT_EQ(reader.wait(), 0);
}

// The cross-reference stand-in of the tool table is started with -nographics, is sent the
// argument as it stands, and either takes it on (its journal shows it, and its notification ends
// the wait) or refuses it, which trellisor reports with the tool's reason.
TEST_F(ToolBatch, ChangeCaseGoesToTheCrossReferenceToolAndBack) {
  const std::string journal = dir_ + "/xref journal";
  startBroker("12000 0 " + shellQuote(binary("krvxref")) + " --journal " + shellQuote(journal) +
              "\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out, err, journal;  // err: a part of it; journal: the lines it has afterwards
  };
  const Case cases[] = {
      {{"-changecase", "upper"}, 0, "Change case completed.\n", "", "changecase upper\n"},
      {{"-changecase", "lower"},
       0,
       "Change case completed.\n",
       "",
       "changecase upper\nchangecase lower\n"},
      {{"-changecase", "Title Case"},
       1,
       "",
       "Operation failed:\nChange case: unknown case \"Title Case\" (upper or lower)",
       "changecase upper\nchangecase lower\n"},
      {{"-changecase"},
       1,
       "",
       "Operation failed:\nChange case: unknown case \"\" (upper or lower)",
       "changecase upper\nchangecase lower\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-post"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = trellisor(args);
    const std::string what = c.args.size() > 1 ? c.args[1] : "(none)";
    EXPECT_EQ(r.code, c.code) << what << r.err;
    EXPECT_EQ(r.out, c.out) << what;
    if (!c.err.empty()) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << what << r.err;
    }
    EXPECT_EQ(test::readText(journal), c.journal) << what;
  }
}

TEST_F(ToolBatch, WithoutTheToolOrTheBrokerTheMessageSaysWhich) {
  struct Case {
    bool broker;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {true,
       {"-post", "-vork", "a"},
       "No TTCN tool could be started (tool type 39000):\n"
       "No such tool in virodezadu configuration"},
      {true,
       {"-post", "-changecase", "upper"},
       "The cross-reference tool could not be started:\n"
       "No such tool in virodezadu configuration"},
      {false,
       {"-vork", "a"},
       "-vork hands its arguments to the TTCN tool through virodezadu, and no virodezadu runs"},
      {false,
       {"-changecase"},
       "-changecase is done by the cross-reference tool, reached through virodezadu, and no "
       "virodezadu runs"},
  };
  for (const Case& c : cases) {
    if (c.broker && !broker_) startBroker("# no tools\n");
    if (!c.broker && broker_) {
      broker_->signal(SIGTERM);
      EXPECT_EQ(broker_->wait(), 0);
      broker_.reset();
    }
    Outcome r = trellisor(c.args);
    EXPECT_EQ(r.code, 1) << c.args[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[1] << "\n" << r.err;
  }
}

}  // namespace
}  // namespace krv
