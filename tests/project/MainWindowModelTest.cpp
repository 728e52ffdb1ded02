// What the main window shows and offers, decided without a display: row contents, the view
// options' visibility, the command tables and their rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/NodeFactory.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"
#include "project/MainCommands.h"
#include "project/ProjectTestUtil.h"
#include "project/QuestionDriver.h"
#include "project/TreeRows.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

// The rows are read as a tree. The tests below treat Demo as below Design, Proc as below Ctrl, and
// Ctrl as stored collapsed. Design's %unconnected% file gives the status ": No connected file",
// and Home's address makes it a bookmark row.
constexpr const char* kSystem =
    "KRV-SYSTEM-6.3\n[DIAGRAMS]\n"
    "0 23 Design %unconnected% 0 0 1 \"\"\n"
    "1 101 Demo /x/demo.ssy 0 0 Demo \"\"\n"
    "2 1005 Worker \"first\" \"second\" 0\n"
    "2 2 Ctrl /x/ctrl.sbk 2 0 Ctrl \"\"\n"
    "3 5 Proc /x/proc.spr 0 0 Proc \"\"\n"
    "0 22 Behaviour - 0 0 \"extra\"\n"
    "1 16 Startup /x/startup.msc 0 0 - \"\"\n"
    "0 55 Home https://example.org 0 0 0 \"\"\n";

// Pairs a read system with a display that records each call it receives as a string, so tests can
// check both the nodes and what was shown.
struct Loaded {
  KRVSystem system;
  test::RecordingDisplay display;
  // Walks the whole tree and returns the first node with that name, or nullptr if none has it.
  KRVNode* find(const std::string& name) {
    KRVNode* found = nullptr;
    system.walk([&](KRVNode& n) {
      if (n.name() == name) found = &n;
      // The walk is told to go on only while nothing has been found.
      return !found;
    });
    return found;
  }
};

// Reads kSystem, attaches the recording display to every root, then clears the record so tests see
// only calls made after loading.
void load(Loaded& l) {
  KWStringOutputStream log;
  std::string messages;
  // A failed ASSERT here returns only from this void helper; the calling test goes on with
  // whatever was read.
  ASSERT_EQ(readSystemFile(kSystem, l.system, true, log, &messages), SystemReadStatus::kRead)
      << messages;
  for (const auto& root : l.system.roots()) root->attachDisplay(&l.display);
  l.display.calls.clear();
}

// Each case gives a node, a set of view options and the expected icon class, picture, label, file
// name and status. With typed options the label gains the type name and the file name is empty:
// Demo gives "virtual Demo" with /x/demo.ssy in the plain view and "virtual System Demo" with no
// file name in the typed one.
TEST(RowContent, LabelsStatusFileNamesAndIcons) {
  Loaded l;
  load(l);
  // Makes Proc's status " : No such file or directory", which starts with a blank, unlike Design's
  // ": No connected file".
  asFileNode(l.find("Proc"))->setFileError("No such file or directory");
  ViewOptions plain;
  ViewOptions typed;
  typed.ShowTypeName = true;
  typed.ShowFileNames = false;
  struct Case {
    const char* node;
    const ViewOptions* view;
    RowContent expected;
  } cases[] = {
      {"Design", &plain, {IconClass::kDataModel, 13, "Design", "", ": No connected file"}},
      {"Demo", &plain, {IconClass::kDataModel, 0, "virtual Demo", "/x/demo.ssy", ""}},
      {"Demo", &typed, {IconClass::kDataModel, 0, "virtual System Demo", "", ""}},
      {"Proc",
       &plain,
       {IconClass::kDataModel, 0, "Proc", "/x/proc.spr", " : No such file or directory"}},
      {"Startup", &plain, {IconClass::kDataModel, 1, "Startup", "/x/startup.msc", ""}},
      {"Worker", &plain, {IconClass::kInstance, 10, "Worker", "", ""}},
      {"Behaviour", &typed, {IconClass::kModule, 14, "Module Behaviour", "", ""}},
      {"Home", &plain, {IconClass::kBookmark, 15, "Home", "", ""}},
  };
  for (const Case& c : cases) {
    KRVNode* node = l.find(c.node);
    ASSERT_NE(node, nullptr) << c.node;
    // Fields are compared one by one so a failure names both the field and the node.
    RowContent got = rowContentFor(*node, *c.view);
    EXPECT_EQ(got.iconClass, c.expected.iconClass) << c.node;
    EXPECT_EQ(got.picture, c.expected.picture) << c.node;
    EXPECT_EQ(got.label, c.expected.label) << c.node;
    EXPECT_EQ(got.fileName, c.expected.fileName) << c.node;
    EXPECT_EQ(got.status, c.expected.status) << c.node;
  }
  // A page made outside the loaded system still gets a row: its label is its name and its icon
  // class is kPage.
  auto page = NodeFactory::page("Main");
  EXPECT_EQ(rowContentFor(*page, plain).label, "Main");
  EXPECT_EQ(rowContentFor(*page, plain).iconClass, IconClass::kPage);
}

TEST(ViewOptionsVisibility, RowsFollowTheSwitchesWithoutTouchingTheStoredState) {
  Loaded l;
  load(l);
  // The written text before the change; comparing it afterwards proves the view options left the
  // stored state alone.
  std::string before = writeSystemFile(l.system);
  ViewOptions view;
  view.ShowInstances = false;
  applyViewOptions(l.system, view);
  // Every row change lies inside one outer bracket, so the display lays out once.
  ASSERT_FALSE(l.display.calls.empty());
  // depth counts the open begin/end brackets; closedAt is the first index where depth is back at
  // zero. For begin, hide Worker, end, depth runs 1, 1, 0, so closedAt is 2, the last index. A
  // second bracket would close earlier and fail the check below.
  int depth = 0, closedAt = -1;
  for (size_t i = 0; i < l.display.calls.size(); ++i) {
    const std::string& call = l.display.calls[i];
    depth += call == "begin" ? 1 : call == "end" ? -1 : 0;
    if (call != "begin" && call != "end") {
      EXPECT_GT(depth, 0) << call;
    }
    if (depth == 0 && closedAt < 0) closedAt = static_cast<int>(i);
  }
  EXPECT_EQ(closedAt, static_cast<int>(l.display.calls.size()) - 1);
  EXPECT_NE(std::find(l.display.calls.begin(), l.display.calls.end(), "hide Worker"),
            l.display.calls.end());
  // rowShown is what the display shows now; shown is the stored flag written to the system file.
  EXPECT_FALSE(l.find("Worker")->rowShown());
  EXPECT_TRUE(l.find("Worker")->shown()) << "the stored state changed";
  EXPECT_EQ(writeSystemFile(l.system), before);

  // Cleared so only the calls of the second application are searched.
  l.display.calls.clear();
  view.ShowInstances = true;
  applyViewOptions(l.system, view);
  EXPECT_NE(std::find(l.display.calls.begin(), l.display.calls.end(), "show Worker"),
            l.display.calls.end());
  // A node below a collapsed parent stays hidden whatever the view says.
  EXPECT_FALSE(l.find("Proc")->rowShown());
}

// Each node must be hidden when all nine switches are off and shown when they are all on.
TEST(ViewOptionsVisibility, KindsAndDirectoryRows) {
  ViewOptions off;
  for (bool* b :
       {&off.ShowPages, &off.ShowInstances, &off.ShowGroups, &off.ShowHeader, &off.ShowFooter,
        &off.ShowSystemFile, &off.ShowLinkFile, &off.ShowSource, &off.ShowTarget})
    *b = false;
  // on starts as a copy of off, so any switch outside these lists, such as ShowDirectories, has
  // the same value in both.
  ViewOptions on = off;
  for (bool* b : {&on.ShowPages, &on.ShowInstances, &on.ShowGroups, &on.ShowHeader, &on.ShowFooter,
                  &on.ShowSystemFile, &on.ShowLinkFile, &on.ShowSource, &on.ShowTarget})
    *b = true;
  // The nodes are a page, a node from type code 1005 (the code of the Worker row), a group row,
  // two nodes made by type number, and four directory rows.
  std::vector<std::unique_ptr<KRVNode>> nodes;
  nodes.push_back(NodeFactory::page("P"));
  nodes.push_back(NodeFactory::forTypeCode(1005));
  nodes.push_back(NodeFactory::groupRow("G"));
  nodes.push_back(NodeFactory::forType(46));
  nodes.push_back(NodeFactory::forType(47));
  for (const char* label : {"System file", "Link file", "Source directory", "Target directory"})
    nodes.push_back(NodeFactory::directory(label));
  for (const auto& n : nodes) {
    // The kind is printed as a number so a failure tells which node failed.
    EXPECT_FALSE(shownByViewOptions(*n, off)) << n->name() << " " << static_cast<int>(n->kind());
    EXPECT_TRUE(shownByViewOptions(*n, on)) << n->name();
  }
  // The directory switch governs every directory row.
  on.ShowDirectories = false;
  // nodes.back() is the Target directory row: with ShowDirectories off it stays hidden even though
  // ShowTarget is on.
  EXPECT_FALSE(shownByViewOptions(*nodes.back(), on));
  auto diagram = NodeFactory::forType(1);
  // A node of type 1 is still shown with every switch off, so these switches do not govern it.
  EXPECT_TRUE(shownByViewOptions(*diagram, off));
}

// The & before a letter marks the mnemonic and is dropped from the text. A tab splits off the
// accelerator text, which is turned into translation form: Ctrl+S becomes Ctrl<Key>s with the
// letter in lower case, while Shift+F5 keeps F5. A trailing & has no letter after it, so it stays
// in the text and there is no mnemonic.
TEST(MainCommands, MenuLabels) {
  struct Case {
    const char* label;
    MenuLabel expected;
  } cases[] = {
      {"&Save (not needed)\tCtrl+S", {"Save (not needed)", 'S', "Ctrl+S", "Ctrl<Key>s"}},
      {"Save &As...", {"Save As...", 'A', "", ""}},
      {"E&xit\tCtrl+Q", {"Exit", 'x', "Ctrl+Q", "Ctrl<Key>q"}},
      {"Zoom\tShift+F5", {"Zoom", 0, "Shift+F5", "Shift<Key>F5"}},
      {"Trailing &", {"Trailing &", 0, "", ""}},
  };
  for (const Case& c : cases) {
    MenuLabel got = parseMenuLabel(c.label);
    EXPECT_EQ(got.text, c.expected.text) << c.label;
    EXPECT_EQ(got.mnemonic, c.expected.mnemonic) << c.label;
    EXPECT_EQ(got.accelText, c.expected.accelText) << c.label;
    EXPECT_EQ(got.accelerator, c.expected.accelerator) << c.label;
  }
}

// "Hide" gives a button that is not shown; "Space & Show" gives one that is shown with a space
// before it.
TEST(MainCommands, QuickButtonModes) {
  EXPECT_FALSE(quickButtonMode("Hide").shown);
  EXPECT_TRUE(quickButtonMode("Show").shown);
  EXPECT_FALSE(quickButtonMode("Show").spaceBefore);
  EXPECT_TRUE(quickButtonMode("Space & Show").spaceBefore);
  // Every quick button is a "Trellisor*QB..." preference and runs a registered command.
  CurrentSystem current;
  CommandRegistry commands;
  installMainCommands(commands, current, [] {});
  ASSERT_FALSE(commands.quickButtons().empty());
  for (const QuickButton& qb : commands.quickButtons()) {
    EXPECT_EQ(qb.name.substr(0, 2), "QB");
    EXPECT_NE(commands.find(qb.command), nullptr) << qb.name;
  }
  // So does every entry of the menus and the pop-up menus that is no separator.
  for (const Menu& menu : commands.menus())
    for (const MenuItem& item : menu.items)
      EXPECT_TRUE(item.command.empty() || commands.find(item.command)) << item.command;
}

TEST(MainCommands, SensitivityAndTheSaveLabel) {
  Loaded l;
  load(l);
  KRVNode* collapsed = l.find("Ctrl");  // stored closed
  KRVNode* open = l.find("Demo");
  KRVNode* leaf = l.find("Home");
  CurrentSystem current;
  CommandRegistry commands;
  installMainCommands(commands, current, [] {});
  test::ScriptedUserInterface ui;
  // Asks the registry whether a command is sensitive for the given node, in the context of the
  // scripted interface.
  auto sensitive = [&](const char* id, KRVNode* node) {
    return commands.sensitive(id, {ui, node});
  };
  EXPECT_TRUE(sensitive("expand", collapsed));
  EXPECT_FALSE(sensitive("collapse", collapsed));
  EXPECT_TRUE(sensitive("collapse", open));
  EXPECT_FALSE(sensitive("expand", leaf));
  // With no node selected, expand is insensitive.
  EXPECT_FALSE(sensitive("expand", nullptr));
  // Entries whose operations are not offered here are shown insensitive.
  const std::vector<std::string> built = {"collapse", "expand"};
  size_t pending = 0;
  // Separators, which have an empty command, are skipped. An entry counts as built when its
  // command has a run function, and only collapse and expand do. An open node cannot be expanded,
  // so of the built entries only collapse is sensitive.
  for (const MenuItem& e : commands.popup(*open)) {
    if (e.command.empty()) continue;
    const bool isBuilt = static_cast<bool>(commands.find(e.command)->run);
    pending += !isBuilt;
    EXPECT_EQ(isBuilt, std::ranges::find(built, e.command) != built.end()) << e.command;
    EXPECT_EQ(sensitive(e.command.c_str(), open), isBuilt && e.command != "expand") << e.command;
  }
  // The count of pop-up entries whose command has no run function.
  EXPECT_EQ(pending, 13u);
  // Index 8 is the pop-up's expand entry, which keeps its own label instead of the menu's.
  EXPECT_EQ(commands.popup(*open)[8].label, "E&xpand") << "the pop-up's own label";

  // The first menu's third item must be save, since its label changes below.
  ASSERT_EQ(commands.menus()[0].items[2].command, "save");
  EXPECT_EQ(commands.label("save"), "&Save (not needed)\tCtrl+S");
  // With nothing modified there is no question to ask before exit.
  EXPECT_FALSE(unsavedQuestion(current, QuestionId::kSaveBeforeExit));
  current.setModified(true);
  EXPECT_EQ(commands.label("save"), "&Save\tCtrl+S");
  auto q = unsavedQuestion(current, QuestionId::kSaveBeforeOpen);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->title, "Save Before Open");
  EXPECT_EQ(q->text, "If you do not save the system file\nyou may lose system information");
  EXPECT_EQ(q->buttons, (std::vector<std::string>{"Save", "No Save", "Cancel"}));
  // With no file name the title says untitled, and " *" marks the unsaved changes.
  EXPECT_EQ(mainWindowTitle(current), "Trellisor - untitled *") << "unsaved changes";
}

// Each toggle flips its checked state and marks the system modified. Each one also makes the
// interface record one "view" call and one "menus" call, which gives the counts of 3.
TEST(MainCommands, TogglesChangeTheViewOptions) {
  CurrentSystem current;
  CommandRegistry commands;
  installMainCommands(commands, current, [] {});
  test::ScriptedUserInterface ui;
  for (const char* id : {"showPages", "showTypeNames", "treeRepresentation"}) {
    ASSERT_TRUE(commands.find(id)->isToggle()) << id;
    bool before = commands.checked(id);
    // Cleared before each run so each toggle's own effect on the modified flag is checked.
    current.setModified(false);
    ASSERT_TRUE(commands.run(id, {ui}));
    EXPECT_NE(commands.checked(id), before) << id;
    EXPECT_TRUE(current.isModified()) << "the view options are saved with the system";
  }
  EXPECT_EQ(ui.count("view"), 3);
  EXPECT_EQ(ui.count("menus"), 3);
  const ViewOptions& view = current.options().view;
  // Each switch was flipped once from its default, which leaves these values.
  EXPECT_TRUE(view.ShowPages);
  EXPECT_TRUE(view.ShowTypeName);
  EXPECT_EQ(view.TreeRepresentation, ViewOptions::kTree);
  EXPECT_FALSE(commands.find("save")->isToggle());
  EXPECT_FALSE(commands.checked("save"));
}

// The File and View commands run the question driver and the dialogs through the interface
// they were chosen in.
TEST(MainCommands, FileAndViewCommandsGoThroughTheInterface) {
  test::ScratchDir dir;
  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  CommandRegistry commands;
  int quits = 0;
  // The quit callback counts the times exit actually quits.
  installMainCommands(commands, current, [&quits] { ++quits; });
  test::ScriptedUserInterface ui;
  current.setModified(true);
  // The answers are indexes into the buttons Save, No Save, Cancel.
  ui.inOrder = {2, 1};  // Cancel, then No Save
  // Both runs succeed, but only the No Save answer quits.
  EXPECT_TRUE(commands.run("exit", {ui}));
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(commands.run("exit", {ui}));
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(ui.askedIds(),
            (std::vector<QuestionId>{QuestionId::kSaveBeforeExit, QuestionId::kSaveBeforeExit}));

  // The system has no file name yet, so save opens the Save System File dialog and takes the
  // scripted name.
  ui.fileNames = {dir.path + "/saved.krv"};
  EXPECT_TRUE(commands.run("save", {ui}));
  EXPECT_EQ(ui.fileDialogs, (std::vector<std::string>{"Save System File"}));
  EXPECT_EQ(current.systemFileName(), dir.path + "/saved.krv");
  EXPECT_FALSE(current.isModified());

  ViewOptions edited = current.options().view;
  edited.Scale = 150;
  // editedView is what the dialog returns; resetting it below makes the dialog act as cancelled.
  ui.editedView = edited;
  EXPECT_TRUE(commands.run("viewOptions", {ui}));
  EXPECT_EQ(current.options().view.Scale, 150);
  EXPECT_TRUE(current.isModified());
  EXPECT_EQ(ui.count("view"), 1);
  current.setModified(false);
  EXPECT_TRUE(commands.run("viewOptions", {ui}));  // the same values again: no change
  EXPECT_FALSE(current.isModified());
  ui.editedView.reset();
  EXPECT_TRUE(commands.run("viewOptions", {ui}));  // cancelled
  EXPECT_FALSE(current.isModified());
  // Neither an unchanged result nor a cancel causes another "view" call.
  EXPECT_EQ(ui.count("view"), 1);
}

}  // namespace
}  // namespace krv
