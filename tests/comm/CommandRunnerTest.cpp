// Shell commands run waiting, detached, and with their output copied to a log.
#include "comm/CommandRunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/OutputStreams.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

TEST(CommandRunner, WaitsForTheExitStatus) {
  struct Case {
    std::string command;
    int status;
  } cases[] = {{"true", 0}, {"exit 3", 3}, {"false; echo not reached", 1}, {"kill -9 $$", 137}};
  for (const Case& c : cases) {
    int status = -1;
    std::string err;
    ASSERT_TRUE(runCommand(c.command, true, &status, &err)) << err;
    EXPECT_EQ(status, c.status) << c.command;
  }
}

TEST(CommandRunner, CopiesEveryOutputLineToTheLog) {
  KWStringOutputStream log;
  std::string err;
  std::string longLine(600, 'y');
  int status = runCommandWithOutput(
      "echo one; echo two >&2; echo " + longLine + "; printf tail; exit 4", log, &err);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(log.str(), "one\ntwo\n" + longLine + "\ntail\n");
}

TEST(CommandRunner, DetachedCommandsLeaveNothingToReap) {
  test::ScratchDir scratch;
  const std::string& dir = scratch.path;
  std::string err;
  // The grandchild writes a file; the fifo tells us when it has, without polling.
  std::string fifo = dir + "/done";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(runCommand("echo ran > " + dir + "/out; echo x > " + fifo, false, nullptr, &err))
      << err;
  std::ifstream(fifo).get();
  std::string text;
  std::getline(std::ifstream(dir + "/out"), text);
  EXPECT_EQ(text, "ran");
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child of ours is left
}

}  // namespace
}  // namespace krv
