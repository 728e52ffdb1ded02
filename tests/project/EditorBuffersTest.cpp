// The editor buffers against a small system: which node a load connects, what dirty, save,
// rename and reference symbols do to it, and that a replaced system is connected again.
#include <gtest/gtest.h>

#include "ProjectTestUtil.h"
#include "model/NodeOperations.h"
#include "project/CurrentSystem.h"
#include "project/EditorBuffers.h"
#include "project/QuestionDriver.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

class EditorBuffersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::writeDiagram(dir_ + "/sys.ssy", "Sys", 1);
    test::writeDiagram(dir_ + "/other.sbk", "Other", 2);
    // Sys is the top row; Blk has no file and Other has a file, and both sit below Sys.
    test::writeText(dir_ + "/s.krv", std::string("KRV-SYSTEM-6.3\n[DIAGRAMS]\n") +
                                         "0 1 Sys sys.ssy 0 0 Sys \"\"\n"
                                         "1 2 Blk %unconnected% 0 0 Blk \"\"\n"
                                         "1 2 Other other.sbk 0 0 Other \"\"\n" +
                                         test::kPlainSections);
    std::string err;
    ASSERT_TRUE(current_.openSystem(dir_ + "/s.krv", false, &err)) << err;
  }
  OFileNode& node(const std::string& name) {
    OFileNode* found = nullptr;
    current_.system().walk([&](KRVNode& n) {
      if (n.name() == name) found = asFileNode(&n);
      return !found;
    });
    EXPECT_TRUE(found) << name;
    return *found;
  }
  // Gives the node's status text: the bare name, or the name with ": Diagram edited but not saved"
  // when its buffer is modified.
  std::string status(const std::string& name) { return node(name).label(false, true); }

  test::ScratchDir scratch_;
  std::string dir_ = scratch_.path;
  CurrentSystem current_;
  EditorBuffers buffers_{current_};
};

TEST_F(EditorBuffersTest, ALoadConnectsTheNodeOfItsFileOrAnUnconnectedOneOfItsName) {
  // The path with /./sub/.. still finds other.sbk. With an empty or unknown file, the node is
  // found by name, but only if the type matches: Blk is type 2, so type 5 finds nothing. "Nobody"
  // matches no node.
  struct Case {
    std::string file;
    int type;
    std::string name;
    std::string connected;  // empty: none
  } cases[] = {
      {dir_ + "/sys.ssy", 1, "Whatever", "Sys"},
      {dir_ + "/./sub/../other.sbk", 2, "Other", "Other"},
      {"", 2, "Blk", "Blk"},
      {dir_ + "/new.sbk", 2, "Blk", "Blk"},
      {dir_ + "/new.sbk", 5, "Blk", ""},
      {"", 2, "Nobody", ""},
  };
  int buffer = 10;
  for (const Case& c : cases) {
    buffers_.loaded(3, ++buffer, c.file, c.type, c.name);
    std::vector<OFileNode*> nodes = buffers_.nodesOf(buffer);
    std::string got = nodes.empty() ? "" : nodes.front()->name();
    EXPECT_EQ(got, c.connected) << c.file << " " << c.name;
    // Unloading must clear both the buffer's nodes and the node's open document.
    buffers_.unloaded(buffer);
    EXPECT_TRUE(buffers_.nodesOf(buffer).empty());
    if (!c.connected.empty()) {
      EXPECT_EQ(node(c.connected).openDocument(), nullptr);
    }
  }
}

TEST_F(EditorBuffersTest, DirtyAndSaveShowInTheNodeAndTheSystem) {
  buffers_.loaded(3, 7, dir_ + "/other.sbk", 2, "Other");
  EXPECT_EQ(status("Other"), "Other");
  buffers_.setModified(7, true);
  // A modified buffer shows on the node but does not mark the system as modified.
  EXPECT_EQ(status("Other"), "Other: Diagram edited but not saved");
  EXPECT_FALSE(current_.isModified());
  // An empty name means the buffer was saved to the same file.
  buffers_.saved(7, "");
  EXPECT_EQ(status("Other"), "Other");
  EXPECT_FALSE(current_.isModified()) << "the same file: the system file does not change";

  // The file is created before the save is reported, and the test then expects a non-zero time
  // stamp.
  test::writeText(dir_ + "/moved.sbk", "x");
  buffers_.saved(7, dir_ + "/moved.sbk");
  EXPECT_EQ(node("Other").fileName(), dir_ + "/moved.sbk");
  EXPECT_NE(node("Other").timeStamp(), 0u);
  // A new file name changes what the system file holds, so the system becomes modified.
  EXPECT_TRUE(current_.isModified());

  buffers_.renamed(7, "Renamed");
  buffers_.referenceAdded(7, 5, "Proc");
  buffers_.referenceAdded(7, 5, "Proc");
  OFileNode& renamed = node("Renamed");
  std::vector<KRVNode*> procs;
  for (size_t i = 0; i < renamed.childCount(); ++i)
    if (renamed.child(i)->name() == "Proc") procs.push_back(renamed.child(i));
  ASSERT_EQ(procs.size(), 1u) << "a second symbol of the same name adds no second child";
  EXPECT_EQ(procs[0]->type(), 5);
  // The child made for the reference symbol has no file.
  EXPECT_EQ(fileNameForDisplay(*procs[0], true), "%unconnected%");
  buffers_.referenceRemoved(7, 5, "Proc");
  // After the symbol is removed, the node stays but is marked as no longer referenced.
  EXPECT_TRUE(node("Proc").noReferenceInParent());

  // Buffers nobody loaded change nothing.
  buffers_.setModified(99, true);
  buffers_.saved(99, dir_ + "/elsewhere.sbk");
  buffers_.renamed(99, "X");
  EXPECT_EQ(node("Sys").fileName(), dir_ + "/sys.ssy");
}

// Every way of replacing the system connects the buffers again by themselves: the File menu's
// open and new (through the driver the window uses), an open of another tool, and an open that
// failed after letting the old system go. A buffer whose document the new system lacks stays
// known, unconnected, until a system holds it again.
TEST_F(EditorBuffersTest, AReplacedSystemIsConnectedAgain) {
  // The system file stops in the middle of a row, so opening it fails.
  test::writeText(dir_ + "/broken.krv", "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 Sys");
  enum class Replace { kMenuOpen, kMenuNew, kRequestOpen, kBrokenOpen };
  struct Case {
    Replace how;
    bool connected;
  } cases[] = {
      {Replace::kMenuNew, false},    {Replace::kMenuOpen, true}, {Replace::kBrokenOpen, false},
      {Replace::kRequestOpen, true}, {Replace::kMenuOpen, true},
  };
  // The buffer is modified, so each reconnection must bring the dirty status back.
  buffers_.loaded(3, 7, dir_ + "/other.sbk", 2, "Other");
  buffers_.setModified(7, true);
  test::ScriptedUserInterface ui;
  QuestionDriver driver(current_, ui);
  int step = 0;
  for (const Case& c : cases) {
    std::string err;
    switch (c.how) {
      case Replace::kMenuOpen:
        EXPECT_TRUE(driver.openPath(dir_ + "/s.krv"));
        break;
      case Replace::kMenuNew:
        EXPECT_TRUE(driver.newSystem());
        break;
      case Replace::kRequestOpen:
        EXPECT_TRUE(current_.openSystem(dir_ + "/s.krv", false, &err)) << err;
        break;
      case Replace::kBrokenOpen:
        (void)current_.openSystem(dir_ + "/broken.krv", false, &err);
        break;
    }
    ASSERT_EQ(buffers_.nodesOf(7).size(), c.connected ? 1u : 0u) << "step " << step;
    if (c.connected) {
      EXPECT_EQ(status("Other"), "Other: Diagram edited but not saved") << "step " << step;
      // Reconnecting a buffer does not mark the new system as modified.
      EXPECT_FALSE(current_.isModified()) << "step " << step;
    }
    ++step;
  }
  // Editor 3, the first argument to loaded, goes away and takes its buffer's connection with it.
  buffers_.editorGone(3);
  EXPECT_EQ(node("Other").openDocument(), nullptr);
}

}  // namespace
}  // namespace krv
