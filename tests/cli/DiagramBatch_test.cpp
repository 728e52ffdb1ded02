// The batch commands that read the diagrams of a system, through the real trellisor and diagram
// files made with krvstore: -checkdiagrams, -checkandfixdiagrams and -extract.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

// Runs command through the shell and returns everything it writes to standard output until end of
// file. The exit status is not returned, and a failed popen gives an empty string.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Runs krvstore with args (as the shell reads them) and input on its standard input.
std::string krvstore(const std::string& args, const std::string& input = "") {
  // The input goes through a scratch file on standard input. Standard error is folded into the
  // returned text.
  ScratchDir tmp;
  writeText(tmp.file("in"), input);
  return shell(program("krvstore") + " " + args + " < " + tmp.file("in") + " 2>&1");
}

// A page "P" whose frame (id 1) holds one text symbol per id, each saying which symbol it is.
std::string pageTree(const std::vector<long>& ids) {
  // Symbol texts come from the position i, not the id. Two pages built from the same number of ids
  // therefore differ only in their ids.
  std::string t = "attr 13 text=\"P\"\nnode 31 id=1 extra=0,0 {\n";
  for (size_t i = 0; i < ids.size(); ++i)
    t += "  node 57 id=" + std::to_string(ids[i]) + " extra=0,0 {\n    attr 12 text=\"symbol " +
         std::to_string(i) + "\"\n  }\n";
  return t + "}\n";
}

// A process diagram at path with one page P holding symbols of the given ids.
void makeProcess(const std::string& path, const std::vector<long>& ids) {
  // The old file is removed first, so each call starts from a fresh diagram.
  fs::remove(path);
  krvstore("create " + quoteString(path) + " P 5 21 --ascii");
  // This tree names the single page P for the diagram; the page's own contents follow in the next
  // call.
  krvstore("put-tree " + quoteString(path) + " 9 '!%()PageOrder'",
           "attr 1 int=21\nnode 33 id=1 extra=0,0 {\n  attr 8 int=1\n  attr 12 text=\"P\"\n"
           "  attr 29 int=1\n  attr 50 int=0\n  attr 51 int=0\n}\n");
  krvstore("put-tree " + quoteString(path) + " 9 P", pageTree(ids));
}

// A system whose only diagram entry points at p.spr next to it.
const char kSystem[] = "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 5 P p.spr 0 0 P \"\"\n";

TEST(CheckDiagrams, DuplicateAndOutOfRangeIdsAreFoundAndFixed) {
  struct Case {
    std::vector<long> ids;
    std::vector<long> fixedIds;       // empty: the page is OK
    std::vector<std::string> report;  // problem lines as the fix reports them
  };
  // The first use of an id is kept. Each later duplicate, and each id of 0 or below, gets the next
  // id above the largest valid one. For {10, 0, -3} that gives 11, then 12. For {10, 1}, the 1
  // clashes with the frame's own id 1 and becomes 11. 4294967295 is reported as -1, and after 7
  // the new ids are 8 and 9.
  const Case cases[] = {
      {{10, 11, 12}, {}, {}},
      {{10, 11, 10}, {10, 11, 12}, {"page P: object id 10 is used more than once (now 12)"}},
      {{10, 1}, {10, 11}, {"page P: object id 1 is used more than once (now 11)"}},
      {{10, 0, -3},
       {10, 11, 12},
       {"page P: object id 0 is out of range (now 11)",
        "page P: object id -3 is out of range (now 12)"}},
      {{4294967295, 7, 7},
       {8, 7, 9},
       {"page P: object id -1 is out of range (now 8)",
        "page P: object id 7 is used more than once (now 9)"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeText(dir.file("s.krv"), kSystem);
    makeProcess(dir.file("p.spr"), c.ids);
    const std::string file = dir.file("p.spr");
    std::string original = readText(file);

    ProgramRun check = runTrellisor(dir.path, "-checkdiagrams s.krv");
    std::string expected = "checking all SDL diagrams\n" + file;
    std::string fixed = expected;
    if (c.report.empty()) {
      expected += " is OK\n";
      fixed = expected;
    } else {
      expected += " has problem with IDs\n";
      fixed += " has problem with IDs and has been fixed\n";
      for (const std::string& line : c.report) {
        // A plain check lists the same problems as the fix, but without the " (now N)" suffix.
        expected += "  " + line.substr(0, line.find(" (now")) + "\n";
        fixed += "  " + line + "\n";
      }
    }
    EXPECT_EQ(check.out, expected);
    // The check exits 1 when it finds problems and leaves the file untouched.
    EXPECT_EQ(check.exitCode, c.report.empty() ? 0 : 1) << check.err;
    EXPECT_EQ(readText(file), original) << "a check alone changes nothing";

    ProgramRun fix = runTrellisor(dir.path, "-checkandfixdiagrams s.krv");
    EXPECT_EQ(fix.out, fixed);
    // A fix exits 0 even when it had to change ids.
    EXPECT_EQ(fix.exitCode, 0) << fix.err;
    if (c.fixedIds.empty()) {
      EXPECT_EQ(readText(file), original) << "an OK diagram is not written";
      continue;
    }
    // The fixed page is the page with the new ids and everything else as it was.
    makeProcess(dir.file("expected.spr"), c.fixedIds);
    // krvstore's dump of the fixed page must match a page built directly with the new ids.
    EXPECT_EQ(krvstore("tree " + file + " 9 P"),
              krvstore("tree " + dir.file("expected.spr") + " 9 P"));
    // Checking again after the fix finds nothing.
    ProgramRun again = runTrellisor(dir.path, "-checkdiagrams s.krv");
    EXPECT_EQ(again.exitCode, 0) << again.out;
  }
}

TEST(CheckDiagrams, TheDemoIsOkAndAnUnreadableDiagramIsAnError) {
  ScratchDir dir;
  for (const auto& e : fs::directory_iterator(KRV_SOURCE_DIR "/examples/demo"))
    fs::copy(e.path(), dir.path);
  // A fix on the unchanged demo must find every SDL diagram OK and rewrite none of them.
  ProgramRun r = runTrellisor(dir.path, "-checkandfixdiagrams demo.krv");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* f : {"demo.ssy", "ctrl.sbk", "io.sbk", "controller.spr", "compute.spd",
                        "reader.spr", "util.sun", "worker.spt"}) {
    EXPECT_NE(r.out.find(dir.file(f) + " is OK\n"), std::string::npos) << f << r.out;
    EXPECT_EQ(readText(dir.file(f)), readText(std::string(KRV_SOURCE_DIR "/examples/demo/") + f));
  }
  EXPECT_EQ(r.out.find("startup.msc"), std::string::npos) << "only SDL diagrams are checked";

  // Replacing one diagram with plain text makes the check exit 1 and name that file on standard
  // error. The check still goes on to the other diagrams.
  writeText(dir.file("ctrl.sbk"), "not a diagram file");
  ProgramRun bad = runTrellisor(dir.path, "-checkdiagrams demo.krv");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find(dir.file("ctrl.sbk") + ": "), std::string::npos) << bad.err;
  EXPECT_NE(bad.out.find(dir.file("io.sbk") + " is OK\n"), std::string::npos) << "goes on";
}

TEST(Extract, CommentsAndKeywordLinesOfTheDemo) {
  const std::string demo = KRV_SOURCE_DIR "/examples/demo";
  struct Case {
    const char* options;
    std::vector<std::string> lines;  // FILE:PLACE: text, FILE relative to the demo
  };
  // No option gives the same lines as -comment. Keyword matching ignores case, since "integer"
  // finds Integer. Several -keyword options combine, and -comment with -keyword gives the lines of
  // both.
  const Case cases[] = {
      {"",
       {"demo.ssy:Structure: Ctrl drives the work, IO talks to the outside",
        "controller.spr:Running: waits for Sample, answers with Result",
        "demo.h:1: /* Data shared by the Demo system and its environment. */"}},
      {"-comment",
       {"demo.ssy:Structure: Ctrl drives the work, IO talks to the outside",
        "controller.spr:Running: waits for Sample, answers with Result",
        "demo.h:1: /* Data shared by the Demo system and its environment. */"}},
      {"-keyword integer",
       {"demo.ssy:Signals: signal Start, Stop, Sample(Integer), Result(Integer);",
        "controller.spr:Start: dcl total Integer := 0;",
        "compute.spd:Body: fpar in value Integer; returns Integer;",
        "reader.spr:Main: dcl count Integer;", "worker.spt:Main: dcl job Integer;"}},
      {"-keyword Sample -keyword LEVEL_LOW",
       {"demo.ssy:Signals: signal Start, Stop, Sample(Integer), Result(Integer);",
        "controller.spr:Running: waits for Sample, answers with Result",
        "notes.txt:4: Controller process receives Sample signals from the Reader in block IO "
        "and answers each one",
        "notes.txt:8: system must answer the first Sample within one cycle (see the MSC "
        "Startup).",
        "demo.h:5: typedef enum { LEVEL_LOW, LEVEL_HIGH } Level;", "demo.h:10: } Sample;"}},
      {"-comment -keyword Compute",
       {"demo.ssy:Structure: Ctrl drives the work, IO talks to the outside",
        "ctrl.sbk:Interaction: Compute",
        "controller.spr:Running: waits for Sample, answers with Result",
        "notes.txt:5: with a Result computed by the procedure Compute.",
        "demo.h:1: /* Data shared by the Demo system and its environment. */"}},
  };
  for (const Case& c : cases) {
    ScratchDir work;
    // The run happens in an unrelated directory. The output paths carry the demo path exactly as
    // it was given.
    ProgramRun r =
        runTrellisor(work.path, std::string("-extract ") + c.options + " " + demo + "/demo.krv");
    EXPECT_EQ(r.exitCode, 0) << c.options << r.err;
    std::string expected;
    for (const std::string& line : c.lines) expected += demo + "/" + line + "\n";
    EXPECT_EQ(r.out, expected) << c.options;
  }
}

}  // namespace
}  // namespace krv::test
