// The window's open in steps: what it opens is what an open at once opens, whatever the slices,
// and cancelling it at any point brings back the system that was open, unsaved changes and all.
#include <gtest/gtest.h>

#include "../../bench/SystemFileGenerator.h"
#include "model/SystemFileWriter.h"
#include "project/CurrentSystem.h"
#include "project/ProjectTestUtil.h"
#include "project/StepwiseOpen.h"
#include "project/TreeRows.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Everything a user can see of the open system: its file, its rows with their status texts,
// its links, its state, and what a save would write.
std::string picture(CurrentSystem& current) {
  std::string out = current.systemFileName() + "\n" + current.modifiedReport();
  current.system().walk([&](KRVNode& node) {
    RowContent row = rowContentFor(node, current.options().view);
    out += std::string(static_cast<size_t>(node.depth()) * 2, ' ') + row.label + row.status +
           (&node == current.system().selectedNode() ? " SELECTED" : "") + "\n";
    return true;
  });
  out += "endpoints " + std::to_string(current.links().endpoints().size()) + ", links " +
         std::to_string(current.links().links().size()) + ", undo " +
         (current.edits().canUndo() ? "yes" : "no") + "\n";
  return out + writeSystemFile(current.system());
}

// A system whose documents disagree with their files in every way the checks report, with a
// link file: the demo, one document renamed in its file, one gone.
std::string troubledDemo(const std::string& dir) {
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir, fs::copy_options::recursive);
  fs::remove(dir + "/notes.txt");
  test::writeDiagram(dir + "/other.ssy", "Other", 1);
  std::string text = test::readText(dir + "/demo.krv");
  size_t tree = text.find("[DIAGRAMS]\n") + 11;
  text.insert(tree, "0 1 Named other.ssy 0 0 Named \"\"\n");
  test::writeText(dir + "/demo.krv", text);
  return dir + "/demo.krv";
}

// Steps until the open is over, each step with no time at all: every step does the least it
// can, so the slices are as small as they come.
int stepToEnd(StepwiseOpen& open) {
  int steps = 1;
  while (!open.step(StepwiseOpen::Clock::now())) ++steps;
  return steps;
}

TEST(OpenInSteps, OpensWhatAnOpenAtOnceOpens) {
  test::ScratchDir dir;
  const std::string path = troubledDemo(dir.path);

  CurrentSystem once;
  KWStringOutputStream onceLog;
  once.setLog(&onceLog);
  std::string err, reports;
  ASSERT_TRUE(once.openSystem(path, true, &err, &reports)) << err;

  CurrentSystem stepped;
  KWStringOutputStream steppedLog, statusLine;
  stepped.setLog(&steppedLog);
  stepped.setStatus(&statusLine);
  test::ScriptedUserInterface ui;
  StepwiseOpen open(stepped, ui);
  ASSERT_TRUE(open.start(path));
  EXPECT_EQ(stepped.systemFileName(), path) << "the name is there from the start";
  EXPECT_GT(stepToEnd(open), 2);
  EXPECT_FALSE(stepped.opening());
  EXPECT_EQ(picture(stepped), picture(once));
  EXPECT_EQ(steppedLog.str(), onceLog.str());
  EXPECT_EQ(stepped.fileHistory(), once.fileHistory());
  EXPECT_TRUE(ui.errors.empty());
  // The status line went through the reading and the checks, and ended as an open at once.
  ASSERT_GE(ui.statuses.size(), 3u);
  EXPECT_EQ(ui.statuses[0], "Opening: 0 of 16 documents");
  EXPECT_NE(std::find(ui.statuses.begin(), ui.statuses.end(), "Checking: 3 of 15 documents"),
            ui.statuses.end())
      << testing::PrintToString(ui.statuses);
  EXPECT_TRUE(statusLine.str().ends_with("+ Open complete\n")) << statusLine.str();
}

// Enough documents, under many roots, that finding those to check takes steps of its own.
TEST(OpenInSteps, ABigSystemChecksItsDocumentsInTheOrderOfAnOpenAtOnce) {
  test::ScratchDir dir;
  const std::string path = dir.path + "/big.krv";
  test::writeText(path, krv::bench::generateSystemFile(3000, 7));

  CurrentSystem once;
  KWStringOutputStream onceLog;
  once.setLog(&onceLog);
  std::string err, reports;
  ASSERT_TRUE(once.openSystem(path, true, &err, &reports)) << err;
  ASSERT_GT(once.system().roots().size(), 10u);

  CurrentSystem stepped;
  KWStringOutputStream steppedLog;
  stepped.setLog(&steppedLog);
  test::ScriptedUserInterface ui;
  StepwiseOpen open(stepped, ui);
  ASSERT_TRUE(open.start(path));
  stepToEnd(open);
  EXPECT_EQ(steppedLog.str(), onceLog.str());
  EXPECT_EQ(picture(stepped), picture(once));
  // The checks' count stands at the read's until every document to check is found.
  std::vector<std::string> checking;
  for (const std::string& s : ui.statuses)
    if (s.starts_with("Checking: ")) checking.push_back(s);
  ASSERT_GE(checking.size(), 3u);
  EXPECT_EQ(checking.front(), "Checking: 0 of 3,000 documents");
  EXPECT_TRUE(checking.back().starts_with("Checking: ")) << checking.back();
  EXPECT_NE(checking.back(), checking.front());
}

TEST(OpenInSteps, CancelBringsBackTheSystemAsItWas) {
  test::ScratchDir dir;
  const std::string demo = troubledDemo(dir.path);
  const std::string big = dir.path + "/big.krv";
  test::writeText(big, krv::bench::generateSystemFile(4000, 5));

  // Each point the user may cancel at: right after the start, while the tree is read, while
  // the documents are checked.
  struct Case {
    const char* when;
    StepwiseOpen::Phase phase;
    int steps;
  };
  const Case cases[] = {
      {"before the first slice", StepwiseOpen::Phase::kReading, 0},
      {"while the tree is read", StepwiseOpen::Phase::kReading, 3},
      {"while the documents are checked", StepwiseOpen::Phase::kChecking, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    CurrentSystem current;
    KWStringOutputStream log;
    current.setLog(&log);
    std::string err;
    ASSERT_TRUE(current.openSystem(demo, true, &err)) << err;
    // Unsaved changes of several kinds: a view option, the selection, the modified state.
    ViewOptions before = current.options().view;
    current.options().view.ShowPages = !before.ShowPages;
    current.viewOptionsChanged(before);
    current.system().setSelectedNode(current.roots()[1].get());
    const std::string was = picture(current);
    const ViewOptions viewWas = current.options().view;
    const KRVNode* firstRoot = current.roots()[0].get();

    test::ScriptedUserInterface ui;
    StepwiseOpen open(current, ui);
    ASSERT_TRUE(open.start(big));
    int steps = 0;
    while (open.phase() != c.phase) ASSERT_FALSE(open.step(StepwiseOpen::Clock::now()));
    for (; steps < c.steps; ++steps) ASSERT_FALSE(open.step(StepwiseOpen::Clock::now()));
    EXPECT_EQ(open.phase(), c.phase);
    EXPECT_NE(picture(current), was);
    open.cancel();
    EXPECT_EQ(open.phase(), StepwiseOpen::Phase::kOver);
    EXPECT_FALSE(current.opening());
    EXPECT_EQ(picture(current), was);
    EXPECT_TRUE(current.options().view == viewWas);
    EXPECT_EQ(current.roots()[0].get(), firstRoot) << "the very nodes come back";
    EXPECT_TRUE(log.str().ends_with("+ Open cancelled\n")) << log.str();
    EXPECT_EQ(ui.statuses.back(), "Open cancelled");
    EXPECT_EQ(current.fileHistory().front(), demo) << "a cancelled open is not remembered";

    // The system that came back is whole: it saves, and the next open goes through.
    EXPECT_TRUE(current.saveSystem(&err)) << err;
    EXPECT_NE(test::readText(demo).find("ShowPages="), std::string::npos);
    StepwiseOpen again(current, ui);
    ASSERT_TRUE(again.start(big));
    stepToEnd(again);
    EXPECT_EQ(current.systemFileName(), big);
    EXPECT_EQ(writeSystemFile(current.system()), [&] {
      CurrentSystem fresh;
      EXPECT_TRUE(fresh.openSystem(big, true, &err)) << err;
      return writeSystemFile(fresh.system());
    }());
  }
}

TEST(OpenInSteps, FileThatCannotBeOpenedLeavesTheSystem) {
  test::ScratchDir dir;
  const std::string demo = troubledDemo(dir.path);
  test::writeText(dir.path + "/notes.krv", "not a system file\n");
  CurrentSystem current;
  std::string err;
  ASSERT_TRUE(current.openSystem(demo, true, &err)) << err;
  const std::string was = picture(current);
  for (const std::string& path : {dir.path + "/gone.krv", dir.path + "/notes.krv"}) {
    test::ScriptedUserInterface ui;
    StepwiseOpen open(current, ui);
    EXPECT_FALSE(open.start(path));
    EXPECT_EQ(open.phase(), StepwiseOpen::Phase::kOver);
    ASSERT_EQ(ui.errors.size(), 1u) << path;
    EXPECT_EQ(ui.errors[0], "Trellisor: Could not read system file\n" + path +
                                "\n\nSee Trellisor Log for details.");
    EXPECT_EQ(picture(current), was) << path;
  }
}

TEST(OpenInSteps, KeysPressedDuringTheOpenAreNotLostWithoutAWord) {
  test::ScratchDir dir;
  const std::string big = dir.path + "/big.krv";
  test::writeText(big, krv::bench::generateSystemFile(4000, 5));
  // A key while the tree is read, and one while the documents are checked.
  const std::pair<StepwiseOpen::Phase, const char*> cases[] = {
      {StepwiseOpen::Phase::kReading, "Opening: "}, {StepwiseOpen::Phase::kChecking, "Checking: "}};
  for (const auto& [phase, progress] : cases) {
    SCOPED_TRACE(progress);
    CurrentSystem current;
    KWStringOutputStream log;
    current.setLog(&log);
    test::ScriptedUserInterface ui;
    StepwiseOpen open(current, ui);
    ASSERT_TRUE(open.start(big));
    while (open.phase() != phase) ASSERT_FALSE(open.step(StepwiseOpen::Clock::now()));
    EXPECT_EQ(ui.statuses.back().find(" - keys"), std::string::npos) << "no key was pressed yet";
    // Several keys: the status line says it from the first on, the log says it once.
    for (int key = 0; key < 3; ++key) open.refuseKey();
    ASSERT_FALSE(open.step(StepwiseOpen::Clock::now()));
    for (const std::string& status : {ui.statuses[ui.statuses.size() - 2], ui.statuses.back()}) {
      EXPECT_TRUE(status.starts_with(progress)) << status;
      EXPECT_TRUE(status.ends_with(
          " documents - keys are not taken until the system is open; Escape cancels"))
          << status;
    }
    const std::string line = "Keys other than Escape are not taken while a system opens.\n";
    EXPECT_EQ(log.str().find(line), log.str().rfind(line)) << log.str();
    EXPECT_NE(log.str().find(line), std::string::npos) << log.str();
    stepToEnd(open);
    EXPECT_TRUE(log.str().ends_with("+ Open complete\n")) << log.str();
    // Once the system is open, keys are the window's again and nothing is said of them.
    const size_t statuses = ui.statuses.size();
    open.refuseKey();
    EXPECT_EQ(ui.statuses.size(), statuses);
  }
}

TEST(OpenInSteps, NumbersAreGroupedInThrees) {
  const std::pair<size_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {45000, "45,000"}, {1234567, "1,234,567"}};
  for (const auto& [number, text] : cases) EXPECT_EQ(groupedNumber(number), text);
}

}  // namespace
}  // namespace krv
