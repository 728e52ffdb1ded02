/*
 * Tests the node tree and KRVSystem. It covers which class and type each NodeFactory code makes,
 * labels and their switches, file errors kept per node, document identity, row display calls as
 * nodes expand and hide, insert positions and tree walks. It also covers level-based insertion,
 * expanding by level, connecting files, flag words, links and their referrers, where new roots go,
 * clearing the selection when its node is removed, a link outliving its target, and tearing down a
 * very deep tree. named builds a node from a type code and a name, and addChild appends it and
 * returns a plain pointer for the test.
 */
#include <gtest/gtest.h>

#include "model/KRVSystem.h"
#include "model/ModelTestUtil.h"
#include "model/NodeFactory.h"
#include "model/NodeOperations.h"
#include "model/SystemPaths.h"

namespace krv {
namespace {

using test::RecordingDisplay;

std::unique_ptr<KRVNode> named(int code, const std::string& name) {
  auto n = NodeFactory::forTypeCode(code);
  n->setName(name);
  return n;
}

// The raw pointer is taken before ownership moves into insert; a refused insert is an expectation
// failure.
KRVNode* addChild(KRVNode& parent, std::unique_ptr<KRVNode> child) {
  KRVNode* raw = child.get();
  std::unique_ptr<KWTreeNode> owned = std::move(child);
  EXPECT_TRUE(parent.insert(owned, KWTreeNode::kLastChild));
  return raw;
}

TEST(NodeFactory, TypeTablePicksTheClass) {
  struct Case {
    int code;
    NodeKind kind;
    int type;
    int virtuality;
  };
  // Traced from the table: 205 gives type 5 with virtuality 2, 1033 gives an instance of type 33,
  // and 116 gives type 16 with virtuality 0.
  const Case cases[] = {
      {5, NodeKind::kDiagram, 5, 0},      {205, NodeKind::kDiagram, 5, 2},
      {16, NodeKind::kMSC, 16, 0},        {18, NodeKind::kMSC, 18, 0},
      {39, NodeKind::kHMSC, 39, 0},       {21, NodeKind::kObject, 21, 0},
      {40, NodeKind::kState, 40, 0},      {50, NodeKind::kDeploy, 50, 0},
      {28, NodeKind::kTTCN, 28, 0},       {57, NodeKind::kOText, 57, 0},
      {37, NodeKind::kGeneric, 37, 0},    {56, NodeKind::kSelection, 56, 0},
      {1033, NodeKind::kInstance, 33, 0}, {44, NodeKind::kArea, 44, 0},
      {22, NodeKind::kModule, 22, 0},     {55, NodeKind::kBookmark, 55, 0},
      {47, NodeKind::kHeader, 47, 0},     {49, NodeKind::kIndex, 49, 0},
      {53, NodeKind::kImporter, 53, 0},   {58, NodeKind::kMip, 58, 0},
      {59, NodeKind::kBrindlex, 59, 0},   {77, NodeKind::kDiagram, 77, 0},
      {116, NodeKind::kMSC, 16, 0},  // virtuality belongs to SDL diagrams only
  };
  for (const Case& c : cases) {
    auto node = NodeFactory::forTypeCode(c.code);
    ASSERT_TRUE(node) << c.code;
    EXPECT_EQ(node->kind(), c.kind) << c.code;
    EXPECT_EQ(node->type(), c.type) << c.code;
    EXPECT_EQ(node->virtuality(), c.virtuality) << c.code;
    // isFileNode must agree with isFileKind for every kind in the table.
    EXPECT_EQ(node->isFileNode(), isFileKind(c.kind)) << c.code;
  }
  // Code 38 makes no node.
  EXPECT_EQ(NodeFactory::forTypeCode(38), nullptr);
}

TEST(KRVNode, LabelsWithTheirSwitches) {
  auto sys = named(1, "Top");
  auto* proc = static_cast<OFileNode*>(addChild(*sys, named(205, "Proc")));
  proc->setFileName("/x/proc.sdl");
  auto* area = addChild(*sys, named(23, "Intro"));
  auto* module = addChild(*sys, named(22, "Lib"));
  auto* bookmark = addChild(*sys, named(55, "Home"));
  auto* instance = static_cast<InstanceNode*>(addChild(*sys, named(1005, "i1")));
  instance->firstText = "first";
  instance->secondText = "second";
  auto* index = addChild(*sys, named(49, "All"));
  auto* page = addChild(*proc, NodeFactory::page("p2"));
  // Direction 1 labels as "Depending on" and direction 0 as "Associated with", followed by the
  // target's name or label.
  auto depending = NodeFactory::link(1, proc);
  auto associated = NodeFactory::link(0, area);
  OpenDocument edited{true, "buf"};

  struct Case {
    const KRVNode* node;
    bool type, status, virt;
    std::string label;
  };
  // The switches are type, status and virtuality. Type adds the kind word, status adds a suffix
  // such as ": No connected file", and virtuality adds "redefined". A page is labelled through its
  // parent, as in "Process Proc/p2", and an instance with type on shows its two texts after its
  // name.
  const Case cases[] = {
      {proc, true, true, true, "redefined Process Proc"},
      {proc, false, false, false, "Proc"},
      {sys.get(), false, true, false, "Top: No connected file"},
      {area, true, false, false, "Area Intro"},
      {module, true, false, false, "Module Lib"},
      {module, false, false, false, "Lib"},
      {bookmark, true, false, false, "Bookmark Home"},
      {instance, true, false, false, "Process Instance i1 second : first"},
      {instance, false, false, false, "i1"},
      {index, true, false, false, "Index All"},
      {page, true, false, false, "Process Proc/p2"},
      {depending.get(), false, false, false, "Depending on Proc"},
      {associated.get(), true, false, false, "Associated with Area Intro"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.node->label(c.type, c.status, c.virt), c.label) << c.label;

  // Each status suffix is set and cleared alone, so each case shows one suffix: no reference in
  // the parent, then the file error, then an edited open document.
  proc->setNoReferenceInParent(true);
  EXPECT_EQ(proc->label(false, true, false), "Proc: No reference in parent diagram");
  proc->setFileError("cannot read");
  EXPECT_EQ(proc->label(false, true, false), "Proc : cannot read");
  proc->clearFileError();
  proc->setNoReferenceInParent(false);
  proc->setOpenDocument(&edited);
  EXPECT_EQ(proc->label(false, true, false), "Proc: Diagram edited but not saved");
  proc->setOpenDocument(nullptr);
}

// The reasons are shared between documents; each node must still read back its own, also past
// the point where the shared table is full and further texts are kept by the node.
TEST(OFileNode, FileErrorsStayWithTheirNodes) {
  std::vector<std::unique_ptr<KRVNode>> nodes;
  std::vector<std::string> given;
  // Every third node shares one text and the others each have a unique text; 70000 nodes go past
  // the shared table.
  for (int i = 0; i < 70000; ++i) {
    nodes.push_back(NodeFactory::forType(kTypeMSC));
    given.push_back(i % 3 == 0 ? "No such file or directory" : "reason " + std::to_string(i));
    asFileNode(nodes.back().get())->setFileError(given.back());
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    auto* f = asFileNode(nodes[i].get());
    ASSERT_TRUE(f->hasFileError()) << i;
    ASSERT_EQ(f->fileError(), given[i]) << i;
  }
  // A node past the full table changes its reason, and a cleared one has none.
  auto* last = asFileNode(nodes.back().get());
  // "reason 5" is another node's text, yet the last node must read back exactly what it was given.
  last->setFileError("reason 5");
  EXPECT_EQ(last->fileError(), "reason 5");
  last->setFileError("a reason of its own");
  EXPECT_EQ(last->fileError(), "a reason of its own");
  // An empty error means no error at all: hasFileError is false and the text is empty.
  last->setFileError({});
  EXPECT_FALSE(last->hasFileError());
  EXPECT_EQ(last->fileError(), "");
  // Changes to the last node leave an early node's reason alone.
  EXPECT_EQ(asFileNode(nodes[1].get())->fileError(), "reason 1");
}

TEST(OFileNode, DocumentIdentity) {
  struct Case {
    int type;
    std::string tag;
  };
  // Types 5 and 24 share the tag "SDL".
  const Case cases[] = {{16, "MSC"},  {39, "HMSC"}, {21, "OM"}, {40, "SC"}, {50, "DP"},
                        {33, "TEXT"}, {32, "WORD"}, {5, "SDL"}, {24, "SDL"}};
  for (const Case& c : cases) {
    auto node = NodeFactory::forType(c.type);
    node->setName("n");
    DocumentIdentity id;
    node->describeDocument(id);
    EXPECT_EQ(id.editorTag, c.tag) << c.type;
    // No file name has been set, so the node is not connected.
    EXPECT_FALSE(id.connected);
    EXPECT_EQ(id.type, c.type);
  }
  auto node = NodeFactory::forType(5);
  auto& file = static_cast<OFileNode&>(*node);
  OpenDocument doc{false, "buffer-7"};
  file.setOpenDocument(&doc);
  DocumentIdentity id;
  file.describeDocument(id);
  // With an open document and no file name, the identity's file is the document's buffer name.
  EXPECT_EQ(id.file, "buffer-7");
  file.setName("first");
  // Only the first setName copies the name into the document name; later renames leave it alone.
  EXPECT_EQ(file.docName(), "first") << "a new node takes its name as document name";
  file.setName("renamed");
  EXPECT_EQ(file.docName(), "first");
  file.setFileName("/a/b.sdl");
  file.describeDocument(id);
  EXPECT_TRUE(id.connected);
  // Once a file name is set it wins over the open document's buffer name, and the node is
  // connected.
  EXPECT_EQ(id.file, "/a/b.sdl");
}

TEST(KWDisplayTreeNode, VisibilityFollowsParentsAndDrivesTheDisplay) {
  RecordingDisplay display;
  auto root = named(1, "R");
  root->setDisplayState(true, false);  // collapsed
  auto* child = addChild(*root, named(2, "C"));
  child->setDisplayState(true, true);
  auto* grandchild = addChild(*child, named(5, "G"));
  // Attaching to a collapsed root creates only its own row, inside one begin/end batch.
  root->attachDisplay(&display);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"begin", "create R", "end"}));
  EXPECT_FALSE(child->isVisible());
  EXPECT_FALSE(grandchild->isVisible()) << "a collapsed ancestor hides every depth";

  display.calls.clear();
  // Expanding creates rows for every descendant that becomes visible, grandchild included, in one
  // batch.
  root->setExpanded(true);
  EXPECT_TRUE(child->isVisible());
  EXPECT_TRUE(child->shown()) << "own state untouched";
  EXPECT_TRUE(grandchild->isVisible());
  EXPECT_EQ(display.calls, (std::vector<std::string>{"begin", "create C", "create G", "end"}));

  display.calls.clear();
  // Hiding C hides its subtree's rows. The collapse and expand that follow change no rows, since C
  // stays hidden, and leave empty batches.
  child->setShown(false);
  root->setExpanded(false);
  root->setExpanded(true);
  EXPECT_FALSE(grandchild->isVisible());
  EXPECT_EQ(display.calls, (std::vector<std::string>{"begin", "hide C", "hide G", "end", "begin",
                                                     "end", "begin", "end"}));

  display.calls.clear();
  child->setShown(true);
  // Showing C brings back both rows; detaching then destroys the rows of the whole detached
  // subtree.
  std::unique_ptr<KWTreeNode> detached = child->detach();
  EXPECT_EQ(display.calls, (std::vector<std::string>{"begin", "show C", "show G", "end", "begin",
                                                     "destroy C", "destroy G", "end"}));
  EXPECT_FALSE(static_cast<KRVNode&>(*detached).rowExists());
}

TEST(KWTreeNode, InsertPositions) {
  auto root = named(1, "R");
  auto* a = addChild(*root, named(2, "A"));
  std::unique_ptr<KWTreeNode> b = named(2, "B");
  // Trace: A alone; B before A gives BA; C after A gives BAC; D as first child gives DBAC.
  EXPECT_TRUE(a->insert(b, KWTreeNode::kBefore));
  std::unique_ptr<KWTreeNode> c = named(2, "C");
  EXPECT_TRUE(a->insert(c, KWTreeNode::kAfter));
  std::unique_ptr<KWTreeNode> d = named(2, "D");
  EXPECT_TRUE(root->insert(d, KWTreeNode::kFirstChild));
  std::string order;
  for (size_t i = 0; i < root->childCount(); ++i) order += root->child(i)->name();
  EXPECT_EQ(order, "DBAC");
  std::unique_ptr<KWTreeNode> e = named(2, "E");
  // A root has no parent, so it has no sibling position; 7 is not a known position; a refused node
  // is not taken.
  EXPECT_FALSE(root->insert(e, KWTreeNode::kAfter)) << "no sibling of a root";
  EXPECT_FALSE(root->insert(e, 7));
  EXPECT_TRUE(e) << "a refused node stays with the caller";
}

// Both walks give the preorder, and a visitor's false prunes that node's subtree only.
TEST(KWTreeNode, WalksGoInPreorderAndPrune) {
  KRVSystem system;
  KRVNode* r1 = system.addRoot(named(1, "R"));
  KRVNode* a = addChild(*r1, named(2, "A"));
  addChild(*addChild(*a, named(2, "B")), named(2, "C"));
  KRVNode* d = addChild(*r1, named(2, "D"));
  addChild(*d, named(2, "E"));
  addChild(*r1, named(2, "F"));
  system.addRoot(named(1, "S"));
  // walk and walkInline must give the same order. False from D skips only E, so F and the second
  // root S are still visited.
  for (bool inlined : {false, true}) {
    std::string order;
    auto visit = [&order](KRVNode& n) {
      order += n.name();
      return n.name() != "D";
    };
    if (inlined)
      system.walkInline(visit);
    else
      system.walk(visit);
    EXPECT_EQ(order, "RABCDFS") << (inlined ? "walkInline" : "walk");
  }
}

TEST(NodeOperations, InsertAtLevelClimbsOrFails) {
  auto root = named(1, "R");
  auto* a = addChild(*root, named(2, "A"));
  auto* b = addChild(*a, named(5, "B"));
  std::unique_ptr<KRVNode> deep = named(5, "Deep");
  // b sits at level 2 under root R. Level 4 and level 0 both fail, and deep stays with the caller.
  EXPECT_FALSE(insertAtLevel(*b, deep, 4));
  EXPECT_FALSE(insertAtLevel(*b, deep, 0));
  ASSERT_TRUE(deep);
  EXPECT_EQ(b->childCount(), 0u);
  // Level 1 climbs to a's level and places Deep after a as a second child of the root; level 3
  // makes U a child of b.
  ASSERT_TRUE(insertAtLevel(*b, deep, 1));
  EXPECT_EQ(root->childCount(), 2u);
  EXPECT_EQ(root->child(1)->name(), "Deep");
  std::unique_ptr<KRVNode> under = named(6, "U");
  ASSERT_TRUE(insertAtLevel(*b, under, 3));
  EXPECT_EQ(b->child(0)->name(), "U");
}

TEST(NodeOperations, ExpandConnectFlagsAndLinks) {
  auto root = named(1, "R");
  auto* a = addChild(*root, named(2, "A"));
  auto* b = addChild(*a, named(5, "B"));
  // Levels 0 and 1 are expanded, so b at level 2 stays collapsed.
  expandLevels(*root, 2);
  EXPECT_TRUE(root->expanded());
  EXPECT_TRUE(a->expanded());
  EXPECT_FALSE(b->expanded());

  std::string cwd = currentDirectory();
  // A relative name is made absolute against the working directory and cleaned, giving cwd +
  // "/b.sdl".
  connectFile(*b, "sub/../b.sdl");
  EXPECT_EQ(static_cast<OFileNode*>(b)->fileName(), cwd + "/b.sdl");
  // A name starting with an environment variable is stored as written; fileNameForDisplay expands
  // it only when asked to.
  connectFile(*b, "$KRV_TEST_DIR/b.sdl");
  EXPECT_EQ(static_cast<OFileNode*>(b)->fileName(), "$KRV_TEST_DIR/b.sdl");
  test::EnvVar testDir("KRV_TEST_DIR", "/data");
  EXPECT_EQ(fileNameForDisplay(*b, true), "/data/b.sdl");
  EXPECT_EQ(fileNameForDisplay(*b, false), "$KRV_TEST_DIR/b.sdl");
  connectFile(*b, "%unconnected%");
  EXPECT_EQ(fileNameForDisplay(*b, true), "%unconnected%");
  auto instance = named(1005, "i");
  // A node without a file shows an empty name.
  EXPECT_EQ(fileNameForDisplay(*instance, true), "");

  b->setDisplayState(false, false);
  // b is now hidden and collapsed, so with true the word sums 1 from the third argument, 2 and 4
  // from b's state and 8 because b is also the last argument. With false only the 1 remains, and
  // the root passed with 0 gives 0.
  EXPECT_EQ(flagsWord(*b, true, 1, b), 1 + 2 + 4 + 8);
  EXPECT_EQ(flagsWord(*b, false, 1, b), 1);
  EXPECT_EQ(flagsWord(*root, true, 0, b), 0);

  auto& owner = static_cast<OFileNode&>(*a);
  addLink(owner, 1, *b);
  addLink(owner, 0, *root);
  addLink(owner, 1, *root);
  // Each link records its owner as a referrer of the target, so the root has two.
  EXPECT_EQ(root->referrers().size(), 2u);
  // Removing direction 1 drops both of a's direction-1 links and their referrer entries, leaving
  // only the direction-0 link to the root.
  removeLinks(owner, 1);
  ASSERT_EQ(owner.links().size(), 1u);
  EXPECT_EQ(owner.links()[0]->direction(), 0);
  EXPECT_EQ(root->referrers().size(), 1u);
  EXPECT_TRUE(b->referrers().empty());
}

TEST(KRVSystem, NewRootGoesNextToTheSelectedRoot) {
  KRVSystem system;
  system.addRoot(named(1, "A"));
  KRVNode* b = system.addRoot(named(1, "B"));
  system.addRoot(NodeFactory::directory("System file"));
  system.addRoot(named(46, "Heading"));
  system.addRoot(named(1, "C"));
  system.setSelectedNode(addChild(*b, named(2, "inB")));
  // The selection lies under B. kAfterSelected places the new root after B, the directory root and
  // Heading that follow it, so it lands before C; kBeforeSelected places it just before B.
  system.addRoot(named(1, "After"), KRVSystem::RootPlacement::kAfterSelected);
  system.addRoot(named(1, "Before"), KRVSystem::RootPlacement::kBeforeSelected);
  system.addRoot(named(1, "End"));
  std::string order;
  for (const auto& r : system.roots()) order += r->name() + ",";
  EXPECT_EQ(order, "A,Before,B,System file,Heading,After,C,End,");

  std::vector<std::string> sections;
  KRVSystem shown;
  RecordingDisplay display;
  // The factory is called once for each root added and receives that root; the display it returns
  // gets the root's row calls.
  shown.setRootDisplayFactory([&](KRVNode& root) {
    sections.push_back(root.name());
    return &display;
  });
  shown.addRoot(named(1, "S"));
  EXPECT_EQ(sections, std::vector<std::string>{"S"});
  EXPECT_EQ(display.calls, (std::vector<std::string>{"begin", "create S", "end"}));
}

// Taking out the selected node, or a node above it, clears the selection, so the next use of
// the selection (here: placing a new root next to it) never reaches a node that is gone.
TEST(KRVSystem, SelectionIsClearedWhenItsNodeLeaves) {
  struct Case {
    const char* what;
    bool selectPage;  // the page below the block, or the block itself
    bool takeRoot;    // remove the whole root, or only the block
  };
  for (Case c :
       {Case{"page, root removed", true, true}, Case{"page, block taken", true, false},
        Case{"block, block taken", false, false}, Case{"block, root removed", false, true}}) {
    KRVSystem system;
    KRVNode* root = system.addRoot(named(1, "Sys"));
    KRVNode* block = addChild(*root, named(2, "B"));
    KRVNode* page = addChild(*block, NodeFactory::page("P1"));
    system.setSelectedNode(c.selectPage ? page : block);
    std::unique_ptr<KRVNode> gone =
        c.takeRoot ? system.removeRoot(*root) : system.detachNode(*block);
    ASSERT_TRUE(gone) << c.what;
    gone.reset();
    EXPECT_EQ(system.selectedNode(), nullptr) << c.what;
    // With no selection, kAfterSelected appends the new root at the end.
    system.addRoot(named(1, "Next"), KRVSystem::RootPlacement::kAfterSelected);
    EXPECT_EQ(system.roots().back()->name(), "Next") << c.what;
  }
  KRVSystem system;
  KRVNode* a = system.addRoot(named(1, "A"));
  KRVNode* b = system.addRoot(named(1, "B"));
  system.setSelectedNode(addChild(*a, named(2, "kept")));
  (void)system.removeRoot(*b);  // elsewhere: the selection stays
  // Removing a root that does not contain the selection keeps it.
  ASSERT_NE(system.selectedNode(), nullptr);
  EXPECT_EQ(system.selectedNode()->name(), "kept");
}

TEST(LinkNode, TargetDestroyedFirstLeavesNoDanglingLink) {
  auto owner = named(5, "O");
  auto target = named(5, "T");
  addLink(static_cast<OFileNode&>(*owner), 1, *target);
  // Destroying the target first nulls the owner's link target, and the label then ends after
  // "Depending on ".
  target.reset();
  EXPECT_EQ(static_cast<OFileNode&>(*owner).links()[0]->target(), nullptr);
  EXPECT_EQ(static_cast<OFileNode&>(*owner).links()[0]->label(), "Depending on ");
}

TEST(KWTreeNode, DeepTreeIsTornDownWithoutRecursion) {
  auto root = named(1, "R");
  KRVNode* last = root.get();
  // A chain 200000 levels deep, each node the only child of the one before.
  for (int i = 0; i < 200000; ++i) last = addChild(*last, named(5, "n"));
  root.reset();  // would overflow the stack if destruction recursed
  SUCCEED();
}

}  // namespace
}  // namespace krv
