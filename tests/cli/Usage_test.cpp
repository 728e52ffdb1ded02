// What the four programs say about their command lines: help on request, the option a user
// got wrong named, toolkit options left to the toolkit, and how the batch commands that work on
// a system say that they have none.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

std::string bin() {
  const char* b = std::getenv("KRV_BIN");
  return b ? b : KRV_BINARY_DIR "/bin";
}

// Runs a program of the build with args (given to the shell as they stand), no display and no
// broker to find.
Outcome run(const std::string& program, const std::string& args) {
  // CTest runs the cases of this file side by side: each run gets a file of its own.
  static int runs = 0;
  std::string errFile = std::string(KRV_BINARY_DIR) + "/usage-test-" + program + "-" +
                        std::to_string(::getpid()) + "-" + std::to_string(++runs) + ".err";
  std::string cmd = "cd " KRV_SOURCE_DIR " && env -u DISPLAY -u POSTPID krvtmp=/nonexistent " +
                    bin() + "/" + program + " " + args + " </dev/null 2>" + errFile;
  Outcome r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), {});
  std::remove(errFile.c_str());
  return r;
}

TEST(Usage, HelpOnEveryProgramAndEverySpelling) {
  for (const char* program : {"trellisor", "virodezadu", "krvmsg", "krvstore"}) {
    for (const char* help : {"-h", "-help", "--help"}) {
      Outcome r = run(program, help);
      EXPECT_EQ(r.code, 0) << program << " " << help << r.err;
      EXPECT_TRUE(r.out.starts_with("usage: ")) << program << " " << help << r.out;
      EXPECT_EQ(r.err, "") << program << " " << help;  // nothing tried to connect or open
    }
  }
  // The usage comes from the parser's own table: every option it knows is in it.
  Outcome r = run("trellisor", "--help");
  for (const char* option : {"-viewer",     "-analyse", "-checkandfixdiagrams",
                             "-resave",     "-pack",    "-idsector",
                             "-files",      "-select",  "-options",
                             "-changecase", "-diff",    "-grdiff",
                             "-krvdiff",    "-extract", "-vork",
                             "-nographics", "-post",    "-postpid",
                             "-tooltype",   "-display", "-export",
                             "-links"})
    EXPECT_NE(r.out.find(" " + std::string(option)), std::string::npos) << option;
}

TEST(Usage, AnUnknownOptionNamesItself) {
  struct Case {
    const char* program;
    const char* args;
    int code;
  };
  for (Case c : {Case{"virodezadu", "-bogus", 2}, Case{"krvmsg", "-bogus", 3},
                 Case{"krvmsg", "bogus", 3}, Case{"krvstore", "-bogus", 1},
                 Case{"trellisor", "-nographics -bogus -files examples/demo/demo.krv", 0}}) {
    Outcome r = run(c.program, c.args);
    EXPECT_EQ(r.code, c.code) << c.program << " " << c.args << r.err;
    EXPECT_NE(r.err.find("bogus"), std::string::npos) << c.program << " " << c.args << r.err;
    EXPECT_EQ(r.err.find("Could not connect"), std::string::npos) << c.program << c.args << r.err;
  }
}

// Without a display the toolkit's options are passed over with their values, and a run
// without windows says nothing about graphics.
TEST(Usage, ToolkitOptionsAreNotSystemFiles) {
  Outcome plain = run("trellisor", "-nographics -files examples/demo/demo.krv");
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  for (const char* options : {"-display :58", "-geometry 800x600+10+10", "-xrm '*background: grey'",
                              "-iconic", "-fg", "-name krv -title Demo", "-bg white -fn fixed"}) {
    Outcome r =
        run("trellisor", std::string("-nographics ") + options + " -files examples/demo/demo.krv");
    EXPECT_EQ(r.code, 0) << options << r.err;
    EXPECT_EQ(r.out, plain.out) << options;
    EXPECT_EQ(r.err, "") << options;
  }
}

// Every batch command that opens a system as the current one names itself when no system file
// is given, and passes on the reason when the one given cannot be opened.
TEST(Usage, BatchCommandsSayWhyTheyHaveNoSystem) {
  const struct {
    const char* option;
    const char* args;  // before the system file
  } commands[] = {
      {"-resave", "-resave"}, {"-mv", "-mv a.txt b.txt"},
      {"-update", "-update"}, {"-export", "-export html out"},
      {"-print", "-print"},   {"-links", "-links"},
      {"-pack", "-pack"},     {"-idsector", "-idsector"},
      {"-rstate", "-rstate"},
  };
  for (const auto& c : commands) {
    Outcome none = run("trellisor", std::string("-nographics ") + c.args);
    EXPECT_EQ(none.code, 1) << c.args;
    EXPECT_EQ(none.out, "") << c.args;
    EXPECT_NE(none.err.find(std::string(c.option) + ": no system file given\n"), std::string::npos)
        << c.args << none.err;

    Outcome absent = run("trellisor", std::string("-nographics ") + c.args + " absent/demo.krv");
    EXPECT_EQ(absent.code, 1) << c.args;
    EXPECT_NE(absent.err.find("absent/demo.krv"), std::string::npos) << c.args << absent.err;
    EXPECT_EQ(absent.err.find("no system file given"), std::string::npos) << c.args << absent.err;
  }
}

}  // namespace
