// A listing of a system's files, read without making the tree, must list what a walk of the
// tree that loadSystemFile makes would list, and report what that read reports.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../bench/SystemFileGenerator.h"
#include "model/ModelTestUtil.h"
#include "model/NodeOperations.h"
#include "model/SystemFileReader.h"

namespace krv {
namespace {

// Holds everything both ways of reading report, so the listing and the walked tree are compared
// field by field.
struct Outcome {
  SystemReadStatus status;
  std::string files;
  std::string log;
  std::string messages;
};

// What -files listed before the listing read: the tree, walked.
Outcome walkTree(const std::string& path) {
  KRVSystem system;
  KWStringOutputStream log;
  Outcome r;
  // The tree is walked only for kRead or kVersionReport. For any other status, files stays empty,
  // and the listing must then be empty too.
  r.status = loadSystemFile(path, system, true, log, &r.messages);
  if (r.status == SystemReadStatus::kRead || r.status == SystemReadStatus::kVersionReport) {
    system.walk([&r](KRVNode& node) {
      auto* file = asFileNode(&node);
      // Only file nodes with a non-empty file name give a line, formatted by fileNameForDisplay
      // with its second argument true.
      if (file && !file->fileName().empty()) r.files += fileNameForDisplay(node, true) + "\n";
      return true;
    });
  }
  r.log = log.str();
  return r;
}

Outcome list(const std::string& path) {
  KWStringOutputStream out;
  KWStringOutputStream log;
  Outcome r;
  // The listing writes file names straight to out and its warnings to log, without building a
  // KRVSystem.
  r.status = listSystemFiles(path, out, log, &r.messages);
  r.files = out.str();
  r.log = log.str();
  return r;
}

constexpr const char* kSections =
    "[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n[MAKEOPTIONS]\n";

TEST(SystemFileListing, ListsWhatTheTreeHolds) {
  struct Case {
    const char* what;
    std::string system;
    std::string group;     // written as g.krg beside the system
    const char* mustList;  // a file the listing must hold (so that a case cannot pass empty)
  };
  // Version 6.3 with all four option sections present, so the cases differ only in their trees.
  const std::string head = std::string("KRV-SYSTEM-6.3\n") + kSections + "[DIAGRAMS]\n";
  const Case cases[] = {
      {"files, $ references, unconnected, modules, instances, bookmarks",
       head + "0 1 Demo demo.sdl 0 0 Demo \"\"\n"
              "1 2 \"Block \\\"A\\\"\" \"blocks/a b.sdl\" 0 0 \"Block A\" \"\"\n"
              "2 5 P %unconnected% 0 0 P \"\"\n2 1005 inst \"\" \"\" 0\n"
              "1 33 Notes $KRVDOCS/notes.txt 0 0 \"\" \"\"\n1 22 Lib - 0 0 \"\"\n"
              "2 55 Mark demo.sdl 0 0 \"\"\n0 16 M ../msc/./m.msc 0 0 - \"\"\n"
              "0 -7 Odd /abs//odd.sdl 0 0 - \"\"\n",
       "", "/abs/odd.sdl"},
      {"a group's files after its node's own subtree, nested groups, a group file's own roots",
       head + "0 1 Demo demo.sdl 0 0 Demo \"\"\n1 38 G g.krg 0 0 - \"\"\n"
              "1 1 Top top.sdl 0 0 Top \"\"\n2 1 Own own.sdl 0 0 Own \"\"\n"
              "2 38 G g.krg 0 0 - \"\"\n2 22 Inner - 0 0 \"\"\n3 1 Deep deep.sdl 0 0 Deep \"\"\n"
              "1 1 After after.sdl 0 0 After \"\"\n0 1 Last last.sdl 0 0 Last \"\"\n",
       "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 Top top.sdl 0 0 Top \"\"\n1 1 InGroup in/g.sdl 0 0 I \"\"\n"
       "2 33 Text t.txt 0 0 \"\" \"\"\n0 1 Other other.sdl 0 0 O \"\"\n",
       "/in/g.sdl"},
      {"a group file whose top is no document, and a group on the last line",
       head + "0 22 Lib - 0 0 \"\"\n1 38 G g.krg 0 0 - \"\"\n1 1 Top top.sdl 0 0 Top \"\"\n",
       "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 22 Lib - 0 0 \"\"\n1 1 InGroup in.sdl 0 0 I \"\"\n",
       "/in.sdl"},
      {"a group file that cannot be read, a group dropped with its too deep node",
       head +
           "0 1 Demo demo.sdl 0 0 Demo \"\"\n1 38 G missing.krg 0 0 - \"\"\n"
           "1 1 Top top.sdl 0 0 Top \"\"\n1 38 G g.krg 0 0 - \"\"\n3 1 Deep deep.sdl 0 0 D \"\"\n"
           "1 1 Next next.sdl 0 0 Next \"\"\n",
       "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 T t.sdl 0 0 T \"\"\n1 1 NotListed n.sdl 0 0 N \"\"\n",
       "/next.sdl"},
      {"a source directory set after the tree",
       "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 Demo demo.sdl 0 0 Demo \"\"\n1 1 Up ../up.sdl 0 0 Up \"\"\n"
       "1 1 Abs /abs/a.sdl 0 0 A \"\"\n[SOURCE-TARGET-DIRECTORY]\nSourceDirectory=\"my src\"\n"
       "[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n[MAKEOPTIONS]\n",
       "", "/my src/demo.sdl"},
      {"version 3.0 with its documents section",
       std::string("KRV-SYSTEM-3.0\n") + kSections +
           "[DIAGRAMS]\n0 1 Demo demo.sdl 0 Demo \"\"\n1 2 B b.sdl 0 B \"\"\n"
           "[DOCUMENTS]\n1 33 Notes notes.txt 0\n2 38 G $KRVDOCS/g.txt 0\n3 16 M - 0\n",
       "", "/srv/docs/g.txt"},
      {"version 3.0, a group reference before a second tree section and its chapter",
       std::string("KRV-SYSTEM-3.0\n") + kSections +
           "[DIAGRAMS]\n0 1 S s.sdl 0 S \"\"\n0 38 G g.krg 0 0\n[DIAGRAMS]\n0 1 A a.sdl 0 A "
           "\"\"\n0 1 B b.sdl 0 B \"\"\n",
       "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 T t.sdl 0 0 T \"\"\n1 1 InGroup in.sdl 0 0 I \"\"\n",
       "/in.sdl"},
      {"no tree at all", std::string("KRV-SYSTEM-6.3\n") + kSections, "", nullptr},
      {"a tree that does not start at root level", head + "1 1 A a.sdl 0 0 A \"\"\n", "", nullptr},
  };
  // $KRVDOCS paths resolve under /srv/docs. This is why the version 3.0 case must list
  // /srv/docs/g.txt.
  test::EnvVar docs("KRVDOCS", "/srv/docs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory per case keeps one case's g.krg from being read by the next.
    test::ScratchDir dir;
    const std::string path = dir.file("sys.krv");
    test::writeText(path, c.system);
    if (!c.group.empty()) test::writeText(dir.file("g.krg"), c.group);
    Outcome tree = walkTree(path);
    Outcome listed = list(path);
    EXPECT_EQ(listed.status, tree.status);
    EXPECT_EQ(listed.files, tree.files);
    EXPECT_EQ(listed.log, tree.log);
    EXPECT_EQ(listed.messages, tree.messages);
    // Cases with no usable tree have a null mustList, because both outputs are expected to be
    // empty there.
    if (c.mustList) {
      EXPECT_NE(listed.files.find(c.mustList), std::string::npos) << listed.files;
    }
  }
}

// Large generated systems from two seeds check that the listing keeps up with the tree across many
// line forms, not just the hand-written cases.
TEST(SystemFileListing, ListsAGeneratedSystemAsItsTree) {
  test::ScratchDir dir;
  const std::string path = dir.file("big.krv");
  for (std::uint32_t seed : {1u, 7u}) {
    test::writeText(path, bench::generateSystemFile(3000, seed));
    Outcome tree = walkTree(path);
    Outcome listed = list(path);
    ASSERT_EQ(listed.status, tree.status);
    // More than 60000 bytes, about 20 per node, shows the generated tree was really read and not
    // cut short.
    EXPECT_GT(listed.files.size(), 3000u * 20);
    EXPECT_EQ(listed.files, tree.files) << "seed " << seed;
  }
}

TEST(SystemFileListing, FileCodesAreTheFactorysFileNodes) {
  // The range runs past the codes in use on both sides. For every code, makesFileNode must agree
  // with whether the factory makes a file node, and a null result counts as no file node.
  for (int code = -250; code < 2300; ++code) {
    std::unique_ptr<KRVNode> node = NodeFactory::forTypeCode(code);
    EXPECT_EQ(NodeFactory::makesFileNode(code), node && node->isFileNode()) << code;
  }
}

}  // namespace
}  // namespace krv
