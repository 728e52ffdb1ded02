// Compare and merge as a user and git see them: the real trellisor program on copies of the
// example system, its output, its exit codes, and a git merge through the merge driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

// Copies the whole example system, with its subdirectories, to a new path.
void copyDemo(const std::string& to) {
  fs::copy(KRV_SOURCE_DIR "/examples/demo", to, fs::copy_options::recursive);
}

// Replaces only the first match. The ASSERT leaves this helper alone, so the calling test goes on
// and shows the later failures as well.
void edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = readText(path);
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << path << ": " << from;
  text.replace(at, from.size(), to);
  writeText(path, text);
}

class CompareMergeTest : public ::testing::Test {
 protected:
  // a and b start as identical copies, so any difference a test sees comes from its own edits.
  void SetUp() override {
    copyDemo(dir.file("a"));
    copyDemo(dir.file("b"));
  }
  ProgramRun diff(const std::string& options = "") {
    // Options go between the command and the two files, and the paths are relative to the scratch
    // directory.
    return runTrellisor(dir.path, "-diff " + options + " a/demo.krv b/demo.krv");
  }
  ScratchDir dir;
};

TEST_F(CompareMergeTest, EqualSystemsExitZeroWithoutOutput) {
  // Every compare command exits 0 and prints nothing when the two systems are equal.
  for (const char* command : {"-diff", "-diff -b", "-diff -n", "-krvdiff"}) {
    ProgramRun r = runTrellisor(dir.path, std::string(command) + " a/demo.krv b/demo.krv");
    EXPECT_EQ(r.exitCode, 0) << command << r.err;
    EXPECT_EQ(r.out, "") << command;
  }
}

TEST_F(CompareMergeTest, ChangesInTheSystemItsGroupAndLinkFilesAreListed) {
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"demo.krv", "1 40 Modes modes.ssc 0 0 - \"\"\n", "",
       "removed\t40\tModes\tmodes.ssc\t22 Behaviour\n"},
      {"demo.krv", "NameFirst=True", "NameFirst=False",
       "option\t[INDEXOPTIONS]\tNameFirst\tTrue\tFalse\n"},
      {"documents.krg", "1 33 Notes notes.txt", "1 33 Memo notes.txt",
       "renamed\t33\tNotes\tnotes.txt\tMemo\n"},
      {"demo.sli", "3 1 \"constrains\"\n\"Checked in the MSC Startup\"\n", "",
       "link-removed\t(TEXT, notes.txt) \"Start-up requirement\" 2\t(SDL, demo.ssy, \"symbol "
       "10\") \"Ctrl block\" 1\tconstrains\n"},
  };
  // Each case changes one file of b. It expects exit 1 and one tab-separated line naming the kind
  // of change and its details.
  for (const Case& c : cases) {
    std::string path = dir.file("b/") + c.file;
    std::string before = readText(path);
    edit(path, c.from, c.to);
    ProgramRun r = diff();
    EXPECT_EQ(r.exitCode, 1) << c.file << r.err;
    EXPECT_EQ(r.out, c.expected) << c.file;
    // Restoring the file keeps each case down to its single change.
    writeText(path, before);
  }
}

TEST_F(CompareMergeTest, BriefCountsAndNotMoved) {
  // Reader moves from IO to Ctrl, and Modes goes.
  edit(dir.file("b/demo.krv"),
       "2 2 IO io.sbk 0 0 IO \"\"\n3 5 Reader reader.spr 0 0 Reader "
       "\"'23 Design/1 Demo/2 Ctrl/5 Controller/'\"\n",
       "3 5 Reader reader.spr 0 0 Reader \"'23 Design/1 Demo/2 Ctrl/5 Controller/'\"\n"
       "2 2 IO io.sbk 0 0 IO \"\"\n");
  // After the swap, Reader's line comes before IO's and so hangs under Ctrl instead of IO.
  // Removing Modes adds a removal on top.
  edit(dir.file("b/demo.krv"), "1 40 Modes modes.ssc 0 0 - \"\"\n", "");
  ProgramRun brief = diff("-b");
  EXPECT_EQ(brief.exitCode, 1);
  // -b prints one count per kind of change instead of each change.
  EXPECT_EQ(brief.out, "removed\t1\nmoved\t1\n");
  ProgramRun notMoved = diff("-b -n");
  // -n leaves moves out of the report.
  EXPECT_EQ(notMoved.out, "removed\t1\n");
  ProgramRun full = diff("-n");
  EXPECT_EQ(full.out, "removed\t40\tModes\tmodes.ssc\t22 Behaviour\n");
}

TEST_F(CompareMergeTest, TroubleExitsTwo) {
  writeText(dir.file("plain.txt"), "no system here\n");
  // A missing file and a file that is not a system both exit 2, print nothing on standard output
  // and report on standard error.
  for (const char* files : {"a/demo.krv missing.krv", "plain.txt a/demo.krv"}) {
    ProgramRun r = runTrellisor(dir.path, std::string("-diff ") + files);
    EXPECT_EQ(r.exitCode, 2) << files;
    EXPECT_EQ(r.out, "") << files;
    EXPECT_NE(r.err.find("Operation failed:"), std::string::npos) << r.err;
  }
  ProgramRun merge = runTrellisor(dir.path, "-merge a/demo.krv plain.txt b/demo.krv -o out.krv");
  EXPECT_EQ(merge.exitCode, 2);
  // A merge that fails at reading creates no output file.
  EXPECT_FALSE(fs::exists(dir.file("out.krv")));
}

TEST_F(CompareMergeTest, MergeWritesAResultThatOpens) {
  // Ours adds a text document under Design, theirs changes an option: a clean merge.
  copyDemo(dir.file("base"));
  // The edit inserts a new document line before Util's line. The text file it names is created
  // next to it.
  edit(dir.file("a/demo.krv"), "1 11 Util", "1 33 Plan plan.txt 0 0 \"\" \"\"\n1 11 Util");
  writeText(dir.file("a/plan.txt"), "plan\n");
  edit(dir.file("b/demo.krv"), "NameFirst=True", "NameFirst=False");
  ProgramRun clean =
      runTrellisor(dir.path, "-merge base/demo.krv a/demo.krv b/demo.krv -o a/merged.krv");
  EXPECT_EQ(clean.exitCode, 0) << clean.err;
  // The merge keeps ours' new document, so the only difference from ours is theirs' option change.
  ProgramRun check = runTrellisor(dir.path, "-diff a/demo.krv a/merged.krv");
  EXPECT_EQ(check.out, "option\t[INDEXOPTIONS]\tNameFirst\tTrue\tFalse\n");
  // Running -files from inside a checks that the merged system opens and lists ours' new document.
  ProgramRun files = runTrellisor(dir.file("a"), "-files merged.krv");
  EXPECT_EQ(files.exitCode, 0) << files.err;
  EXPECT_NE(files.out.find("/plan.txt\n"), std::string::npos) << files.out;

  // The same option changed two ways: exit 1, ours kept, and the result still opens with the
  // conflict chapter in its tree.
  edit(dir.file("a/demo.krv"), "NameFirst=True", "NameFirst=Maybe");
  ProgramRun conflict =
      runTrellisor(dir.path, "-merge base/demo.krv a/demo.krv b/demo.krv -o a/merged.krv");
  // When both sides change one option, the merge exits 1 and prints one CONFLICT line on standard
  // error with both values.
  EXPECT_EQ(conflict.exitCode, 1);
  EXPECT_EQ(conflict.err,
            "CONFLICT\toption [INDEXOPTIONS] NameFirst: changed two ways\tours: "
            "NameFirst=Maybe\ttheirs: NameFirst=False\n");
  std::string merged = readText(dir.file("a/merged.krv"));
  EXPECT_NE(merged.find("NameFirst=Maybe\n"), std::string::npos);
  // The result keeps ours' value and adds a "Merge conflicts" entry to the tree.
  EXPECT_NE(merged.find("0 23 \"Merge conflicts\""), std::string::npos);
  ProgramRun opens = runTrellisor(dir.file("a"), "-files merged.krv");
  EXPECT_EQ(opens.exitCode, 0) << opens.err;

  // Without -o the result goes to standard output; -krvdiff -mergeto merges two systems with
  // no base (every document of both, one of each identity).
  ProgramRun toOut = runTrellisor(dir.path, "-merge base/demo.krv base/demo.krv b/demo.krv");
  EXPECT_EQ(toOut.exitCode, 0);
  // When base and ours are the same, the merge result on standard output is theirs, byte for byte.
  EXPECT_EQ(toOut.out, readText(dir.file("b/demo.krv")));
  ProgramRun twoWay =
      runTrellisor(dir.path, "-krvdiff base/demo.krv a/demo.krv -mergeto a/union.krv");
  EXPECT_EQ(twoWay.exitCode, 1);  // NameFirst differs, and there is no base to settle it
  ProgramRun unionDiff = runTrellisor(dir.path, "-diff -b a/demo.krv a/union.krv");
  // The union has four added documents and one option difference compared with ours.
  EXPECT_EQ(unionDiff.out, "added\t4\noption\t1\n") << readText(dir.file("a/union.krv"));
}

// git calls the driver with the base, ours (which takes the result) and theirs.
TEST_F(CompareMergeTest, GitMergeDriverMergesEditsOnNeighbouringLines) {
  std::string repo = dir.file("repo");
  copyDemo(repo);
  // These attributes send all three system file types through the merge driver named krv.
  writeText(repo + "/.gitattributes", "*.krv merge=krv\n*.krg merge=krv\n*.sli merge=krv\n");
  auto git = [&repo](const std::string& args) {
    // Each call gets a fixed identity and default branch, so it does not depend on the user's git
    // setup. Output is thrown away, and the lambda returns std::system's status.
    std::string cmd = "cd " + quoteString(repo) +
                      " && git -c user.name=Trellisor -c user.email=trellisor@localhost "
                      "-c init.defaultBranch=main " +
                      args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(git("init -q"), 0);
  // git fills %O, %A and %B with the base, ours and theirs. -o %A writes the result over ours,
  // which is where git takes it from.
  ASSERT_EQ(git("config merge.krv.driver '" + program("trellisor") +
                " -nographics -merge %O %A %B -o %A'"),
            0);
  // The -c options reach only the first git of the command, so the commit after && gives the
  // identity again.
  ASSERT_EQ(git("add -A && git -c user.name=Trellisor -c user.email=trellisor@localhost "
                "commit -q -m base"),
            0);
  ASSERT_EQ(git("checkout -q -b left"), 0);
  // Left adds a procedure under Ctrl and a link in the link file.
  edit(repo + "/demo.krv", "3 6 Compute compute.spd 0 0 Compute \"\"\n",
       "3 6 Compute compute.spd 0 0 Compute \"\"\n3 6 Scale scale.spd 0 0 Scale \"\"\n");
  edit(repo + "/demo.sli", "[LINKS]\n", "[LINKS]\n3 2 \"refines\"\n\"\"\n");
  ASSERT_EQ(git("commit -q -am left"), 0);
  ASSERT_EQ(git("checkout -q main"), 0);
  // Right, on the neighbouring lines: renames the block IO and collapses Ctrl, and drops a link.
  edit(repo + "/demo.krv", "2 2 IO io.sbk", "2 2 InOut io.sbk");
  edit(repo + "/demo.krv", "2 2 Ctrl ctrl.sbk 0", "2 2 Ctrl ctrl.sbk 2");
  edit(repo + "/demo.sli", "2 1 \"describes\"\n\"\"\n", "");
  ASSERT_EQ(git("commit -q -am right"), 0);
  // Both branches change lines next to each other in the same files. The merge must still succeed
  // without conflicts through the driver.
  ASSERT_EQ(git("merge -q --no-edit left"), 0) << readText(repo + "/demo.krv");

  std::string merged = readText(repo + "/demo.krv");
  // Left's new Scale line after Compute sits next to right's changed Ctrl line and renamed IO
  // line, all in one run.
  EXPECT_NE(merged.find("2 2 Ctrl ctrl.sbk 2 0 Ctrl \"\"\n3 5 Controller controller.spr 0 0 "
                        "Controller \"\"\n3 6 Compute compute.spd 0 0 Compute \"\"\n3 6 Scale "
                        "scale.spd 0 0 Scale \"\"\n2 2 InOut io.sbk"),
            std::string::npos)
      << merged;
  EXPECT_EQ(merged.find("Merge conflicts"), std::string::npos);
  std::string links = readText(repo + "/demo.sli");
  EXPECT_NE(links.find("\"refines\""), std::string::npos) << links;
  EXPECT_EQ(links.find("\"describes\""), std::string::npos) << links;
  // The merged system opens. The renamed block still lists its unchanged file io.sbk.
  ProgramRun files = runTrellisor(repo, "-files demo.krv");
  EXPECT_EQ(files.exitCode, 0) << files.err;
  EXPECT_NE(files.out.find("/scale.spd\n"), std::string::npos) << files.out;
  EXPECT_NE(files.out.find("/io.sbk\n"), std::string::npos) << files.out;
}

}  // namespace
}  // namespace krv::test
