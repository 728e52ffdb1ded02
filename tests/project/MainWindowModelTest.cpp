// What the main window shows and offers, decided without a display: row contents, the view
// options' visibility, the command tables and their rules.
#include <gtest/gtest.h>

#include "model/NodeFactory.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"
#include "project/MainCommands.h"
#include "project/ProjectTestUtil.h"
#include "project/QuestionDriver.h"
#include "project/TreeRows.h"

namespace krv {
namespace {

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

struct Loaded {
  KRVSystem system;
  test::RecordingDisplay display;
  KRVNode* find(const std::string& name) {
    KRVNode* found = nullptr;
    system.walk([&](KRVNode& n) {
      if (n.name() == name) found = &n;
      return !found;
    });
    return found;
  }
};

void load(Loaded& l) {
  KWStringOutputStream log;
  std::string messages;
  int status = 0;
  ASSERT_TRUE(readSystemFile(kSystem, l.system, true, log, &messages, &status)) << messages;
  for (const auto& root : l.system.roots()) root->attachDisplay(&l.display);
  l.display.calls.clear();
}

TEST(RowContent, LabelsStatusFileNamesAndIcons) {
  Loaded l;
  load(l);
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
    RowContent got = rowContentFor(*node, *c.view);
    EXPECT_EQ(got.iconClass, c.expected.iconClass) << c.node;
    EXPECT_EQ(got.picture, c.expected.picture) << c.node;
    EXPECT_EQ(got.label, c.expected.label) << c.node;
    EXPECT_EQ(got.fileName, c.expected.fileName) << c.node;
    EXPECT_EQ(got.status, c.expected.status) << c.node;
  }
  auto page = NodeFactory::page("Main");
  EXPECT_EQ(rowContentFor(*page, plain).label, "Main");
  EXPECT_EQ(rowContentFor(*page, plain).iconClass, IconClass::kPage);
}

TEST(ViewOptionsVisibility, RowsFollowTheSwitchesWithoutTouchingTheStoredState) {
  Loaded l;
  load(l);
  std::string before = writeSystemFile(l.system);
  ViewOptions view;
  view.ShowInstances = false;
  applyViewOptions(l.system, view);
  // Every row change lies inside one outer bracket, so the display lays out once.
  ASSERT_FALSE(l.display.calls.empty());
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
  EXPECT_FALSE(l.find("Worker")->rowShown());
  EXPECT_TRUE(l.find("Worker")->shown()) << "the stored state changed";
  EXPECT_EQ(writeSystemFile(l.system), before);

  l.display.calls.clear();
  view.ShowInstances = true;
  applyViewOptions(l.system, view);
  EXPECT_NE(std::find(l.display.calls.begin(), l.display.calls.end(), "show Worker"),
            l.display.calls.end());
  // A node below a collapsed parent stays hidden whatever the view says.
  EXPECT_FALSE(l.find("Proc")->rowShown());
}

TEST(ViewOptionsVisibility, KindsAndDirectoryRows) {
  ViewOptions off;
  for (bool* b :
       {&off.ShowPages, &off.ShowInstances, &off.ShowGroups, &off.ShowHeader, &off.ShowFooter,
        &off.ShowSystemFile, &off.ShowLinkFile, &off.ShowSource, &off.ShowTarget})
    *b = false;
  ViewOptions on = off;
  for (bool* b : {&on.ShowPages, &on.ShowInstances, &on.ShowGroups, &on.ShowHeader, &on.ShowFooter,
                  &on.ShowSystemFile, &on.ShowLinkFile, &on.ShowSource, &on.ShowTarget})
    *b = true;
  std::vector<std::unique_ptr<KRVNode>> nodes;
  nodes.push_back(NodeFactory::page("P"));
  nodes.push_back(NodeFactory::forTypeCode(1005));
  nodes.push_back(NodeFactory::groupRow("G"));
  nodes.push_back(NodeFactory::forType(46));
  nodes.push_back(NodeFactory::forType(47));
  for (const char* label : {"System file", "Link file", "Source directory", "Target directory"})
    nodes.push_back(NodeFactory::directory(label));
  for (const auto& n : nodes) {
    EXPECT_FALSE(shownByViewOptions(*n, off)) << n->name() << " " << static_cast<int>(n->kind());
    EXPECT_TRUE(shownByViewOptions(*n, on)) << n->name();
  }
  // The directory switch governs every directory row.
  on.ShowDirectories = false;
  EXPECT_FALSE(shownByViewOptions(*nodes.back(), on));
  auto diagram = NodeFactory::forType(1);
  EXPECT_TRUE(shownByViewOptions(*diagram, off));
}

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

TEST(MainCommands, QuickButtonModes) {
  EXPECT_FALSE(quickButtonMode("Hide").shown);
  EXPECT_TRUE(quickButtonMode("Show").shown);
  EXPECT_FALSE(quickButtonMode("Show").spaceBefore);
  EXPECT_TRUE(quickButtonMode("Space & Show").spaceBefore);
  // Every quick button is a "Trellisor*QB..." preference and runs a command.
  for (const QuickButton& qb : quickButtons()) {
    EXPECT_EQ(qb.name.substr(0, 2), "QB");
    EXPECT_NE(qb.command, MainCommand::kNone);
  }
}

TEST(MainCommands, SensitivityAndTheSaveLabel) {
  Loaded l;
  load(l);
  KRVNode* collapsed = l.find("Ctrl");  // stored closed
  KRVNode* open = l.find("Demo");
  KRVNode* leaf = l.find("Home");
  EXPECT_TRUE(commandSensitive(MainCommand::kExpand, {collapsed, false}));
  EXPECT_FALSE(commandSensitive(MainCommand::kCollapse, {collapsed, false}));
  EXPECT_TRUE(commandSensitive(MainCommand::kCollapse, {open, false}));
  EXPECT_FALSE(commandSensitive(MainCommand::kExpand, {leaf, false}));
  EXPECT_FALSE(commandSensitive(MainCommand::kExpand, {nullptr, false}));
  // Entries whose operations are not offered here are shown insensitive.
  for (const MenuEntry& e : popupEntries(*open)) {
    if (e.command == MainCommand::kNone) continue;
    EXPECT_EQ(commandSensitive(e.command, {open, false}),
              isBuilt(e.command) && e.command != MainCommand::kExpand)
        << e.label;
  }

  CurrentSystem current;
  const MenuEntry& save = mainMenus()[0].entries[2];
  ASSERT_EQ(save.command, MainCommand::kSave);
  EXPECT_EQ(entryLabel(save, current), "&Save (not needed)\tCtrl+S");
  EXPECT_FALSE(unsavedQuestion(current, QuestionId::kSaveBeforeExit));
  current.setModified(true);
  EXPECT_EQ(entryLabel(save, current), "&Save\tCtrl+S");
  auto q = unsavedQuestion(current, QuestionId::kSaveBeforeOpen);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->title, "Save Before Open");
  EXPECT_EQ(q->text, "If you do not save the system file\nyou may lose system information");
  EXPECT_EQ(q->buttons, (std::vector<std::string>{"Save", "No Save", "Cancel"}));
  EXPECT_EQ(mainWindowTitle(current), "Trellisor - untitled");
}

TEST(MainCommands, TogglesChangeTheViewOptions) {
  ViewOptions view;
  for (MainCommand c : {MainCommand::kTogglePages, MainCommand::kToggleTypeNames,
                        MainCommand::kTreeRepresentation}) {
    bool before = toggleState(c, view);
    ASSERT_TRUE(applyToggle(c, view));
    EXPECT_NE(toggleState(c, view), before);
  }
  EXPECT_EQ(view.TreeRepresentation, ViewOptions::kTree);
  EXPECT_FALSE(applyToggle(MainCommand::kSave, view));
}

}  // namespace
}  // namespace krv
