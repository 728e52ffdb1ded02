// Updating a system from its group files: a group is read again only when its file changed, a
// file that cannot be read leaves the tree as it was, and a group an editor holds a document of
// is left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "project/EditorBuffers.h"
#include "project/GroupUpdate.h"
#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

void touchLater(const std::string& path) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
}

TEST(GroupUpdate, BatchCommandReadsOnlyChangedGroupFilesAndSavesTheirTimeStamps) {
  test::ScratchDir dir;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  const std::string group = dir.file("documents.krg");

  // The copy has a new modification time: the group is read again and the stamp saved.
  test::ProgramRun first = test::runTrellisor(dir.path, "-update demo.krv");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("Updating from " + group + "\n"), std::string::npos) << first.out;
  test::ProgramRun again = test::runTrellisor(dir.path, "-update demo.krv");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("No need to update from " + group + "\n"), std::string::npos)
      << again.out;

  // Another hand adds a document to the group file.
  test::writeText(dir.file("todo.txt"), "to do\n");
  test::writeText(group, test::readText(group) + "1 33 Todo todo.txt 0 0 \"\" \"\"\n");
  touchLater(group);
  test::ProgramRun changed = test::runTrellisor(dir.path, "-update demo.krv");
  EXPECT_EQ(changed.exitCode, 0) << changed.err;
  EXPECT_NE(changed.out.find("Updating from " + group + "\n"), std::string::npos);
  test::ProgramRun files = test::runTrellisor(dir.path, "-files demo.krv");
  EXPECT_NE(files.out.find(dir.file("todo.txt") + "\n"), std::string::npos) << files.out;
  EXPECT_NE(files.out.find(dir.file("notes.txt") + "\n"), std::string::npos) << files.out;

  // A group file that is gone fails the command and the system file stays as it was.
  const std::string system = test::readText(dir.file("demo.krv"));
  fs::rename(group, group + ".away");
  test::ProgramRun gone = test::runTrellisor(dir.path, "-update demo.krv");
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find("could not be read"), std::string::npos) << gone.err;
  EXPECT_EQ(test::readText(dir.file("demo.krv")), system);
}

struct Opened {
  test::ScratchDir dir;
  CurrentSystem current;
  KWStringOutputStream log;
  Opened() {
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    current.setLog(&log);
    std::string err;
    EXPECT_TRUE(current.openSystem(dir.path + "/demo.krv", false, &err)) << err;
  }
  OFileNode* find(const std::string& name) {
    OFileNode* found = nullptr;
    current.system().walk([&](KRVNode& n) {
      if (n.isFileNode() && n.name() == name) found = &static_cast<OFileNode&>(n);
      return !found;
    });
    return found;
  }
};

TEST(GroupUpdate, UnreadableFileKeepsTheTreeAndAModifiedSystemIsRefused) {
  Opened o;
  ASSERT_TRUE(o.find("Notes"));
  test::writeText(o.dir.file("documents.krg"), "not a system file\n");
  KWStringOutputStream log;
  std::string refusal;
  GroupUpdateCount count = updateGroups(o.current, nullptr, true, log, &refusal);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(count.failed, 1);
  EXPECT_TRUE(o.find("Notes")) << "the documents of the group were dropped";
  EXPECT_FALSE(o.current.isModified());

  o.current.setModified(true);
  count = updateGroups(o.current, nullptr, true, log, &refusal);
  EXPECT_EQ(refusal, "Cannot update, system modified");
  EXPECT_EQ(count.updated + count.failed + count.unchanged, 0);
}

TEST(GroupUpdate, AGroupWithADocumentInAnEditorIsLeftAlone) {
  Opened o;
  EditorBuffers buffers(o.current);
  buffers.loaded(7, 41, o.dir.file("notes.txt"), 33, "Notes");
  OFileNode* notes = o.find("Notes");
  ASSERT_TRUE(notes);
  ASSERT_EQ(buffers.bufferOf(*notes), 41);
  KWStringOutputStream log;
  std::string refusal;
  GroupUpdateCount count = updateGroups(o.current, &buffers, true, log, &refusal);
  EXPECT_EQ(count.skipped, 1);
  EXPECT_EQ(count.updated, 0);
  EXPECT_EQ(o.find("Notes"), notes) << "the node the editor holds was replaced";
  EXPECT_NE(log.str().find("Notes is loaded in an editor"), std::string::npos) << log.str();

  buffers.unloaded(41);
  count = updateGroups(o.current, &buffers, true, log, &refusal);
  EXPECT_EQ(count.updated, 1);
  EXPECT_TRUE(o.current.isModified()) << "the new time stamp is not saved";
  EXPECT_TRUE(o.find("Notes"));
}

}  // namespace
}  // namespace krv
