// The reader subcommands of krvstore end to end, on diagram files built from the fixtures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ReaderFixture.h"
#include "support/Programs.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

class ReaderCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool_ = program("krvstore");
    fs::create_directories(dir_ / "work");
  }

  // Builds fixture into the work folder under its own name, less ".diagram" plus suffix.
  std::string build(const std::string& fixture, const std::string& file) {
    std::string path = (dir_ / "work" / file).string();
    buildFixture(fixture, path);
    return path;
  }

  // Runs krvstore in the work folder with args, each quoted for the shell.
  Result run(const std::vector<std::string>& args) {
    std::string cmd = "cd '" + (dir_ / "work").string() + "' && '" + tool_.string() + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " > ../stdout 2> ../stderr";
    int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), readText((dir_ / "stdout").string()),
            readText((dir_ / "stderr").string())};
  }

  ScratchDir scratch_;
  fs::path tool_, dir_{scratch_.path};
};

TEST_F(ReaderCommandsTest, PagesOfOldAndNewLayouts) {
  struct Case {
    const char* fixture;
    const char* expected;
  } cases[] = {
      // Flags nonzero whatever their width; the number as stored.
      {"block21.diagram", "Interaction\t1\t1\t0\t0\nTypes\t2\t0\t1\t3\n"},
      // Block type kinds 1 and 2 of the old layout are 10 and 11; old pages have no number.
      {"blocktype5.diagram", "Interaction\t10\t0\t0\t0\nBody\t11\t0\t0\t0\n"},
      // Numbered 1, 2 up to the page with a number; no page from the node without a kind; a page
      // nested in a listed page is listed after it.
      {"process10.diagram",
       "Start\t2\t0\t0\t1\nLoop\t2\t0\t0\t2\nNumbered\t2\t0\t0\t7\nLast\t3\t0\t0\t0\n"
       "Nested\t4\t0\t0\t0\n"},
  };
  for (const Case& c : cases) {
    build(c.fixture, "d.sbk");
    Result r = run({"pages", "d.sbk"});
    EXPECT_EQ(r.exitCode, 0) << c.fixture << r.err;
    EXPECT_EQ(r.out, c.expected) << c.fixture;
  }
}

TEST_F(ReaderCommandsTest, ReferenceSymbolsOfEveryKind) {
  build("block21.diagram", "ctrl.sbk");
  Result r = run({"refs", "ctrl.sbk"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "2\tB1\t10\t1\t0\t1\tBT\t(2)\t0\n"
            "5\tP1\t11\t1\t1\t1\tPT\t(1,3)\t0\n"
            "6\tProc1\t12\t0\t0\t1\t\t\t1\n"
            "4\tS1\t13\t1\t0\t1\tST\t\t0\n"
            "3\tSub1\t14\t0\t0\t1\t\t\t0\n"
            "3\tSub2\t20\t0\t0\t0\t\t\t0\n"
            "12\tSysT\t21\t0\t0\t0\t\t\t0\n"
            "13\tBT\t22\t0\t0\t0\t\t\t2\n"
            "14\tST\t23\t0\t0\t0\t\t\t3\n"
            "15\tPT\t24\t0\t0\t0\t\t\t1\n"
            "19\t\"+\"\t25\t0\t0\t0\t\t\t0\n"
            "51\tCls\t26\t0\t0\t0\t\t\t0\n"
            "2\tB2\t28\t0\t1\t0\t\t\t0\n");
}

TEST_F(ReaderCommandsTest, ReferenceMessages) {
  struct Case {
    const char* fixture;
    std::vector<std::string> options;
    int exitCode;
    const char* expected;
  } cases[] = {
      // The interaction page of an old block type has kind 10.
      {"blocktype5.diagram",
       {},
       0,
       "2\tInner\t5\t0\t0\t1\t\t\t0\n5\tWorker\t6\t1\t0\t0\tWT\t\t0\n"},
      // A keyword as name: reported, the other references kept.
      {"process10.diagram",
       {},
       0,
       "6\tHelper\t30\t0\t0\t0\t\t\t0\n6\tOther\t32\t0\t0\t0\t\t\t3\n"
       "message\t2394\td.sbk\\nCould not extract all reference symbols\\nOne or more reference "
       "symbols contain syntax errors (watch out for SDL92\\nkeywords as names).\n"},
      {"system13.diagram",
       {},
       0,
       "2\tB1\t40\t0\t0\t0\t\t\t0\n5\tB1\t41\t0\t0\t0\t\t\t0\n2\tb1\t42\t0\t0\t0\t\t\t0\n"
       "message\t2395\td.sbk\\nReference symbols within diagram non-unique:\\nSDL requires that "
       "every reference symbol in a diagram is uniquely defined\\nby the combination of name and "
       "entity class.\\n\\n\n"},
      {"system13.diagram",
       {"--case-sensitive"},
       0,
       "2\tB1\t40\t0\t0\t0\t\t\t0\n5\tB1\t41\t0\t0\t0\t\t\t0\n2\tb1\t42\t0\t0\t0\t\t\t0\n"},
      // The references of the pages read before are not listed.
      {"missingpage13.diagram",
       {},
       1,
       "message\t2393\td.sbk\\nCould not read reference symbol information from page:\\nPage "
       "Away does not exist.\\n\\n\n"},
  };
  for (const Case& c : cases) {
    build(c.fixture, "d.sbk");
    std::vector<std::string> args{"refs", "d.sbk"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.fixture << r.err;
    EXPECT_EQ(r.out, c.expected) << c.fixture;
  }
}

TEST_F(ReaderCommandsTest, HeadingStoredOrComposed) {
  struct Case {
    const char* fixture;
    const char* expected;
  } cases[] = {
      {"block21.diagram", "block <<system Sys>> Ctrl\n"},
      {"blocktype5.diagram", "virtual <<system Sys>>block type BT5\n"},
      {"process10.diagram", ""},  // neither heading nor qualifier
  };
  for (const Case& c : cases) {
    build(c.fixture, "d.sbk");
    Result r = run({"heading", "d.sbk"});
    EXPECT_EQ(r.exitCode, 0) << c.fixture << r.err;
    EXPECT_EQ(r.out, c.expected) << c.fixture;
  }
}

TEST_F(ReaderCommandsTest, Endpoints) {
  build("block21.diagram", "ctrl.sbk");
  Result r = run({"endpoints", "ctrl.sbk"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "(SDL, ctrl.sbk, \"2 10\") \"Block B1\" 501\n"
            "(SDL, ctrl.sbk, \"40 11\") \"Process\tP1\" 502\n"
            "(MSC, ctrl.sbk) \"Trace\" -7\n");
  build("system13.diagram", "sys.ssy");
  r = run({"endpoints", "sys.ssy"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(ReaderCommandsTest, ScanRecordsOnlyDiagramFiles) {
  build("block21.diagram", "ctrl.sbk");
  build("process10.diagram", "proc.spr");
  fs::create_directories(dir_ / "work" / "more");
  build("blocktype5.diagram", "more/bt5.sbt");
  writeText(dir_ / "work" / "notes.txt", "KRV2 is not enough to be a diagram\n");
  writeText(dir_ / "work" / "empty.sbk", "");
  ASSERT_EQ(::mkfifo((dir_ / "work" / "pipe").c_str(), 0600), 0);
  Result r = run({"scan", ".", "more"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "./ctrl.sbk\tCtrl\t2\t21\tbinary\tblock <<system Sys>> Ctrl\n"
            "./proc.spr\tProc\t5\t10\tascii\t\n"
            "more/bt5.sbt\tBT5\t13\t5\tbinary\tvirtual <<system Sys>>block type BT5\n");

  r = run({"scan", ".", "absent"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "krvstore: absent: No such file or directory\n");
}

}  // namespace
}  // namespace krv::test
