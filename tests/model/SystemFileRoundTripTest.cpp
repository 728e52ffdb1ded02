/*
 * Builds a system with many node kinds, option and kept sections, drives, a target directory, a
 * group and links, saves it with saveSystemFile, then loads it back and compares everything that
 * was put in. Some checks look at the saved text itself: paths are written relative to the system
 * file's directory, and a grouped subtree is written only to its group file. The load runs from
 * the scratch directory through a relative path, with CwdGuard restoring the working directory
 * afterwards. RecordingSection stands in for an option record, and Builder hangs each new node
 * under its parent or adds it as a root.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "app/AtomicFile.h"
#include "model/GroupRows.h"
#include "model/ModelTestUtil.h"
#include "model/NodeOperations.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"
#include "model/SystemPaths.h"

namespace krv {
namespace {

// Stands in for an option record: keeps its pairs and writes them back.
class RecordingSection : public SectionHandler {
 public:
  // Pairs are kept in arrival order with duplicates, so the comparison after the load also checks
  // order and repetition.
  void readLine(std::string_view key, std::string_view value, KWOutputStream&) override {
    pairs.emplace_back(key, value);
  }
  // Each value goes through quoteString, so the Title value with a quote and a backslash must
  // survive both quoting and reading.
  void write(std::string& out) const override {
    for (const auto& [k, v] : pairs) out += k + "=" + quoteString(v) + "\n";
  }
  std::vector<std::pair<std::string, std::string>> pairs;
};

struct Builder {
  KRVSystem& system;
  // The flag word follows the display state: 2 when collapsed, 4 when hidden, 0 for a node both
  // expanded and shown. File nodes take their name as document name and get a time stamp that
  // grows with the name's length, so nodes with names of different lengths get different stamps.
  KRVNode* node(KRVNode* parent, int code, const std::string& name, const std::string& file = "",
                bool expanded = true, bool shown = true) {
    auto n = NodeFactory::forTypeCode(code);
    n->setName(name);
    n->setDisplayState(shown, expanded);
    n->setFlags((expanded ? 0 : 2) | (shown ? 0 : 4));
    if (auto* f = dynamic_cast<OFileNode*>(n.get())) {
      f->setDocName(name);
      if (!file.empty()) f->setFileName(file);
      f->setTimeStamp(1700000000u + static_cast<unsigned>(name.size()));
    }
    KRVNode* raw = n.get();
    if (!parent) return system.addRoot(std::move(n));
    // insert takes a KWTreeNode pointer by reference, so the KRVNode pointer is converted first,
    // and raw is saved before ownership moves.
    std::unique_ptr<KWTreeNode> owned = std::move(n);
    EXPECT_TRUE(parent->insert(owned, KWTreeNode::kLastChild));
    return raw;
  }
};

// Changes the working directory for its lifetime. A failed chdir is an expectation failure, and
// the restore in the destructor ignores its result.
class CwdGuard {
 public:
  explicit CwdGuard(const std::string& dir) : saved_(currentDirectory()) {
    EXPECT_EQ(::chdir(dir.c_str()), 0);
  }
  ~CwdGuard() { (void)::chdir(saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(SystemFile, WriteThenReadReproducesTheSystem) {
  test::ScratchDir dir;
  std::string sys = dir.path + "/sys";
  std::filesystem::create_directories(sys + "/groups");
  // With KRVRT set, the block's "$KRVRT/blk.sdl" is still written as given, not expanded (checked
  // below).
  test::EnvVar runtime("KRVRT", "/opt/rt");

  KRVSystem original;
  auto view = std::make_shared<RecordingSection>();
  view->pairs = {{"Scale", "150"}, {"Title", "a \"quoted\" \\ value"}};
  original.registerSection("[VIEWOPTIONS]", view);
  original.keptSections()["[MAKEOPTIONS]"] = {"Compiler=\"gcc -O2\"", "Target=x86"};
  original.drives() = {{"C:", "/mnt/c drive"}, {"D:", "/mnt/d"}};
  original.builtinDirectorySection().settings.targetDirectory = "target dir";
  Builder b{original};

  KRVNode* top = b.node(nullptr, 1, "My System", sys + "/my.sdl");
  // Replaces the flag word Builder set, so the root line is written with flags 1.
  top->setFlags(1);  // marker bit
  KRVNode* block = b.node(top, 102, "Q\"uote\\back slash", "$KRVRT/blk.sdl");
  // Clears the document name Builder copied from the node name.
  static_cast<OFileNode*>(block)->setDocName("");
  KRVNode* proc = b.node(block, 305, "P1", "", false);
  // Instance lines carry no flags: an instance is expanded as its parent is.
  auto* inst = static_cast<InstanceNode*>(b.node(proc, 1005, "inst1", "", false));
  inst->firstText = "a \"b\"";
  inst->flag = true;
  // Instance lines carry no flags, so the word is zeroed to match what the reader will produce.
  inst->setFlags(0);
  b.node(proc, 1016, "inst2", "", false)->setFlags(0);
  KRVNode* msc = b.node(top, 16, "M1", sys + "/sub/m1.msc");
  *static_cast<OFileNode*>(msc)->pageNameField() = "Page1";
  // The selected node is written and read back as part of the forest and the second write.
  original.setSelectedNode(msc);
  msc->setFlags(8);
  KRVNode* text = b.node(top, 33, "Notes", sys + "/sub/notes file.txt");
  *static_cast<OFileNode*>(text)->pageNameField() = "";
  static_cast<OFileNode*>(b.node(top, 34, "Asn", sys + "/asn.asn"))->setDocName("asn doc");
  const std::pair<int, const char*> documents[] = {
      {39, "hmsc.mrm"}, {21, "om.som"}, {40, "sc.ssc"},    {50, "dp.sdp"},   {25, "ts.itex"},
      {37, "g.gen"},    {56, "s.sel"},  {49, "index.idx"}, {52, "c.cimp"},   {53, "cpp.imp"},
      {58, "ws.mip"},   {59, "b.brx"},  {57, "t.ttcn"},    {41, "build sh"}, {60, "sig.sdl"}};
  for (const auto& [code, file] : documents)
    b.node(top, code, std::string("doc ") + file, sys + "/sub/" + file);
  auto* module = static_cast<ModuleNode*>(b.node(top, 22, "Lib"));
  module->extraText = "extra text";
  module->setFlags(1);
  auto* web = static_cast<BookmarkNode*>(b.node(top, 55, "Web page"));
  web->reference = "http://example.org/a b";
  auto* ref = static_cast<BookmarkNode*>(b.node(top, 55, "Ref"));
  ref->reference = "#KRVREF(SDL," + sys + "/sub/x.sdl(1),3)";

  // The last two arguments make this root collapsed and hidden, so Builder gives it flags 2 | 4.
  KRVNode* chapter = b.node(nullptr, 23, "Chapter 1", sys + "/ch1.txt", true, false);
  static_cast<AreaNode*>(chapter)->setChapterNumber(3);
  *static_cast<AreaNode*>(chapter)->pageNameField() = "Intro";
  KRVNode* pkg = b.node(chapter, 11, "Pkg", sys + "/pkg.sdl");
  // Giving pkg a group record sends its subtree to groups/pkg.krg, which is why that directory was
  // created first.
  pkg->setGroup(std::make_unique<GroupRecord>(GroupRecord{"grp one", sys + "/groups/pkg.krg", 0}));
  KRVNode* inGroup = b.node(pkg, 6, "proc1", sys + "/sub/proc1.sdl");
  b.node(inGroup, 19, "op");
  static_cast<OFileNode*>(inGroup)->setTimeStamp(0);
  static_cast<OFileNode*>(inGroup->child(0))->setTimeStamp(0);
  // This file lies outside the system directory, so it must be written as "../other/o.sdl".
  KRVNode* linked = b.node(chapter, 5, "linked", dir.path + "/other/o.sdl");
  // Links of both directions, one of them to a node that lives in the group file, must be restored
  // across files.
  addLink(static_cast<OFileNode&>(*linked), 0, *block);
  addLink(static_cast<OFileNode&>(*linked), 1, *inGroup);
  addLink(static_cast<OFileNode&>(*linked), 1, *top);
  b.node(nullptr, 5, "loose", "");
  // Fields longer than the writer's buffer, quoted and bare.
  std::string longName;
  for (int i = 0; i < 4000; ++i) longName += "word \"" + std::to_string(i) + "\" ";
  b.node(nullptr, 5, longName, sys + "/" + std::string(70000, 'f') + ".sdl");

  std::string err;
  // All checks below read the file as it was written to disk.
  ASSERT_TRUE(saveSystemFile(original, sys + "/all.krv", &err)) << err;
  std::string written;
  ASSERT_TRUE(readWholeFile(sys + "/all.krv", &written, &err));
  // The root's file is written relative to the system file's directory, followed by its flags 1.
  EXPECT_NE(written.find("\n0 1 \"My System\" my.sdl 1 "), std::string::npos) << written;
  EXPECT_NE(written.find("\"Q\\\"uote\\\\back slash\" $KRVRT/blk.sdl 0 "), std::string::npos);
  EXPECT_NE(written.find(" ../other/o.sdl "), std::string::npos) << "outside the base";
  // The group is written as one line that names its group file relative to the base.
  EXPECT_NE(written.find("1 38 \"grp one\" groups/pkg.krg 0 "), std::string::npos);
  EXPECT_EQ(written.find(" 6 proc1 "), std::string::npos)
      << "the group's subtree lives in the group file";

  // Read it back from another directory, through a relative path.
  KRVSystem read;
  auto readView = std::make_shared<RecordingSection>();
  read.registerSection("[VIEWOPTIONS]", readView);
  KWStringOutputStream log;
  std::string messages;
  {
    CwdGuard cwd(dir.path);
    // "sys/all.krv" resolves only against dir.path, so this also covers turning a relative system
    // path into a base directory.
    ASSERT_EQ(loadSystemFile("sys/all.krv", read, true, log, &messages), SystemReadStatus::kRead)
        << messages;
  }
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(messages, "");
  // The group shows its row once read; the rest of the forest is as it was written.
  placeGroupRows(original);
  // placeGroupRows has just given the original its group row, so both forests are dumped in the
  // same shape.
  EXPECT_EQ(test::dumpForest(read), test::dumpForest(original));
  EXPECT_EQ(readView->pairs, view->pairs);
  EXPECT_EQ(read.keptSections()["[MAKEOPTIONS]"], original.keptSections()["[MAKEOPTIONS]"]);
  ASSERT_EQ(read.drives().size(), 2u);
  EXPECT_EQ(read.drives()[0].path, "/mnt/c drive");
  EXPECT_EQ(read.directorySettings().targetDirectory, "target dir");
  // A second write of the loaded system must give the same text as the original, byte for byte.
  EXPECT_EQ(writeSystemFile(read), writeSystemFile(original));
}

}  // namespace
}  // namespace krv
