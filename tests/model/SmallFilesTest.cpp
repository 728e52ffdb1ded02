/*
 * Tests the small text files of the model. Bookmark lists are parsed from text and saved and
 * loaded through scratch files, and their errors are checked when HOME is empty or names no
 * directory. File history is stored as one path per line. The selection file is written from a
 * system's tree and read back into it. Each test builds its own list or KRVSystem, so no state
 * passes from one test to the next.
 */
#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "model/Bookmarks.h"
#include "model/ModelTestUtil.h"
#include "model/SelectionFile.h"

namespace krv {
namespace {

TEST(Bookmarks, ReadsRecordsWhateverSurroundsThem) {
  BookmarkList list;
  // Records are split by blank lines. The last record has only a Name and no trailing newline, yet
  // it still counts, with empty location and system file.
  list.parse(
      "Name=First one\nLocation=http://x.org/a\nSystemfile=/s/a.krv\n\n"
      "Name=Second\nLocation=#KRVREF(SDL,/s/b.sdl)\nSystemfile=/s/b.krv\n\n"
      "Name=Cut short");
  ASSERT_EQ(list.records().size(), 3u);
  EXPECT_EQ(list.records()[0].name, "First one");
  EXPECT_EQ(list.records()[1].location, "#KRVREF(SDL,/s/b.sdl)");
  EXPECT_EQ(list.records()[1].systemFile, "/s/b.krv");
  EXPECT_EQ(list.records()[2].location, "");
  EXPECT_EQ(list.records()[2].systemFile, "");

  test::ScratchDir dir;
  std::string err;
  ASSERT_TRUE(list.saveTo(dir.path + "/b", &err)) << err;
  std::string text;
  ASSERT_TRUE(readWholeFile(dir.path + "/b", &text, &err));
  // A saved file starts with the version tag and a [BOOKMARKS] header, then each record as
  // Key=Value lines with a blank line after it.
  EXPECT_TRUE(
      text.starts_with("KRV-BOOKMARKS-1.0\n[BOOKMARKS]\nName=First one\n"
                       "Location=http://x.org/a\nSystemfile=/s/a.krv\n\nName=Second\n"));
  BookmarkList again;
  ASSERT_TRUE(again.loadFrom(dir.path + "/b"));
  ASSERT_EQ(again.records().size(), 3u);
  // The cut-short record survives the save and load round trip with its name intact.
  EXPECT_EQ(again.records()[2].name, "Cut short");
}

TEST(Bookmarks, SavingReportsWhatWentWrong) {
  BookmarkList list;
  std::string title;
  std::string err;
  {
    // EnvVar sets HOME only until the end of this block. With HOME empty, both saving and loading
    // fail, and saving reports a title and a message.
    test::EnvVar emptyHome("HOME", "");
    EXPECT_FALSE(list.saveBookmarks(&title, &err));
    EXPECT_EQ(title, "Error saving bookmarks");
    EXPECT_EQ(err, "HOME environment variable not set or empty");
    EXPECT_FALSE(list.loadBookmarks());
  }
  // With a HOME that does not exist, the message names the full path of .krvbookmarks and the
  // system's error text.
  test::EnvVar missingHome("HOME", "/nonexistent-dir");
  EXPECT_FALSE(list.saveBookmarks(&title, &err));
  EXPECT_EQ(err,
            "Can not save file name\n/nonexistent-dir/.krvbookmarks:\n"
            "No such file or directory");
}

TEST(FileHistory, OnePathPerLine) {
  test::ScratchDir dir;
  FileHistory history;
  // The second path holds a space: each line is taken whole, with no quoting or splitting.
  history.files() = {"/a/one.krv", "/b/two words.krv"};
  std::string err;
  ASSERT_TRUE(history.saveTo(dir.path + "/h", &err));
  FileHistory read;
  ASSERT_TRUE(read.loadFrom(dir.path + "/h"));
  EXPECT_EQ(read.files(), history.files());
}

TEST(SelectionFile, ListsFileNodesAndPagesWithTheirMarks) {
  KRVSystem system;
  system.setSystemFileName("/p/sys.krv");
  // Type 5 gives a node that is an OFileNode. Its name is written relative to the system file's
  // directory /p, so "/p/d/p one.sdl" is listed as "d/p one.sdl".
  auto diagram = NodeFactory::forType(5);
  diagram->setName("P");
  static_cast<OFileNode&>(*diagram).setFileName("/p/d/p one.sdl");
  diagram->setSelectionMark(true);
  for (const char* name : {"1", "second page"}) {
    std::unique_ptr<KWTreeNode> page = NodeFactory::page(name);
    ASSERT_TRUE(diagram->insert(page, KWTreeNode::kLastChild));
  }
  // child(1) is the page named "second page". The module inserted next is neither a document nor a
  // page, so it adds no row to the expected text.
  diagram->child(1)->setSelectionMark(true);
  std::unique_ptr<KWTreeNode> module = NodeFactory::forType(22);
  ASSERT_TRUE(diagram->insert(module, KWTreeNode::kLastChild));
  system.addRoot(std::move(diagram));
  // Each row is file, page name and mark, with an empty page name standing for the document
  // itself. The three option sections follow with no lines.
  EXPECT_EQ(writeSelection(system),
            "KRV-SELECTION-4.2\n[DIAGRAMS]\n"
            "\"d/p one.sdl\" \"\" selected\n"
            "\"d/p one.sdl\" \"1\" unselected\n"
            "\"d/p one.sdl\" \"second page\" selected\n"
            "[STATEMATRIXOPTIONS]\n[INDEXOPTIONS]\n[PRINTOPTIONS]\n");
}

TEST(SelectionFile, ReadingBackRestoresTheMarksWrittenAndClearsTheRest) {
  KRVSystem system;
  system.setSystemFileName("/p/sys.krv");
  // Two unconnected documents share a key and are told apart by their order.
  for (const char* file : {"/p/a.sdl", "", "", "/p/b.sdl"}) {
    auto node = NodeFactory::forType(5);
    static_cast<OFileNode&>(*node).setFileName(file);
    std::unique_ptr<KWTreeNode> page = NodeFactory::page("P1");
    ASSERT_TRUE(node->insert(page, KWTreeNode::kLastChild));
    system.addRoot(std::move(node));
  }
  const auto& roots = system.roots();
  roots[0]->child(0)->setSelectionMark(true);
  roots[2]->setSelectionMark(true);
  roots[3]->setSelectionMark(true);
  std::string text = writeSelection(system);

  // Every mark is flipped so that reading back has to both set and clear marks.
  system.walk([](KRVNode& n) {
    n.setSelectionMark(!n.selectionMark());
    return true;
  });
  SelectionRestore restored;
  std::string err;
  // The appended lines list a file no node has and a line with no fields. These are the two lines
  // expected to go unmatched.
  ASSERT_TRUE(readSelection(text + "[DIAGRAMS]\nother.sdl \"\" selected\nbroken line\n", system,
                            &restored, &err))
      << err;
  // Eight means each of the four documents and four pages was matched.
  EXPECT_EQ(restored.marked, 8u);
  EXPECT_EQ(restored.unmatched, 2u);
  std::vector<bool> marks;
  system.walk([&marks](KRVNode& n) {
    marks.push_back(n.selectionMark());
    return true;
  });
  // Walk order is each document, then its page. Tracing it: doc0 false, its page true, doc1 false,
  // page false, doc2 true, page false, doc3 true, page false, which are exactly the marks set
  // before writing.
  EXPECT_EQ(marks, (std::vector<bool>{false, true, false, false, true, false, true, false}));

  // A node that the file does not list comes back unselected.
  auto added = NodeFactory::forType(5);
  added->setSelectionMark(true);
  // addRoot returns the added node, which is kept here to check its mark after the read.
  KRVNode* raw = system.addRoot(std::move(added));
  ASSERT_TRUE(readSelection(text, system, &restored, &err));
  EXPECT_FALSE(raw->selectionMark());

  // Text without the KRV-SELECTION tag is refused, and the reason is placed in err.
  EXPECT_FALSE(readSelection("[DIAGRAMS]\n", system, &restored, &err));
  EXPECT_EQ(err, "Unrecognized file format: KRV-SELECTION-* tag not present.");
}

}  // namespace
}  // namespace krv
