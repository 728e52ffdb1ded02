// Save As and Save for Viewing into other directories, with the example system and its group
// file: the original's files stay byte for byte as they were, and every copy lists, opens and
// saves again on its own.
#include <gtest/gtest.h>

#include <map>

#include "project/CurrentSystem.h"
#include "project/ProjectTestUtil.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().string()] = test::readText(entry.path());
  return files;
}

// The files that differ between two pictures of a directory, by name.
std::string changedFiles(const std::map<std::string, std::string>& before,
                         const std::map<std::string, std::string>& after) {
  std::string changed;
  for (const auto& [name, text] : after) {
    auto it = before.find(name);
    if (it == before.end() || it->second != text) changed += name + " ";
  }
  if (before.size() != after.size()) changed += "(files added or removed)";
  return changed;
}

TEST(SaveElsewhere, CopiesStandOnTheirOwnAndTheOriginalIsUntouched) {
  test::ScratchDir dir;
  const std::string demo = dir.path + "/demo";
  fs::copy(KRV_SOURCE_DIR "/examples/demo", demo, fs::copy_options::recursive);
  const auto before = filesIn(demo);

  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  std::string err;
  ASSERT_TRUE(current.openSystem(demo + "/demo.krv", true, &err)) << err;
  test::ScriptedUserInterface ui;
  ui.byId[QuestionId::kCreateDirectories] = 0;
  ui.byId[QuestionId::kSaveForViewing] = 0;
  ASSERT_EQ(current.saveForViewing(dir.path + "/view", ui, &err), SaveResult::kSaved) << err;
  ASSERT_EQ(current.saveSystemAs(dir.path + "/other/x.krv", ui, &err), SaveResult::kSaved) << err;
  EXPECT_EQ(changedFiles(before, filesIn(demo)), "");
  ASSERT_TRUE(fs::exists(dir.path + "/other/documents.krg"));
  // A copy for viewing is handed out: it must name its documents beside itself, wherever the
  // directory is moved to.
  EXPECT_NE(test::readText(dir.path + "/view/documents.krg").find(" Notes notes.txt "),
            std::string::npos)
      << test::readText(dir.path + "/view/documents.krg");
  fs::rename(dir.path + "/view", dir.path + "/handed");

  for (const std::string& system :
       {demo + "/demo.krv", dir.path + "/other/x.krv", dir.path + "/handed/demo.krv"}) {
    test::ProgramRun listed = test::runTrellisor(dir.path, "-files " + system);
    EXPECT_EQ(listed.exitCode, 0) << system << listed.err;
    std::istringstream lines(listed.out);
    int documents = 0;
    for (std::string file; std::getline(lines, file); ++documents)
      EXPECT_TRUE(fs::exists(file)) << system << " lists " << file;
    EXPECT_GE(documents, 10) << system << listed.out;

    CurrentSystem reopened;
    KWStringOutputStream reopenLog;
    reopened.setLog(&reopenLog);
    ASSERT_TRUE(reopened.openSystem(system, false, &err)) << system << err;
    EXPECT_EQ(reopenLog.str().find("Could not access"), std::string::npos)
        << system << reopenLog.str();
    if (system.find("/handed/") != std::string::npos) continue;  // read-only by design
    test::ProgramRun resaved = test::runTrellisor(dir.path, "-resave " + system);
    EXPECT_EQ(resaved.exitCode, 0) << system << resaved.err;
  }
}

// Saving a system twice without a change leaves every byte of every file as the first save
// left it, so a system kept under version control shows no difference.
TEST(SaveElsewhere, SecondResaveChangesNoFile) {
  test::ScratchDir dir;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  ASSERT_EQ(test::runTrellisor(dir.path, "-resave demo.krv").exitCode, 0);
  const auto once = filesIn(dir.path);
  const auto groupTime = fs::last_write_time(dir.path + "/documents.krg");
  ASSERT_EQ(test::runTrellisor(dir.path, "-resave demo.krv").exitCode, 0);
  EXPECT_EQ(changedFiles(once, filesIn(dir.path)), "");
  EXPECT_EQ(fs::last_write_time(dir.path + "/documents.krg"), groupTime);
}

}  // namespace
}  // namespace krv
