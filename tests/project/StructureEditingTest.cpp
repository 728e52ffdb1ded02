// Structure edits on a real system: the file checks, adding, connecting, disconnecting,
// removing and moving, each judged by the system file it leaves, and Undo and Redo over long
// random runs of edits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "model/GroupRows.h"
#include "model/ModelTestUtil.h"
#include "model/SystemFileWriter.h"
#include "project/CurrentSystem.h"
#include "project/GroupUpdate.h"
#include "project/ProjectTestUtil.h"
#include "project/editing/EditCommands.h"
#include "project/editing/StructureEditor.h"
#include "project/requests/EditRequests.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// The system file text and every group file text, as a save would write them now.
std::string snapshot(const CurrentSystem& current) {
  // Starts from the system file text; the walk visits every node, and returning true from the
  // callback keeps it going.
  std::string out = writeSystemFile(current.system());
  current.system().walk([&](KRVNode& n) {
    // Only a node carrying a group adds a section, headed by the group's path, so the snapshot
    // also catches changes to group files.
    if (n.group())
      out += "--- group " + n.group()->path + "\n" + writeGroupFile(current.system(), n);
    return true;
  });
  return out;
}

// Every group row of the forest as "parent: label", in tree order. A row that does not follow
// the pages of a node carrying the group it names, or a grouped node without its row, is a fault.
std::vector<std::string> groupRows(const CurrentSystem& current) {
  std::vector<std::string> rows;
  current.system().walk([&](KRVNode& n) {
    // A group row must be the child at groupRowIndex of its parent, and that parent must carry a
    // group of the same name; otherwise the check fails with the row's label.
    if (n.kind() == NodeKind::kGroup) {
      KRVNode* top = n.parentNode();
      EXPECT_TRUE(top && top->group() && n.indexInParent() == groupRowIndex(*top) &&
                  top->group()->name == n.name())
          << n.label(true) << " stands where no group is";
      rows.push_back((top ? top->name() : "") + ": " + n.label(true));
    } else if (n.group()) {
      // The reverse check: a node with a group for which groupRowOf finds no row is also a fault.
      EXPECT_TRUE(groupRowOf(n)) << n.name() << " carries a group and shows no row";
    }
    return true;
  });
  return rows;
}

// The example system, copied and opened.
struct Demo {
  // Members are initialized in declaration order, so editor is built after current and ui, whose
  // references it takes; moving editor above them would hand it unconstructed objects.
  test::ScratchDir dir;
  CurrentSystem current;
  KWStringOutputStream log;
  test::ScriptedUserInterface ui;
  StructureEditor editor{current, ui};
  std::string original;

  Demo() {
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    current.setLog(&log);
    std::string err;
    EXPECT_TRUE(current.openSystem(dir.path + "/demo.krv", true, &err)) << err;
    // The baseline expectUnchanged and expectUndoable compare with; a test that changes the system
    // before its edit must take it again.
    original = snapshot(current);
  }

  // Returns the first node in walk order whose name matches exactly, skipping pages so a page of
  // the same name cannot shadow a document; the callback returns false once found, which ends the
  // walk.
  KRVNode& find(std::string_view name) {
    KRVNode* found = nullptr;
    current.system().walk([&](KRVNode& n) {
      if (!found && n.name() == name && n.kind() != NodeKind::kPage) found = &n;
      return !found;
    });
    EXPECT_TRUE(found) << name;
    return *found;
  }
  // Unchecked cast: valid only for a name that belongs to a file node.
  OFileNode& file(std::string_view name) { return static_cast<OFileNode&>(find(name)); }
  std::vector<std::string> rootNames() const {
    std::vector<std::string> names;
    for (const auto& r : current.roots()) names.push_back(r->name());
    return names;
  }
  // Pages are left out but group rows are not, which is why a grouped IO lists IO before Reader.
  std::vector<std::string> childNames(std::string_view name) {
    std::vector<std::string> names;
    KRVNode& n = find(name);
    for (size_t i = 0; i < n.childCount(); ++i)
      if (n.child(i)->kind() != NodeKind::kPage) names.push_back(n.child(i)->name());
    return names;
  }
  // An edit that was refused leaves the files as they were and nothing to undo.
  void expectUnchanged(size_t depth = 0) {
    EXPECT_EQ(snapshot(current), original);
    EXPECT_EQ(current.edits().undoDepth(), depth);
  }
  // Undo brings back the file as it was opened, Redo the file after the edit.
  void expectUndoable() {
    std::string after = snapshot(current);
    EXPECT_TRUE(current.isModified());
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(snapshot(current), original);
    EXPECT_FALSE(current.isModified()) << "back where the file is";
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(snapshot(current), after);
    EXPECT_TRUE(current.isModified());
  }
};

// Level 0 with an empty reason for a match, 1 for a wrong type, name or file version, 2 when the
// path is missing, is a directory, cannot be read or has the wrong format. newer.sbk differs from
// ctrl.sbk only by the 99 passed to writeDiagram, and that alone brings the version warning.
TEST(CheckFile, EveryReasonAndLevel) {
  test::ScratchDir dir;
  test::writeDiagram(dir.file("ctrl.sbk"), "Ctrl", 2);
  test::writeDiagram(dir.file("newer.sbk"), "Ctrl", 2, 99);
  test::writeDiagram(dir.file("suite.vork"), "Suite", 24);
  test::writeText(dir.file("notes.txt"), "notes\n");
  test::writeText(dir.file("plain.sbk"), "not a storage file\n");
  test::writeText(dir.file("plain.vork"), "not a storage file\n");
  test::writeText(dir.file("model.pr"), "anything at all\n");
  test::writeText(dir.file("Design.sch"), "chapter\n");
  fs::create_directory(dir.file("sub"));
  const struct {
    std::string file;
    int type;
    std::string name;
    int level;
    std::string reason;  // "*" for a reader's reason, whatever its words
  } cases[] = {
      {"ctrl.sbk", 2, "Ctrl", 0, ""},
      {"ctrl.sbk", 2, "ctrl", 0, ""},  // names compare without regard to case
      {"ctrl.sbk", 5, "Ctrl", 1, "Wrong diagram type"},
      {"ctrl.sbk", 2, "IO", 1, "Wrong diagram name"},
      {"newer.sbk", 2, "Ctrl", 1, "Wrong diagram file version"},
      {"missing.sbk", 2, "Ctrl", 2, "Path does not exist"},
      {"sub", 2, "Ctrl", 2, "Illegal path"},
      {"plain.sbk", 2, "Ctrl", 2, "*"},
      {"model.pr", 51, "Other", 0, ""},  // PR files and import specifications as they are
      {"model.pr", 52, "Other", 0, ""},
      {"notes.txt", 33, "Notes", 0, ""},
      {"suite.vork", 24, "Suite", 0, ""},
      {"suite.vork", 25, "Suite", 1, "Wrong diagram type"},
      {"suite.vork", 24, "Other", 1, "Wrong diagram name"},
      {"plain.vork", 24, "Suite", 2, "Not an Pellarin file"},
      {"ctrl.sbk", 24, "Ctrl", 2, "Not an Pellarin file"},
      {"Design.sch", 23, "Design", 0, ""},  // chapters carry only a name
      {"Design.sch", 23, "Behaviour", 1, "Wrong diagram name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " as type " + std::to_string(c.type) + " " + c.name);
    FileCheck check = checkFile(dir.file(c.file), c.type, c.name);
    EXPECT_EQ(check.level, c.level);
    // For a file that is not a storage file the reason comes from the reader, so only its presence
    // is required.
    if (c.reason == "*")
      EXPECT_FALSE(check.reason.empty());
    else
      EXPECT_EQ(check.reason, c.reason);
  }
  // The super-user ignores permission bits, so the read-protected case runs only for an ordinary
  // user; chmod 0 removes every permission.
  if (::geteuid() != 0) {  // the super-user reads everything
    ::chmod(dir.file("notes.txt").c_str(), 0);
    EXPECT_EQ(checkFile(dir.file("notes.txt"), 33, "Notes").reason, "File is read protected");
  }
}

TEST(AddExisting, TypeComesFromTheSuffix) {
  const struct {
    const char* name;
    int type;
  } cases[] = {{"a.ssy", 1},  {"a.SBK", 2},  {"a.msc", 16}, {"a.som", 21}, {"a.txt", 33},
               {"a.h", 35},   {"a.asn", 34}, {"a.pr", 51},  {"a.doc", 32}, {"a.vork", 24},
               {"a.xyz", -1}, {"noext", -1}, {".h", -1}};
  // The suffix decides, ignoring case (a.SBK gives 2); an unknown suffix, no suffix, and a name
  // that is only a suffix such as .h all give -1.
  for (const auto& c : cases) EXPECT_EQ(typeForFileName(c.name), c.type) << c.name;
}

TEST(AddExisting, UnknownSuffixIsRefusedAndAddsNothing) {
  Demo d;
  test::writeText(d.dir.file("data.xyz"), "x\n");
  EXPECT_FALSE(d.editor.addExisting(&d.find("Design"), {d.dir.file("data.xyz")}));
  ASSERT_EQ(d.ui.errors.size(), 1u);
  EXPECT_EQ(d.ui.errors[0],
            "Add Existing: Could not add the file since the Add Existing\noperation relies on the "
            "file extension and\n" +
                d.dir.file("data.xyz") + "\ndoes not have a standard Trellisor file extension.");
  d.expectUnchanged();
}

TEST(AddExisting, DiagramsAreReadForTypeAndNameAndDirectoriesAddTheirFiles) {
  Demo d;
  fs::create_directories(d.dir.file("more/deeper"));
  test::writeDiagram(d.dir.file("more/spare.spr"), "Spare", 5);
  test::writeText(d.dir.file("more/readme.txt"), "r\n");
  test::writeText(d.dir.file("more/skip.xyz"), "x\n");
  test::writeDiagram(d.dir.file("more/deeper/inner.spd"), "Inner", 6);
  // A directory adds its files with a known suffix: skip.xyz is passed over and deeper is not
  // entered. Diagrams take name and type from their contents, so spare.spr becomes Spare of type
  // 5, while the text takes its file stem, readme.
  ASSERT_TRUE(d.editor.addExisting(&d.find("IO"), {"more"}));
  EXPECT_EQ(d.childNames("IO"), (std::vector<std::string>{"Reader", "readme", "Spare"}));
  EXPECT_EQ(d.find("Spare").type(), 5);
  EXPECT_EQ(d.ui.statuses.front(), "Adding " + d.dir.file("more/readme.txt") + "...");
  std::string text = writeSystemFile(d.current.system());
  // Rows are written with the path relative to the system file, more/spare.spr.
  EXPECT_NE(text.find("\n3 5 Spare more/spare.spr "), std::string::npos) << text;
  EXPECT_NE(text.find("\n3 33 readme more/readme.txt "), std::string::npos) << text;
  d.expectUndoable();
  // Undo the directory add, then add it again as roots with the second field true, which also
  // enters deeper: Inner, from the sub-directory, ends up as the last root.
  ASSERT_TRUE(d.editor.undo());
  ASSERT_TRUE(d.editor.addExisting(nullptr, {"more", true}));
  EXPECT_EQ(d.rootNames().back(), "Inner") << "sub-directories come after the directory's files";
}

// A window lays a row out when the node comes in, before it has its file: the row must be laid
// out again with the file, or it says "No connected file" until something else redraws it.
TEST(AddExisting, TheShownRowIsLaidOutAgainWithItsFile) {
  Demo d;
  test::RecordingDisplay display;
  for (const auto& root : d.current.roots()) root->attachDisplay(&display);
  test::writeText(d.dir.file("extra.txt"), "more\n");
  // Searches backwards for the latest create call, then for a relayout call after it, which in
  // reverse order lies between rbegin and that create.
  auto laidOutAfterCreate = [&display] {
    auto created = std::find(display.calls.rbegin(), display.calls.rend(), "create extra");
    return created != display.calls.rend() &&
           std::find(display.calls.rbegin(), created, "relayout extra") != created;
  };
  ASSERT_TRUE(d.editor.addExisting(&d.find("Util"), {d.dir.file("extra.txt")}));
  EXPECT_TRUE(laidOutAfterCreate());
  // Redo creates the row again; the call list is cleared first so only what redo does is judged.
  ASSERT_TRUE(d.current.edits().undo(d.current));
  display.calls.clear();
  ASSERT_TRUE(d.current.edits().redo(d.current));
  EXPECT_TRUE(laidOutAfterCreate());
  // display is destroyed before d, so the roots must stop pointing at it before the test ends.
  for (const auto& root : d.current.roots()) root->attachDisplay(nullptr);
}

TEST(AddNew, NamesAreCheckedAndTheNewDocumentIsSelected) {
  const struct {
    int type;
    std::string name;
    std::string error;
  } refused[] = {
      {5, "Two words", "Add New: Two words\nis not a valid name:\nSpace characters not allowed."},
      {5, "", "Add New: \nis not a valid name"},
      {5, "a-b", "Add New: a-b\nis not a valid name"},
      {20, "Overview",
       "Add New: Overview diagrams cannot be created manually\nConnect to an "
       "existing overview or choose\nGenerate Overview in the Generate menu"},
  };
  // A fresh Demo for each case, so the error list and undo history start empty.
  for (const auto& c : refused) {
    Demo d;
    EXPECT_FALSE(d.editor.addNew(&d.find("Ctrl"), {c.type, c.name, ""}));
    EXPECT_EQ(d.ui.errors, std::vector<std::string>{c.error});
    d.expectUnchanged();
  }
  Demo d;
  KRVNode& ctrl = d.find("Ctrl");
  // Ctrl is collapsed and the baseline taken again, so the check below can see that adding expands
  // it, and undo compares with the collapsed tree.
  ctrl.setExpanded(false);
  d.original = snapshot(d.current);
  ASSERT_TRUE(d.editor.addNew(&ctrl, {6, "Timer", ""}));
  EXPECT_EQ(d.childNames("Ctrl"), (std::vector<std::string>{"Controller", "Compute", "Timer"}));
  EXPECT_TRUE(ctrl.expanded()) << "the new row is shown";
  EXPECT_EQ(d.current.system().selectedNode(), &d.find("Timer"));
  // A new document has no file and is written with the %unconnected% marker in place of a path.
  EXPECT_NE(writeSystemFile(d.current.system()).find("\n3 6 Timer %unconnected% "),
            std::string::npos);
  d.expectUndoable();
  // Text documents take other names; a copied file becomes the document's own.
  ASSERT_TRUE(d.editor.addNew(nullptr, {33, "Plan-B", "notes.txt"}));
  EXPECT_EQ(test::readText(d.dir.file("Plan-B.txt")), test::readText(d.dir.file("notes.txt")));
  EXPECT_EQ(d.file("Plan-B").fileName(), d.dir.file("Plan-B.txt"));
}

TEST(Connect, QuestionsRefusalsAndTheRootException) {
  // A diagram of another name, a missing file, no name: each node and file as the user gives it.
  const struct {
    const char* node;
    const char* file;
    int answer;  // to "Connect anyway?"; -1 when it must not be asked
    bool connected;
    std::string error;
  } cases[] = {
      {"Controller", "reader.spr", 0, true, ""},
      {"Controller", "reader.spr", 1, false, ""},
      {"Demo", "other.ssy", -1, true, ""},  // a root SDL diagram takes another name unasked
      {"Controller", "compute.spd", 0, true, ""},
      {"Controller", "gone.spr", -1, false,
       "Connect: Error when checking file\n%D/gone.spr:\nPath does not exist"},
      {"Controller", "", -1, false, "Connect: Filename must not be empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " to '" + c.file + "'");
    Demo d;
    test::writeDiagram(d.dir.file("other.ssy"), "Other", 1);
    KRVNode& top = d.find("Demo");
    // Demo starts as a child; disconnecting it while keeping it makes it a root, where connecting
    // to a diagram named Other asks nothing.
    if (std::string_view(c.node) == "Demo") {
      // Stand it on its own first.
      ASSERT_TRUE(d.editor.disconnect(d.file("Demo"), {true, false}));
    }
    OFileNode& node = d.file(c.node);
    std::string before = snapshot(d.current);
    std::string oldFile = node.fileName();
    // The answer is set only when the question must come; the asked count below then proves no
    // question was put otherwise.
    if (c.answer >= 0) d.ui.byId[QuestionId::kConnectAnyway] = c.answer;
    bool done = d.editor.connect(node, c.file);
    EXPECT_EQ(done, c.connected);
    EXPECT_EQ(d.ui.asked.size(), c.answer >= 0 ? 1u : 0u);
    if (c.answer >= 0) {
      EXPECT_EQ(d.ui.asked[0].title, "Connect");
      EXPECT_EQ(d.ui.asked[0].buttons, (std::vector<std::string>{"Connect", "Cancel"}));
      // The warning quotes the file and one of the Wrong diagram reasons; compute.spd is asked
      // about just as reader.spr is.
      EXPECT_TRUE(d.ui.asked[0].text.starts_with("Warning when checking file:\n" +
                                                 d.dir.file(c.file) + "\nWrong diagram "));
      EXPECT_TRUE(d.ui.asked[0].text.ends_with("\n\nConnect anyway?"));
    }
    std::string error = c.error;
    // %D stands for the scratch directory and occurs at most once in these messages, so one
    // replace is enough.
    if (auto at = error.find("%D"); at != std::string::npos) error.replace(at, 2, d.dir.path);
    EXPECT_EQ(d.ui.errors,
              error.empty() ? std::vector<std::string>{} : std::vector<std::string>{error});
    // A refused or cancelled connect leaves the files the system would write unchanged.
    if (!c.connected) {
      EXPECT_EQ(snapshot(d.current), before);
      continue;
    }
    // A connect that goes through binds the node to the file in the scratch directory, whatever
    // name the diagram inside carries.
    EXPECT_EQ(node.fileName(), d.dir.file(c.file));
    (void)top;
  }
}

TEST(Connect, FileLoadedInAnEditorIsRefused) {
  Demo d;
  OpenDocument buffer;
  d.file("Reader").setOpenDocument(&buffer);
  // reader.spr is open through Reader, so binding Controller to the same file is refused.
  EXPECT_FALSE(d.editor.connect(d.file("Controller"), d.dir.file("reader.spr")));
  EXPECT_EQ(d.ui.errors,
            std::vector<std::string>{"Connect: Failed to connect to file \n" +
                                     d.dir.file("reader.spr") + "\nFile is loaded in an editor"});
  // Detached before the local buffer goes out of scope.
  d.file("Reader").setOpenDocument(nullptr);
  d.expectUnchanged();
}

TEST(Disconnect, KeepsAsRootAndDeletesOnlyWhenConfirmed) {
  Demo d;
  // IO leaves Demo and becomes a root placed after Design, keeps its subtree and loses its file,
  // while io.sbk stays on disk.
  ASSERT_TRUE(d.editor.disconnect(d.file("IO"), {true, false}));
  EXPECT_EQ(d.rootNames(),
            (std::vector<std::string>{"Design", "IO", "Behaviour", "Documents", "Tool set home"}));
  EXPECT_EQ(d.childNames("IO"), std::vector<std::string>{"Reader"}) << "its subtree goes along";
  EXPECT_EQ(d.file("IO").fileName(), "");
  EXPECT_TRUE(fs::exists(d.dir.file("io.sbk")));
  d.expectUndoable();
  // expectUndoable leaves the edit redone; undo it so Util is tested from the opened state.
  ASSERT_TRUE(d.editor.undo());

  // Deleting asks, and says that Undo will not bring the file back.
  d.ui.byId[QuestionId::kDeleteFile] = 1;
  EXPECT_FALSE(d.editor.disconnect(d.file("Util"), {false, true}));
  ASSERT_EQ(d.ui.asked.size(), 1u);
  EXPECT_NE(d.ui.asked[0].text.find("not the deleted file"), std::string::npos);
  EXPECT_TRUE(fs::exists(d.dir.file("util.sun")));
  d.ui.byId[QuestionId::kDeleteFile] = 0;
  ASSERT_TRUE(d.editor.disconnect(d.file("Util"), {false, true}));
  EXPECT_FALSE(fs::exists(d.dir.file("util.sun")));
  // Undo restores the node's binding to util.sun and the system as opened; the file on disk is not
  // checked here.
  ASSERT_TRUE(d.editor.undo());
  EXPECT_EQ(d.file("Util").fileName(), d.dir.file("util.sun"));
  EXPECT_EQ(snapshot(d.current), d.original);
}

TEST(Remove, SubtreeGoesOrItsDocumentsBecomeRoots) {
  Demo d;
  // With the first flag false the whole subtree goes, so Controller vanishes from the system file;
  // with true, as below, Ctrl's children take its place among the roots, right after Design.
  ASSERT_TRUE(d.editor.remove(d.find("Ctrl"), {false, false}));
  EXPECT_EQ(d.childNames("Demo"), (std::vector<std::string>{"IO"}));
  EXPECT_EQ(writeSystemFile(d.current.system()).find("Controller"), std::string::npos);
  d.expectUndoable();
  ASSERT_TRUE(d.editor.undo());

  ASSERT_TRUE(d.editor.remove(d.find("Ctrl"), {true, false}));
  EXPECT_EQ(d.rootNames(), (std::vector<std::string>{"Design", "Controller", "Compute", "Behaviour",
                                                     "Documents", "Tool set home"}));
  EXPECT_EQ(d.current.edits().undoName(), "Remove Ctrl");
  d.expectUndoable();
}

TEST(Remove, LinksIntoTheRemovedSubtreeLeaveAndComeBack) {
  Demo d;
  // Reader depends on Controller (the example's one link); Controller goes with Ctrl.
  ASSERT_TRUE(d.file("Reader").hasLinks());
  // Removing Ctrl takes Controller and with it Reader's link; undo brings back a link aimed at the
  // Controller node now in the tree.
  ASSERT_TRUE(d.editor.remove(d.find("Ctrl"), {false, false}));
  EXPECT_FALSE(d.file("Reader").hasLinks());
  d.expectUndoable();
  ASSERT_TRUE(d.editor.undo());
  ASSERT_EQ(d.file("Reader").links().size(), 1u);
  EXPECT_EQ(d.file("Reader").links()[0]->target(), &d.find("Controller"));
}

TEST(Move, AmongSiblingsAndRootsWithinBounds) {
  Demo d;
  KRVNode& io = d.find("IO");
  // IO is the last child of Demo, so it cannot go down, and the refusal leaves nothing to undo.
  EXPECT_FALSE(StructureEditor::canMove(d.current, io, false));
  EXPECT_FALSE(d.editor.moveDown(io));
  d.expectUnchanged();
  ASSERT_TRUE(d.editor.moveUp(io));
  EXPECT_EQ(d.childNames("Demo"), (std::vector<std::string>{"IO", "Ctrl"}));
  EXPECT_EQ(d.current.system().selectedNode(), &io);
  d.expectUndoable();
  // The roots here are Design, Behaviour, Documents and Tool set home, so moving the first one
  // down puts Behaviour first.
  ASSERT_TRUE(d.editor.moveDown(*d.current.roots()[0]));
  EXPECT_EQ(d.rootNames().front(), "Behaviour");
}

TEST(EditHistory, UndoLabelsAndClearedByOpenAndNew) {
  Demo d;
  CommandRegistry commands;
  installEditCommands(commands, d.current);
  EXPECT_EQ(commands.label("undo"), "U&ndo\tCtrl+Z");
  // Nothing to undo yet: the command is not sensitive and its label carries no edit name.
  EXPECT_FALSE(commands.sensitive("undo", {d.ui, nullptr}));
  ASSERT_TRUE(d.editor.remove(d.find("Controller"), {}));
  EXPECT_EQ(commands.label("undo"), "U&ndo Remove Controller\tCtrl+Z");
  EXPECT_TRUE(commands.sensitive("undo", {d.ui, nullptr}));
  EXPECT_TRUE(commands.run("undo", {d.ui, nullptr}));
  EXPECT_EQ(commands.label("redo"), "Red&o Remove Controller\tCtrl+Y");
  EXPECT_EQ(snapshot(d.current), d.original);
  // A new system clears both directions of the history.
  d.current.newSystem();
  EXPECT_FALSE(d.current.edits().canUndo());
  EXPECT_FALSE(d.current.edits().canRedo());
}

TEST(EditHistory, SaveInBetweenKeepsTheModifiedStateTrue) {
  Demo d;
  // The save makes the moved tree the file's state; undo then moves away from it and marks the
  // system modified, and redo comes back and clears the mark.
  ASSERT_TRUE(d.editor.moveUp(d.find("IO")));
  std::string err;
  ASSERT_TRUE(d.current.saveSystem(&err)) << err;
  EXPECT_FALSE(d.current.isModified());
  ASSERT_TRUE(d.editor.undo());
  EXPECT_TRUE(d.current.isModified()) << "the file holds the moved tree";
  ASSERT_TRUE(d.editor.redo());
  EXPECT_FALSE(d.current.isModified());
}

TEST(RenameFile, EveryReferenceFollowsAndUndoMovesTheFileBack) {
  Demo d;
  fs::create_directory(d.dir.file("texts"));
  const std::string from = d.dir.file("notes.txt"), to = d.dir.file("texts/notes.txt");
  // Counts link endpoints whose file is exactly the given path.
  auto endpointsOn = [&](const std::string& file) {
    int n = 0;
    for (const auto& e : d.current.links().endpoints()) n += e->file == file;
    return n;
  };
  ASSERT_EQ(endpointsOn(from), 2);
  // Into a directory: the file keeps its name.
  ASSERT_TRUE(d.editor.renameFile(d.file("Notes"), "texts"));
  EXPECT_TRUE(fs::exists(to));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(d.file("Notes").fileName(), to);
  EXPECT_EQ(endpointsOn(to), 2);
  EXPECT_TRUE(d.current.isLinkFileModified());
  EXPECT_NE(snapshot(d.current).find(" texts/notes.txt "), std::string::npos)
      << "the group file names the new path";
  // Undo moves the file back on disk, puts the endpoints back and clears the link file's mark;
  // redo moves it again.
  ASSERT_TRUE(d.editor.undo());
  EXPECT_TRUE(fs::exists(from));
  EXPECT_FALSE(fs::exists(to));
  EXPECT_EQ(endpointsOn(from), 2);
  EXPECT_FALSE(d.current.isLinkFileModified());
  EXPECT_EQ(snapshot(d.current), d.original);
  ASSERT_TRUE(d.editor.redo());
  EXPECT_TRUE(fs::exists(to));
  EXPECT_EQ(endpointsOn(to), 2);
}

// The window's Save writes the link file with the system file once an edit moved endpoints, and
// an undo after that save leaves the link file to be written again.
TEST(RenameFile, SaveWritesTheLinkFileAndUndoAfterASaveNeedsAnother) {
  Demo d;
  const std::string links = d.dir.file("demo.sli");
  // Reads the link file from disk, so it tests what was saved, not what is held in memory.
  auto linkFileNames = [&](const std::string& name) {
    return test::readText(links).find("(TEXT, " + name + ")") != std::string::npos;
  };
  ASSERT_TRUE(linkFileNames("notes.txt"));
  ASSERT_TRUE(d.editor.renameFile(d.file("Notes"), "design-notes.txt"));
  std::string err;
  ASSERT_TRUE(d.current.saveSystem(&err)) << err;
  EXPECT_FALSE(d.current.isLinkFileModified());
  EXPECT_TRUE(linkFileNames("design-notes.txt"));
  EXPECT_FALSE(linkFileNames("notes.txt"));
  // After the save the link file on disk names design-notes.txt; undo brings back notes.txt in
  // memory, so the link file must be written again.
  ASSERT_TRUE(d.editor.undo());
  EXPECT_TRUE(d.current.isLinkFileModified()) << "the saved link file names the renamed file";
  ASSERT_TRUE(d.current.saveSystem(&err)) << err;
  EXPECT_TRUE(linkFileNames("notes.txt"));
  EXPECT_FALSE(linkFileNames("design-notes.txt"));
}

TEST(RenameFile, RefusalsLeaveDiskAndSystemAlone) {
  const struct {
    const char* node;
    const char* to;
    std::string error;
  } cases[] = {
      {"Reader", "io.sbk",
       "Rename File: Can not rename\n%D/reader.spr\nto\n%D/io.sbk:\nFile exists"},
      {"Reader", "nowhere/reader.spr",
       "Rename File: Can not rename\n%D/reader.spr\nto\n%D/nowhere/reader.spr:\nNo such file or "
       "directory"},
      {"Design", "design.txt", "Rename File: Area Design\nhas no file to rename"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    Demo d;
    // The scratch directory's entries before and after must match: a refused rename touches no
    // file.
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(d.dir.path)) before.push_back(e.path().string());
    // Design has no file, which gives the third message.
    EXPECT_FALSE(d.editor.renameFile(d.file(c.node), c.to));
    std::string error = c.error;
    // %D occurs twice in these messages, so every occurrence is replaced.
    for (size_t at; (at = error.find("%D")) != std::string::npos;) error.replace(at, 2, d.dir.path);
    EXPECT_EQ(d.ui.errors, std::vector<std::string>{error});
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(d.dir.path)) after.push_back(e.path().string());
    EXPECT_EQ(after, before);
    d.expectUnchanged();
  }
}

// The batch command through the real program: the files listed afterwards, the group file and
// the link file all name the new path.
TEST(RenameFile, BatchCommandMendsSystemGroupAndLinkFiles) {
  test::ScratchDir dir;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  fs::create_directory(dir.file("texts"));
  // -mv takes the old path, the new path and the system file.
  test::ProgramRun moved = test::runTrellisor(dir.path, "-mv notes.txt texts/notes.txt demo.krv");
  EXPECT_EQ(moved.exitCode, 0) << moved.err;
  EXPECT_TRUE(fs::exists(dir.file("texts/notes.txt")));
  EXPECT_FALSE(fs::exists(dir.file("notes.txt")));
  test::ProgramRun files = test::runTrellisor(dir.path, "-files demo.krv");
  EXPECT_NE(files.out.find(dir.file("texts/notes.txt") + "\n"), std::string::npos) << files.out;
  EXPECT_EQ(files.out.find(dir.file("notes.txt") + "\n"), std::string::npos) << files.out;
  std::string links = test::readText(dir.file("demo.sli"));
  EXPECT_EQ(links.find("(TEXT, notes.txt)"), std::string::npos) << links;
  EXPECT_NE(links.find("2 (TEXT, texts/notes.txt)"), std::string::npos) << links;
  EXPECT_NE(links.find("3 (TEXT, texts/notes.txt)"), std::string::npos) << links;
  EXPECT_NE(test::readText(dir.file("documents.krg")).find(" texts/notes.txt "), std::string::npos);

  // A file no document is bound to, and a target that exists, change nothing.
  const std::string system = test::readText(dir.file("demo.krv"));
  // stray.txt belongs to no document and ctrl.sbk already exists: each run exits with 1, says why
  // on stderr and leaves demo.krv as it was.
  for (const char* args : {"-mv stray.txt other.txt demo.krv", "-mv io.sbk ctrl.sbk demo.krv"}) {
    test::ProgramRun refused = test::runTrellisor(dir.path, args);
    EXPECT_EQ(refused.exitCode, 1) << args;
    EXPECT_FALSE(refused.err.empty()) << args;
    EXPECT_EQ(test::readText(dir.file("demo.krv")), system) << args;
  }
  EXPECT_TRUE(fs::exists(dir.file("io.sbk")));
}

TEST(Associate, OneAssociationPerPairAndUndoable) {
  Demo d;
  ASSERT_TRUE(d.editor.associate(d.file("Controller"), d.find("Notes")));
  ASSERT_EQ(d.file("Controller").links().size(), 1u);
  // An association gets direction 0 and a label naming the target, and it shows in the system
  // file.
  EXPECT_EQ(d.file("Controller").links()[0]->direction(), 0);
  EXPECT_EQ(d.file("Controller").links()[0]->label(), "Associated with Notes");
  EXPECT_NE(writeSystemFile(d.current.system()).find("Notes/'"), std::string::npos);
  d.expectUndoable();
  // expectUndoable left the association redone, so the same pair is refused, as is a node with
  // itself; the undo depth stays 1.
  EXPECT_FALSE(d.editor.associate(d.file("Controller"), d.find("Notes"))) << "already there";
  EXPECT_FALSE(d.editor.associate(d.file("Controller"), d.find("Controller")));
  EXPECT_EQ(d.current.edits().undoDepth(), 1u);
}

TEST(GroupFile, ChosenFileIsWrittenWithTheSystemAndAnExistingOneAsksFirst) {
  Demo d;
  // io.krg does not exist yet, so no question is asked.
  ASSERT_TRUE(d.editor.setGroupFile(d.find("IO"), "io.krg"));
  EXPECT_TRUE(d.ui.asked.empty());
  d.expectUndoable();
  std::string err;
  ASSERT_TRUE(d.current.saveSystem(&err)) << err;
  // After the save the IO row of the system file names io.krg, and io.krg holds the row for
  // Reader, which the group took out of the system file.
  EXPECT_NE(test::readText(d.dir.file("demo.krv")).find("\n2 38 IO io.krg 0 "), std::string::npos);
  EXPECT_NE(test::readText(d.dir.file("io.krg")).find("\n1 5 Reader reader.spr "),
            std::string::npos)
      << test::readText(d.dir.file("io.krg"));

  // 1 declines the question about the existing file, so Ctrl gets no group and nothing changes.
  d.ui.byId[QuestionId::kGroupFileExists] = 1;
  const std::string saved = snapshot(d.current);
  EXPECT_FALSE(d.editor.setGroupFile(d.find("Ctrl"), "io.krg"));
  ASSERT_EQ(d.ui.asked.size(), 1u);
  EXPECT_EQ(d.ui.asked[0].text,
            "CM Group file " + d.dir.file("io.krg") + "\nalready exists. Continue anyway?");
  EXPECT_EQ(snapshot(d.current), saved);
}

// The "CM Group" rows come from the group records: on open, with Group File, after Undo and Redo,
// after removing a row (which puts the subtree back into the system file), after reading a group
// again, and after a save and a reopen, which write and read the same bytes.
TEST(GroupFile, RowsFollowTheGroupsThroughEditsSavesAndReopens) {
  Demo d;
  using Rows = std::vector<std::string>;
  // The example opens with one group, on Documents.
  const Rows opened{"Documents: CM Group Documents"};
  EXPECT_EQ(groupRows(d.current), opened);

  ASSERT_TRUE(d.editor.setGroupFile(d.find("IO"), "io.krg"));
  const Rows grouped{"IO: CM Group IO", "Documents: CM Group Documents"};
  EXPECT_EQ(groupRows(d.current), grouped);
  // The grouped node is expanded and its row is its first child, named like the node.
  EXPECT_TRUE(d.find("IO").expanded()) << "the new row is in sight";
  EXPECT_EQ(d.childNames("IO"), (std::vector<std::string>{"IO", "Reader"}));
  d.expectUndoable();
  EXPECT_EQ(groupRows(d.current), grouped);
  ASSERT_TRUE(d.editor.undo());
  EXPECT_EQ(groupRows(d.current), opened);
  ASSERT_TRUE(d.editor.redo());

  // Group File again on a grouped node renames its group; the row follows.
  d.ui.byId[QuestionId::kGroupFileExists] = 0;
  ASSERT_TRUE(d.editor.setGroupFile(d.find("Reader"), "reader.krg"));
  // A second Group File on IO renames its group to inout.krg; IO keeps one row, now beside
  // Reader's.
  ASSERT_TRUE(d.editor.setGroupFile(d.find("IO"), "inout.krg"));
  EXPECT_EQ(groupRows(d.current),
            (Rows{"IO: CM Group IO", "Reader: CM Group Reader", "Documents: CM Group Documents"}));
  // Two undos take back both group edits, leaving only IO's first group.
  ASSERT_TRUE(d.editor.undo());
  ASSERT_TRUE(d.editor.undo());
  EXPECT_EQ(groupRows(d.current), grouped);

  // Neither moved, nor grouped, nor a new root when its document goes and its children stay.
  KRVNode* row = groupRowOf(d.find("IO"));
  ASSERT_TRUE(row);
  // The row cannot be moved, grouped or associated with.
  EXPECT_FALSE(StructureEditor::canMove(d.current, *row, false));
  EXPECT_FALSE(d.editor.setGroupFile(*row, "row.krg"));
  EXPECT_FALSE(d.editor.associate(d.file("Reader"), *row));
  // Adding on the row adds below IO, after Reader.
  ASSERT_TRUE(d.editor.addNew(row, {5, "Timer", ""}));
  EXPECT_EQ(d.childNames("IO"), (std::vector<std::string>{"IO", "Reader", "Timer"}))
      << "what is added on the row goes below its document";
  ASSERT_TRUE(d.editor.undo());
  // Removing IO while keeping its children as roots: the row does not become a root, and IO's
  // group goes with IO.
  ASSERT_TRUE(d.editor.remove(d.find("IO"), {true, false}));
  for (const std::string& root : d.rootNames()) EXPECT_NE(root, "IO") << "the row became a root";
  EXPECT_EQ(groupRows(d.current), opened);
  ASSERT_TRUE(d.editor.undo());
  EXPECT_EQ(groupRows(d.current), grouped);

  // Removing the row ends the group: the system file holds the subtree again.
  ASSERT_TRUE(d.editor.remove(*groupRowOf(d.find("IO")), {}));
  EXPECT_EQ(groupRows(d.current), opened);
  EXPECT_EQ(snapshot(d.current), d.original);
  EXPECT_EQ(d.current.edits().undoName(), "Remove CM Group IO");
  ASSERT_TRUE(d.editor.undo());
  EXPECT_EQ(groupRows(d.current), grouped);

  std::string err;
  ASSERT_TRUE(d.current.saveSystem(&err)) << err;
  const std::string systemText = test::readText(d.dir.file("demo.krv"));
  const std::string groupText = test::readText(d.dir.file("io.krg"));
  KWStringOutputStream log;
  // Reading every group again after the save updates two, IO's and Documents', and each still has
  // one row.
  GroupUpdateCount count = updateGroups(d.current, nullptr, true, log, &err);
  EXPECT_EQ(count.updated, 2) << err << log.str();
  EXPECT_EQ(groupRows(d.current), grouped) << "read again, each group keeps one row";

  CurrentSystem reopened;
  reopened.setLog(&log);
  ASSERT_TRUE(reopened.openSystem(d.dir.file("demo.krv"), true, &err)) << err;
  EXPECT_EQ(groupRows(reopened), grouped);
  ASSERT_TRUE(reopened.saveSystem(&err)) << err;
  // A fresh open of the saved files followed by a save writes exactly the same bytes for the
  // system and the group file.
  EXPECT_EQ(test::readText(d.dir.file("demo.krv")), systemText);
  EXPECT_EQ(test::readText(d.dir.file("io.krg")), groupText);
}

// What another tool gets back from the two add-existing requests, and what they add.
TEST(EditRequests, AddExistingBelowADocumentOrAsRoots) {
  Demo d;
  fs::create_directories(d.dir.file("more/deeper"));
  test::writeDiagram(d.dir.file("more/spare.spr"), "Spare", 5);
  test::writeDiagram(d.dir.file("more/deeper/inner.spd"), "Inner", 6);
  test::writeText(d.dir.file("data.xyz"), "x\n");
  ServiceRequestTable table;
  installEditRequests(table, d.current);
  // Runs a request through its handler and returns the reply body.
  auto serve = [&](int number, const std::string& body) {
    return table.find(number)->handler(ServiceRequest{number, 7, body}).body();
  };
  // A reply starting 0 means success here and 2 a refusal with a quoted message; 5128 names the
  // parent by document name and needs four fields, 5157 names it by file and adds a directory,
  // sub-directories included, as Inner under Util shows.
  const struct {
    int number;
    std::string body;
    std::string reply;  // a reply starting so
  } cases[] = {
      {5128, "more/spare.spr IO 0 0", "0 1 "},
      {5128, "data.xyz \"\" 0 0", "2 \"Could not add the file since the Add Existing\n"},
      {5128, "more/spare.spr Nowhere 0 0", "2 \"No document Nowhere in the system\" "},
      {5128, "more/spare.spr IO 0", "2 \"Bad parameters\n"},
      {5157, "more " + d.dir.file("util.sun") + " 1", "0 1 "},  // below Util, named by its file
      {5157, "gone.spr \"\" 0", "2 \"Error when checking file\n"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(serve(c.number, c.body).starts_with(c.reply))
        << c.number << " " << c.body << ": " << serve(c.number, c.body);
  // Only the two successful adds changed the tree: Spare below IO, and Spare and Inner below Util.
  EXPECT_EQ(d.childNames("IO"), (std::vector<std::string>{"Reader", "Spare"}));
  EXPECT_EQ(d.childNames("Util"), (std::vector<std::string>{"Worker", "Spare", "Inner"}));
  for (int number : {5128, 5157}) EXPECT_FALSE(table.allowedWhileBusy(number));
  // In viewer mode the request is answered with an error and the system stays as it was.
  d.current.guard().setViewer(true);
  std::string before = snapshot(d.current);
  EXPECT_TRUE(serve(5128, "more/spare.spr IO 0 0").starts_with("2 ")) << "a viewer adds nothing";
  EXPECT_EQ(snapshot(d.current), before);
}

// A long random run of edits, undone step by step back to the start and redone to the end: every
// state on the way equals the one recorded when it was first reached, byte for byte.
TEST(EditHistory, RandomRunsUndoAndRedoExactly) {
  Demo d;
  test::writeDiagram(d.dir.file("extra.spr"), "Extra", 5);
  test::writeText(d.dir.file("extra.txt"), "x\n");
  d.ui.byId[QuestionId::kConnectAnyway] = 0;
  d.ui.byId[QuestionId::kGroupFileExists] = 0;
  std::string err;
  ASSERT_TRUE(d.current.saveSystem(&err)) << err;
  const std::string savedAtStart = test::readText(d.dir.file("demo.krv"));
  // Fixed seed: every run does the same edits, so a failure reproduces.
  std::mt19937 random(20261213);
  // n must be above zero; anyNode checks for an empty list before calling.
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto anyNode = [&](bool filesOnly) -> KRVNode* {
    std::vector<KRVNode*> nodes;
    d.current.system().walk([&](KRVNode& n) {
      if (n.kind() != NodeKind::kPage && (!filesOnly || n.isFileNode())) nodes.push_back(&n);
      return true;
    });
    return nodes.empty() ? nullptr : nodes[pick(nodes.size())];
  };
  // addExisting picks only the first two, which no document uses at the start; connect picks from
  // all five.
  const char* files[] = {"extra.spr", "extra.txt", "reader.spr", "demo.ssy", "notes.txt"};
  // states mirrors the undo stack: states[k] is the snapshot after k undoable edits, and
  // states.back() is the current one.
  std::vector<std::string> states{snapshot(d.current)};
  int edits = 0;
  // Runs until 1000 edits succeed; i caps attempts at 20000 so constant refusals end the test.
  for (int i = 0; edits < 1000; ++i) {
    ASSERT_LT(i, 20000) << "too many refused edits";
    KRVNode* node = anyNode(false);
    OFileNode* file = static_cast<OFileNode*>(anyNode(true));
    bool done = false;
    // Eleven choices, 0 to 10: eight kinds of edit with moves taking two slots, plus undo and
    // redo.
    switch (pick(11)) {
      case 0:
        // A quarter of new documents go to the roots; half are processes of type 5, half texts.
        done = d.editor.addNew(pick(4) ? node : nullptr,
                               {pick(2) ? 5 : 33, "N" + std::to_string(i), ""});
        break;
      case 1:
        done = d.editor.addExisting(node, {files[pick(2)]});
        break;
      case 2:
        if (file) done = d.editor.connect(*file, files[pick(std::size(files))]);
        break;
      case 3:
        // Only a connected file can be disconnected; half the time it is kept as a root.
        if (file && !file->fileName().empty())
          done = d.editor.disconnect(*file, {pick(2) == 0, false});
        break;
      case 4:
        // Removing whole subtrees empties the system fast; keep most children.
        if (node) done = d.editor.remove(*node, {pick(4) != 0, false});
        break;
      case 5:
      case 6:
        if (node) done = pick(2) ? d.editor.moveUp(*node) : d.editor.moveDown(*node);
        break;
      case 9:
        if (file && node) done = d.editor.associate(*file, *node);
        break;
      case 10:
        // Directories are not given group files.
        if (node && node->kind() != NodeKind::kDirectory)
          done = d.editor.setGroupFile(*node, "g" + std::to_string(pick(3)) + ".krg");
        break;
      case 7:
        // Undo pops and must land exactly on the state recorded when it was first reached; the
        // size check keeps the opened state on the stack.
        if (states.size() > 1 && d.editor.undo()) {
          states.pop_back();
          ASSERT_EQ(snapshot(d.current), states.back()) << "undo at edit " << edits;
        }
        continue;
      case 8:
        // A redo moves forward again and records where it lands.
        if (d.editor.redo()) states.push_back(snapshot(d.current));
        continue;
    }
    if (!done) {
      ASSERT_EQ(snapshot(d.current), states.back()) << "a refused edit changed the system";
      continue;
    }
    // A new edit must clear whatever was left to redo.
    if (d.editor.redo()) FAIL() << "an edit leaves nothing to redo";
    (void)groupRows(d.current);  // every group shows its one row
    states.push_back(snapshot(d.current));
    ++edits;
  }
  // Kept for the redo pass after states is emptied down to the start.
  const std::vector<std::string> reached = states;
  while (states.size() > 1) {
    ASSERT_TRUE(d.editor.undo());
    states.pop_back();
    ASSERT_EQ(snapshot(d.current), states.back());
  }
  // Back at the start: nothing left to undo, not modified, and a save writes the same bytes as the
  // save made before the run.
  EXPECT_FALSE(d.editor.undo());
  EXPECT_FALSE(d.current.isModified());
  ASSERT_TRUE(d.current.saveSystem(&err)) << err;
  EXPECT_EQ(test::readText(d.dir.file("demo.krv")), savedAtStart);
  // Redo replays the whole history, reaching each recorded state in turn.
  for (size_t k = 1; k < reached.size(); ++k) {
    ASSERT_TRUE(d.editor.redo());
    ASSERT_EQ(snapshot(d.current), reached[k]) << "redo " << k;
  }
  EXPECT_FALSE(d.editor.redo());
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// The example's Ctrl block with three pages: the process reference on the first, the procedure
// reference on the second and a comment on the third.
void threePageCtrl(const std::string& dir) {
  // krvstore put-tree replaces one component of ctrl.sbk with a tree read from stdin; each tree
  // goes through tree.txt in the scratch directory.
  const std::string krvstore = test::program("krvstore") + " put-tree " + dir + "/ctrl.sbk 9 ";
  auto put = [&](const std::string& component, const std::string& tree) {
    test::writeText(dir + "/tree.txt", tree);
    test::readCommand(krvstore + "'" + component + "' < " + dir + "/tree.txt");
  };
  std::string order = "attr 1 int=21\n";
  const char* pages[] = {"Interaction", "Procedures", "Notes"};
  // The page order names the three pages in order: Interaction, Procedures, Notes.
  for (int i = 0; i < 3; ++i)
    order += "node 33 id=" + std::to_string(i + 1) +
             " extra=0,0 {\n  attr 8 int=" + std::to_string(i ? 2 : 1) + "\n  attr 12 text=\"" +
             pages[i] + "\"\n  attr 29 int=" + std::to_string(i + 1) +
             "\n  attr 50 int=0\n  attr 51 int=0\n}\n";
  put("!%()PageOrder", order);
  // A page component holds one symbol of the given kind whose text is the given string.
  auto page = [&](const std::string& name, int kind, const std::string& text) {
    put(name, "attr 13 text=\"" + name + "\"\nnode 31 id=1 extra=0,0 {\n  node " +
                  std::to_string(kind) + " id=10 extra=0,0 {\n    attr 12 text=\"" + text +
                  "\"\n  }\n}\n");
  };
  page("Interaction", 40, "Controller(1, 1)");
  page("Procedures", 36, "Compute");
  page("Notes", 54, "Ctrl runs the work");
}

// Runs a krvstore subcommand on a file; stderr is merged so an error shows in the compared text.
std::string krvstore(const std::string& command, const std::string& file) {
  return test::readCommand(test::program("krvstore") + " " + command + " " + file + " 2>&1");
}

// Split of a three-page diagram, then Join of its parts: the pages and reference symbols come
// out as they went in, the parent names both parts in between, and Undo brings the files back.
TEST(SplitJoin, ThreePagesSplitAndJoinedAgainAsTheyWere) {
  Demo d;
  threePageCtrl(d.dir.path);
  const std::string ctrl = d.dir.file("ctrl.sbk"), demo = d.dir.file("demo.ssy");
  // Pages and references of Ctrl, and the parent's references and bytes, before the split, for
  // comparing after Undo and Join.
  const std::string pages = krvstore("pages", ctrl), refs = krvstore("refs", ctrl);
  const std::string parentRefs = krvstore("refs", demo), parentBytes = test::readText(demo);
  ASSERT_EQ(std::count(pages.begin(), pages.end(), '\n'), 3) << pages;
  ASSERT_NE(parentRefs.find("2\tCtrl\t10\t"), std::string::npos) << parentRefs;

  auto& node = static_cast<DiagramNode&>(d.find("Ctrl"));
  // Part files are proposed beside the diagram: the node name, _PartN and the diagram's suffix.
  EXPECT_EQ(d.editor.proposedPartFile(node, 1), d.dir.file("Ctrl_Part1.sbk"));
  EXPECT_EQ(d.editor.proposedPartFile(node, 2), d.dir.file("Ctrl_Part2.sbk"));
  // Part one takes the pages before Procedures, part two Procedures and Notes.
  ASSERT_TRUE(d.editor.split(node, {"Procedures", "Ctrl_Part1.sbk", "Ctrl_Part2.sbk"}))
      << (d.ui.errors.empty() ? "" : d.ui.errors.back());
  const std::string one = d.dir.file("Ctrl_Part1.sbk"), two = d.dir.file("Ctrl_Part2.sbk");
  // Offset just past the first newline: the first page line goes to part one and the rest to part
  // two.
  size_t firstLine = pages.find('\n') + 1;
  EXPECT_EQ(krvstore("pages", one), pages.substr(0, firstLine));
  EXPECT_EQ(krvstore("pages", two), pages.substr(firstLine));
  // Each part's heading and name are its own file stem.
  EXPECT_EQ(krvstore("heading", one), "block Ctrl_Part1\n");
  EXPECT_EQ(krvstore("heading", two), "block Ctrl_Part2\n");
  EXPECT_NE(krvstore("info", two).find("name: Ctrl_Part2\n"), std::string::npos);
  EXPECT_NE(krvstore("refs", one).find("5\tController\t10\t"), std::string::npos);
  EXPECT_EQ(krvstore("refs", one).find("Compute"), std::string::npos);
  EXPECT_NE(krvstore("refs", two).find("6\tCompute\t10\t"), std::string::npos);
  // The parent now refers to both parts and no longer to Ctrl.
  const std::string splitRefs = krvstore("refs", demo);
  EXPECT_NE(splitRefs.find("2\tCtrl_Part1\t10\t"), std::string::npos) << splitRefs;
  EXPECT_NE(splitRefs.find("2\tCtrl_Part2\t"), std::string::npos) << splitRefs;
  EXPECT_EQ(splitRefs.find("\tCtrl\t"), std::string::npos) << splitRefs;
  // The parts take Ctrl's place under Demo, each with the children its references name.
  EXPECT_EQ(d.childNames("Demo"), (std::vector<std::string>{"Ctrl_Part1", "Ctrl_Part2", "IO"}));
  EXPECT_EQ(d.childNames("Ctrl_Part1"), std::vector<std::string>{"Controller"});
  EXPECT_EQ(d.childNames("Ctrl_Part2"), std::vector<std::string>{"Compute"});
  EXPECT_EQ(d.current.edits().undoName(), "Split Ctrl");

  // Undo takes the files back too: the parts are gone and the parent is as it was.
  ASSERT_TRUE(d.editor.undo());
  EXPECT_EQ(snapshot(d.current), d.original);
  EXPECT_FALSE(fs::exists(one));
  EXPECT_FALSE(fs::exists(two));
  EXPECT_EQ(test::readText(demo), parentBytes);
  ASSERT_TRUE(d.editor.redo());
  EXPECT_EQ(krvstore("refs", demo), splitRefs);

  auto& partOne = static_cast<DiagramNode&>(d.find("Ctrl_Part1"));
  // From part one the joined file is proposed as the node name without _Part1, Ctrl.sbk.
  EXPECT_EQ(d.editor.proposedJoinFile(partOne), d.dir.file("Ctrl.sbk"));
  d.ui.byId[QuestionId::kOverwrite] = 0;
  // ctrl.sbk is still on disk, so one Overwrite question comes and is answered 0.
  ASSERT_TRUE(d.editor.join(partOne, "ctrl.sbk"))
      << (d.ui.errors.empty() ? "" : d.ui.errors.back());
  EXPECT_EQ(d.ui.askedIds(), std::vector<QuestionId>{QuestionId::kOverwrite})
      << "ctrl.sbk is there still";
  // Pages, references and heading match the diagram before the split, and the parent refers to
  // Ctrl alone again.
  EXPECT_EQ(krvstore("pages", ctrl), pages);
  EXPECT_EQ(krvstore("refs", ctrl), refs);
  EXPECT_EQ(krvstore("heading", ctrl), "block Ctrl\n");
  EXPECT_EQ(krvstore("refs", demo), parentRefs);
  // The join leaves a node selected; clearing it keeps the selection out of the comparison with
  // the opened state.
  d.current.system().setSelectedNode(nullptr);
  EXPECT_EQ(snapshot(d.current), d.original) << "the tree is as it was before the split";
}

// Refusals leave the tree and every file as they were.
TEST(SplitJoin, RefusalsChangeNothing) {
  Demo d;
  threePageCtrl(d.dir.path);
  fs::create_directory(d.dir.file("locked"));
  // The owner may read and enter locked but not write in it.
  fs::permissions(d.dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  auto& ctrl = static_cast<DiagramNode&>(d.find("Ctrl"));
  // Interaction is the first page and cannot start part two; the parts must be two different
  // files, and their paths are checked before anything is written.
  const struct {
    SplitInput input;
    std::string error;  // the start of the error shown
  } cases[] = {
      {{"Interaction", "a.sbk", "b.sbk"},
       "Split SDL diagram: " + d.dir.file("ctrl.sbk") +
           "\nhas no page Interaction after its first page"},
      {{"Elsewhere", "a.sbk", "b.sbk"},
       "Split SDL diagram: " + d.dir.file("ctrl.sbk") + "\nhas no page Elsewhere"},
      {{"Notes", "a.sbk", "a.sbk"}, "Split SDL diagram: Both parts can not be saved in"},
      {{"Notes", "a.sbk", "locked/b.sbk"},
       "Split SDL diagram: " + d.dir.file("locked") + " is a read-only directory"},
      {{"Notes", "missing/a.sbk", "b.sbk"},
       "Split SDL diagram: Error when checking file\n" + d.dir.file("missing") +
           ":\nPath does not exist"},
      {{"Notes", "", "b.sbk"}, "Split SDL diagram: Filename must not be empty"},
  };
  const std::string demoBytes = test::readText(d.dir.file("demo.ssy"));
  for (const auto& c : cases) {
    // The super-user writes into any directory.
    if (::geteuid() == 0 && c.input.partTwo.starts_with("locked/")) continue;
    // One Demo serves every case, so errors are cleared each time; each refusal must leave the
    // undo history empty.
    d.ui.errors.clear();
    EXPECT_FALSE(d.editor.split(ctrl, c.input)) << c.error;
    ASSERT_EQ(d.ui.errors.size(), 1u) << c.error;
    EXPECT_TRUE(d.ui.errors[0].starts_with(c.error)) << d.ui.errors[0];
    d.expectUnchanged();
    EXPECT_FALSE(fs::exists(d.dir.file("a.sbk")));
    EXPECT_FALSE(fs::exists(d.dir.file("b.sbk")));
  }
  EXPECT_EQ(test::readText(d.dir.file("demo.ssy")), demoBytes);
  // An existing target asks first; Cancel leaves it alone.
  test::writeText(d.dir.file("b.sbk"), "kept\n");
  // The existing b.sbk brings an Overwrite question; 1 cancels and its contents stay.
  d.ui.byId[QuestionId::kOverwrite] = 1;
  EXPECT_FALSE(d.editor.split(ctrl, {"Notes", "a.sbk", "b.sbk"}));
  EXPECT_EQ(test::readText(d.dir.file("b.sbk")), "kept\n");
  d.expectUnchanged();
  // Join wants a part two beside a part one.
  d.ui.errors.clear();
  // Ctrl is no part one, so Join is refused and no joined file is proposed.
  EXPECT_FALSE(d.editor.join(ctrl, "joined.sbk"));
  ASSERT_EQ(d.ui.errors.size(), 1u);
  EXPECT_TRUE(d.ui.errors[0].starts_with("Join: ")) << d.ui.errors[0];
  EXPECT_FALSE(fs::exists(d.dir.file("joined.sbk")));
  EXPECT_EQ(d.editor.proposedJoinFile(ctrl), "");
  d.expectUnchanged();
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// The subtree below node as "name file" lines, indented by depth; pages and group rows left out.
std::string outline(const KRVNode& node, int depth = 0) {
  // Two spaces per level, then the name.
  std::string out = std::string(2 * static_cast<size_t>(depth), ' ') + node.name();
  if (const OFileNode* f = asFileNode(&node)) {
    const std::string& file = f->fileName();
    // Only the last path component is shown: with no slash rfind gives npos, and npos + 1 wraps to
    // 0, so the whole name stays.
    out += " " + file.substr(file.rfind('/') + 1);
  }
  out += "\n";
  for (size_t i = 0; i < node.childCount(); ++i)
    if (node.child(i)->kind() != NodeKind::kPage && node.child(i)->kind() != NodeKind::kGroup)
      out += outline(*node.child(i), depth + 1);
  return out;
}

// "Expand substructure" brings the files the reference symbols name, and theirs; "Show in
// editor" hands the added document to the editors, and says so when they cannot show it.
TEST(AddExisting, ExpandSubstructureAndShowInEditor) {
  Demo d;
  std::vector<std::string> shown;
  bool editorsAnswer = true;
  // The hook records each document it is asked to show and returns editorsAnswer; its error text
  // matters only when it returns false.
  d.editor.setShowInEditor([&](OFileNode& node, std::string* err) {
    shown.push_back(node.name());
    *err = "no editor of this kind runs";
    return editorsAnswer;
  });
  const struct {
    std::string file;
    bool expand;
    std::string outline;
  } cases[] = {
      {"demo.ssy", true,
       "Demo demo.ssy\n  Ctrl ctrl.sbk\n    Controller controller.spr\n    Compute compute.spd\n"
       "  IO io.sbk\n    Reader reader.spr\n"},
      {"demo.ssy", false, "Demo demo.ssy\n"},
      {"ctrl.sbk", true, "Ctrl ctrl.sbk\n  Controller controller.spr\n  Compute compute.spd\n"},
      // A process refers to nothing; a text has no reference symbols to follow.
      {"reader.spr", true, "Reader reader.spr\n"},
      {"notes.txt", true, "notes notes.txt\n"},
  };
  for (const auto& c : cases) {
    shown.clear();
    // Added as a root with the case's expand and show switches; the added node is the last root,
    // is selected and is shown once.
    ASSERT_TRUE(d.editor.addExisting(nullptr, {c.file, false, c.expand, true})) << c.file;
    const KRVNode& added = *d.current.roots().back();
    EXPECT_EQ(outline(added), c.outline) << c.file;
    EXPECT_EQ(d.current.system().selectedNode(), &added) << c.file;
    EXPECT_EQ(shown, std::vector<std::string>{added.name()}) << c.file;
    // Each case is undone so the next starts from the opened system.
    ASSERT_TRUE(d.editor.undo());
    d.expectUnchanged();
  }
  EXPECT_TRUE(d.ui.errors.empty());
  // Now the editors refuse: the document is still added, and one error names its type, Process for
  // 5, and the hook's reason.
  editorsAnswer = false;
  shown.clear();
  ASSERT_TRUE(d.editor.addNew(nullptr, {5, "Timer", "controller.spr", true}));
  EXPECT_EQ(shown, (std::vector<std::string>{"Timer"}));
  ASSERT_EQ(d.ui.errors.size(), 1u);
  EXPECT_EQ(d.ui.errors[0],
            "Add New: Could not show Process Timer in an editor:\n"
            "no editor of this kind runs");
  shown.clear();
  // Without the show switch the hook is not called.
  ASSERT_TRUE(d.editor.addNew(nullptr, {5, "Quiet", "", false}));
  EXPECT_TRUE(shown.empty()) << "shown only when asked";
}

// Connect's switches do what Add Existing's do; a file the system holds already is not added
// below the new connection a second time.
TEST(Connect, ExpandSubstructureAndShowInEditor) {
  Demo d;
  std::vector<std::string> shown;
  d.editor.setShowInEditor([&](OFileNode& node, std::string*) {
    shown.push_back(node.name());
    return true;
  });
  // Copies of Ctrl and its two children under copy/, so expanding from copy/ctrl.sbk finds files
  // the system does not yet hold.
  fs::create_directories(d.dir.file("copy"));
  for (const char* f : {"ctrl.sbk", "controller.spr", "compute.spd"})
    fs::copy_file(d.dir.file(f), d.dir.file(std::string("copy/") + f));
  const struct {
    std::string file;
    bool expand, show;
    std::string outline;
  } cases[] = {
      {"copy/ctrl.sbk", true, true,
       "Ctrl ctrl.sbk\n  Controller controller.spr\n  Compute compute.spd\n"},
      {"copy/ctrl.sbk", false, false, "Ctrl ctrl.sbk\n"},
      {"ctrl.sbk", true, false, "Ctrl ctrl.sbk\n"},
  };
  for (const auto& c : cases) {
    shown.clear();
    // A fresh unconnected Ctrl root each time; addNew and connect are two edits, hence two undos
    // below.
    ASSERT_TRUE(d.editor.addNew(nullptr, {2, "Ctrl", "", false}));
    auto& added = static_cast<OFileNode&>(*d.current.roots().back());
    // Connecting to ctrl.sbk, which the system already holds with its children, expands to
    // nothing.
    ASSERT_TRUE(d.editor.connect(added, c.file, c.expand, c.show)) << c.file;
    EXPECT_EQ(outline(added), c.outline) << c.file;
    EXPECT_EQ(shown, c.show ? std::vector<std::string>{"Ctrl"} : std::vector<std::string>{})
        << c.file;
    ASSERT_TRUE(d.editor.undo());
    ASSERT_TRUE(d.editor.undo());
    d.expectUnchanged();
  }
  EXPECT_TRUE(d.ui.errors.empty()) << d.ui.errors.front();
}

}  // namespace
}  // namespace krv
