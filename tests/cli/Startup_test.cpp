// Start-up as a user sees it: the real trellisor program, its output and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace {

struct Outcome {
  int code;
  std::string out;
};

// Runs a shell command line, capturing standard output (and standard error when asked).
Outcome run(const std::string& args, bool withStderr = false) {
  std::string cmd = "cd " KRV_BINARY_DIR " && env -u DISPLAY " + krv::test::program("trellisor") +
                    " " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
  Outcome r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(Startup, VersionPrintsAndExitsZero) {
  for (const char* opt : {"-v", "-version", "-post -v"}) {
    Outcome r = run(opt);
    EXPECT_EQ(r.code, 0) << opt;
    EXPECT_EQ(r.out, "Trellisor 6.3.0.0 15476 if1\n") << opt;
  }
  Outcome renamed{-1, {}};
  {
    krv::test::EnvVar toolName("QUORVANIXTOOLNAME", "Trellisor Viewer");
    renamed = run("-v");
  }
  EXPECT_EQ(renamed.out, "Trellisor Viewer 6.3.0.0 15476 if1\n");
}

TEST(Startup, ToolTypeWithoutPostIsSkipped) {
  // The argument after -tooltype is skipped: here it is "-v", which would otherwise end the
  // process at once with code 0.
  Outcome r = run("-nographics -tooltype -v", true);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("#Trellisor# Warning: -tooltype option without -post"), std::string::npos)
      << r.out;
}

TEST(Startup, FailuresExitOne) {
  Outcome none = run("-nographics", true);
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.out.find("nothing to do without windows"), std::string::npos) << none.out;
  EXPECT_NE(none.out.find("usage: trellisor"), std::string::npos);

  Outcome nodisplay = run("", true);
  EXPECT_EQ(nodisplay.code, 1);
  EXPECT_NE(nodisplay.out.find("no display"), std::string::npos) << nodisplay.out;

  std::string many;
  for (int i = 0; i < 48; ++i) many += " -fg";
  Outcome tooMany = run(many, true);
  EXPECT_EQ(tooMany.code, 1);
  EXPECT_NE(tooMany.out.find("Too many command line options. Please use less than 48 options."),
            std::string::npos);
}

TEST(Startup, ViewerModeRefusesChangingCommands) {
  Outcome r = run("-nographics -viewer -checkandfixdiagrams s.krv");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Error: Issued command not allowed in viewermode.\n");
}

// Every batch command that would change the system or its files, with a real system that stays
// as it was; listing the files only reads and still runs.
TEST(Startup, ViewerModeRefusesEveryChangingBatchCommand) {
  const std::string dir = KRV_BINARY_DIR "/viewer-batch";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", dir,
                        std::filesystem::copy_options::recursive);
  const std::string system = dir + "/demo.krv";
  std::ifstream original(system);
  const std::string before((std::istreambuf_iterator<char>(original)), {});
  for (const char* command :
       {"-resave", "-analyse", "-make", "-u", "-rstate", "-idsector", "-checkandfixdiagrams"}) {
    Outcome r = run(std::string("-nographics -viewer ") + command + " " + system);
    EXPECT_EQ(r.code, 1) << command;
    EXPECT_EQ(r.out, "Error: Issued command not allowed in viewermode.\n") << command;
  }
  std::ifstream after(system);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), before);
  Outcome files = run("-nographics -viewer -files " + system);
  EXPECT_EQ(files.code, 0);
  EXPECT_NE(files.out.find(dir + "/demo.ssy\n"), std::string::npos) << files.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
