// The user's menus against a small system: what each code stands for with each kind of row
// selected, when each Scope enables an item, what choosing an item does (the confirmation, the
// three actions and their refusals), and the registry's menus following the store.
#include <gtest/gtest.h>

#include "ProjectTestUtil.h"
#include "project/CurrentSystem.h"
#include "project/DynamicMenuCommands.h"
#include "project/EditorBuffers.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

class DynamicMenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::writeDiagram(dir_ + "/sys.ssy", "Sys", 1);
    test::writeDiagram(dir_ + "/other.sbk", "Other", 2);
    // The system file builds this tree: Chapter holds Sys, and Sys holds Other and Blk, as the 'a'
    // and 'c' values below expect. The second number on each line is the row's type (23 for
    // Chapter, 2 for Other). Chapter and Blk have %unconnected% instead of a file.
    test::writeText(dir_ + "/s.krv", std::string("KRV-SYSTEM-6.3\n[DIAGRAMS]\n") +
                                         "0 23 Chapter %unconnected% 0 0 1 \"\"\n"
                                         "1 1 Sys sys.ssy 0 0 Sys \"\"\n"
                                         "2 2 Other other.sbk 0 0 Other \"\"\n"
                                         "2 2 Blk %unconnected% 0 0 Blk \"\"\n" +
                                         test::kPlainSections);
    std::string err;
    ASSERT_TRUE(current_.openSystem(dir_ + "/s.krv", false, &err)) << err;
    // The host records calls instead of sending messages or running a shell. The tests then
    // compare sent_ and ran_.
    host_.buffers = &buffers_;
    host_.send = [this](int message, const std::string& body, std::string*) {
      sent_.push_back(std::to_string(message) + " " + body);
      return true;
    };
    // A blocking run is recorded with the prefix "wait ". The status and reason are always filled
    // in, and the result is runs_, so setting runs_ to false makes every command fail to start
    // with "no shell here".
    host_.run = [this](const std::string& command, bool wait, int* status, std::string* why) {
      ran_.push_back((wait ? "wait " : "") + command);
      *status = 0;
      *why = "no shell here";
      return runs_;
    };
    host_.commands = &registry_;
  }
  // An empty name stands for "no row selected" and gives null.
  KRVNode* node(const std::string& name) {
    if (name.empty()) return nullptr;
    KRVNode* found = nullptr;
    current_.system().walk([&](KRVNode& n) {
      if (n.name() == name) found = &n;
      return !found;
    });
    EXPECT_TRUE(found) << name;
    return found;
  }
  bool choose(const DynamicMenuItem& item, const std::string& row) {
    return chooseMenuItem(item, host_, CommandContext{ui_, node(row)});
  }

  test::ScratchDir scratch_;
  // scratch_ is declared before dir_, so the directory exists by the time dir_ copies its path.
  std::string dir_ = scratch_.path;
  CurrentSystem current_;
  // buffers_ and host_ are built from current_, so they must be declared after it.
  EditorBuffers buffers_{current_};
  CommandRegistry registry_;
  test::ScriptedUserInterface ui_;
  MenuActionHost host_{current_};
  std::vector<std::string> sent_, ran_;
  bool runs_ = true;
};

using Values = std::map<char, std::vector<std::string>>;

TEST_F(DynamicMenuCommandsTest, EachCodeStandsForAPropertyOfTheSelectedRow) {
  // Other is loaded as buffer 7, which gives its row the only 'b' value ("7").
  buffers_.loaded(3, 7, dir_ + "/other.sbk", 2, "Other");
  const std::string d = dir_, sys = dir_ + "/sys.ssy", other = dir_ + "/other.sbk";
  const std::vector<std::string> e = {dir_ + "/s.krv"};
  // Each row's full map is compared, so a code that should be missing fails too. Blk has no file,
  // so it lacks 'f', 'd' and 'g'. 'g' lists the files of the row and the rows below it: both files
  // for Sys and Chapter, only its own for Other.
  struct Case {
    std::string row;
    Values values;
  } cases[] = {
      {"", {{'e', e}}},
      {"Other",
       {{'s', {"Other"}},
        {'t', {"2"}},
        {'f', {other}},
        {'d', {d}},
        {'b', {"7"}},
        {'a', {"Sys"}},
        {'c', {"Chapter"}},
        {'g', {other}},
        {'e', e}}},
      {"Sys",
       {{'s', {"Sys"}},
        {'t', {"1"}},
        {'f', {sys}},
        {'d', {d}},
        {'c', {"Chapter"}},
        {'g', {sys, other}},
        {'e', e}}},
      {"Blk", {{'s', {"Blk"}}, {'t', {"2"}}, {'a', {"Sys"}}, {'c', {"Chapter"}}, {'e', e}}},
      {"Chapter",
       {{'s', {"Chapter"}}, {'t', {"23"}}, {'c', {"Chapter"}}, {'g', {sys, other}}, {'e', e}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menuSelectionValues(current_, &buffers_, node(c.row)).values, c.values) << c.row;
  }
}

TEST_F(DynamicMenuCommandsTest, ScopeEnablesAnItemByTheSelectedRow) {
  buffers_.loaded(3, 7, dir_ + "/other.sbk", 2, "Other");
  // Other is loaded and modified, which the kDiagramLoaded, NotInEditor and NotDirty scopes depend
  // on.
  buffers_.setModified(7, true);
  struct Case {
    MenuScope scope;
    int proprietaryKey, attributeKey;
    std::string row;
    bool enabled;
  } cases[] = {
      {MenuScope::kAlways, 0, 0, "", true},
      {MenuScope::kOneSelectedObject, 0, 0, "", false},
      {MenuScope::kOneSelectedObject, 0, 0, "Blk", true},
      {MenuScope::kMatchingKeys, 2, 0, "Other", true},
      {MenuScope::kMatchingKeys, 2, 0, "Sys", false},
      {MenuScope::kMatchingKeys, 0, 0, "Sys", true},
      {MenuScope::kMatchingKeys, 0, 0, "", false},
      {MenuScope::kMatchingKeysOneSelectedObject, 0, 5, "Sys", false},
      {MenuScope::kSelectedObjectNotInEditor, 0, 0, "Sys", true},
      {MenuScope::kSelectedObjectNotInEditor, 0, 0, "Other", false},
      {MenuScope::kSelectedObjectNotInEditor, 0, 0, "Chapter", true},
      {MenuScope::kValidSelectedObject, 0, 0, "Sys", true},
      {MenuScope::kValidSelectedObject, 0, 0, "Blk", false},
      {MenuScope::kSelectedGroupNotInEditor, 0, 0, "Chapter", false},
      {MenuScope::kSelectedGroupNotInEditor, 0, 0, "Blk", true},
      {MenuScope::kDiagramReadonlyAndCMIntegration, 0, 0, "Sys", false},
      {MenuScope::kDiagramLoaded, 0, 0, "Other", true},
      {MenuScope::kDiagramLoaded, 0, 0, "Sys", false},
      {MenuScope::kOneSelectedObjectNotDirty, 0, 0, "Other", false},
      {MenuScope::kOneSelectedObjectNotDirty, 0, 0, "Sys", true},
      {MenuScope::kSelectedGroup, 0, 0, "Sys", true},
      {MenuScope::kSelectedGroup, 0, 0, "Blk", false},
  };
  // Sample traces. With proprietary key 2, kMatchingKeys enables on Other (type 2) but not on Sys
  // (type 1); key 0 matches any row but not an empty selection. kOneSelectedObjectNotDirty is off
  // for Other because buffer 7 is modified.
  for (const Case& c : cases) {
    DynamicMenuItem item;
    // The item stores its scope as an int, and the failure message turns it back into a name.
    item.Scope = static_cast<int>(c.scope);
    item.ProprietaryKey = c.proprietaryKey;
    item.AttributeKey = c.attributeKey;
    EXPECT_EQ(menuScopeAllows(item, &buffers_, node(c.row)), c.enabled)
        << DynamicMenuItem::kScopeNames.name(item.Scope) << " on " << c.row;
  }
}

TEST_F(DynamicMenuCommandsTest, TheConfirmationComesFirstAndCancelDoesNothing) {
  DynamicMenuItem item;
  item.ItemName = "Build";
  item.ConfirmText = "Build %s now?";
  item.ActionInterpretation = static_cast<int>(MenuAction::kOsCommand);
  item.BlockCommand = true;
  item.FormattedCommand = "make %s";
  // The buttons are OK then Cancel. The first choice is cancelled with 1 and the second by closing
  // the dialog (-1); only the third, answered 0, runs anything.
  ui_.inOrder = {1, -1, 0};
  EXPECT_FALSE(choose(item, "Sys"));
  EXPECT_FALSE(choose(item, "Sys"));
  EXPECT_TRUE(ran_.empty());
  EXPECT_TRUE(choose(item, "Sys"));
  ASSERT_EQ(ui_.asked.size(), 3u);
  EXPECT_EQ(ui_.asked[0].title, "Confirmation");
  // The confirmation shows the text as written; %s is not replaced in it.
  EXPECT_EQ(ui_.asked[0].text, "Build %s now?");
  EXPECT_EQ(ui_.asked[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
  // The row's name is passed as a single-quoted shell argument and %s becomes "${1}", so the name
  // is never pasted into the command text. The "wait " prefix comes from BlockCommand.
  EXPECT_EQ(ran_, std::vector<std::string>{"wait set -- 'Sys'\nmake \"${1}\""});
  EXPECT_TRUE(ui_.errors.empty());
}

TEST_F(DynamicMenuCommandsTest, EachActionDoesItsWorkOrShowsWhyNot) {
  int counted = 0;
  ASSERT_TRUE(
      registry_.add({"count", "&Count", {}, {}, [&counted](const CommandContext&) { ++counted; }}));
  // A command is registered under a generated menu id. The case below expects a tool command
  // naming it to report that it "does not exist".
  ASSERT_TRUE(registry_.add({"dynamicMenu1Item1", "Itself", {}, {}, [](const CommandContext&) {}}));
  struct Case {
    MenuAction action;
    std::string text;  // the template, or the tool operation
    std::string row;
    bool done;
    std::string error;  // "" when none is shown
  } cases[] = {
      {MenuAction::kViroDezaduMessage, "%s %f", "Other", true, ""},
      {MenuAction::kViroDezaduMessage, "%f", "Blk", false, "Item: Object not found"},
      {MenuAction::kViroDezaduMessage, "%n", "Sys", false, "Item: Parse error"},
      {MenuAction::kOsCommand, "ls %d", "Sys", true, ""},
      {MenuAction::kOsCommand, "ls %p", "Sys", false, "Item: Object not found"},
      {MenuAction::kToolCommand, "count", "", true, ""},
      {MenuAction::kToolCommand, "nothing", "", false, "Item: Menuitem nothing does not exist"},
      {MenuAction::kToolCommand, "dynamicMenu1Item1", "", false,
       "Item: Menuitem dynamicMenu1Item1 does not exist"},
  };
  // Traces: "%s %f" on Other sends "5001 Other <path>". %f on Blk fails with "Object not found"
  // because Blk has no file. %n gives "Parse error", and %p has no value for Sys.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui_.errors.clear();
    DynamicMenuItem item;
    item.ItemName = "Item";
    item.ActionInterpretation = static_cast<int>(c.action);
    item.MessageNumber = 5001;
    // All three fields get the same text, so each action finds its template whichever field it
    // reads.
    item.FormattedMessage = item.FormattedCommand = item.ToolOperation = c.text;
    EXPECT_EQ(choose(item, c.row), c.done);
    // Every error is prefixed with the item's name.
    EXPECT_EQ(ui_.errors,
              c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
  }
  // Only the successful cases reach the host: one message, one command and one count.
  EXPECT_EQ(sent_, std::vector<std::string>{"5001 Other " + dir_ + "/other.sbk"});
  EXPECT_EQ(ran_, std::vector<std::string>{"set -- '" + dir_ + "'\nls \"${1}\""});
  EXPECT_EQ(counted, 1);

  // A command that cannot be started is reported with the command.
  runs_ = false;
  ui_.errors.clear();
  DynamicMenuItem item;
  item.ItemName = "Item";
  item.ActionInterpretation = static_cast<int>(MenuAction::kOsCommand);
  item.FormattedCommand = "true";
  // The failure message names the item, the command and the reason the host returned.
  EXPECT_FALSE(choose(item, ""));
  EXPECT_EQ(ui_.errors,
            std::vector<std::string>{"Item: Could not execute command\ntrue\nno shell here"});
}

TEST_F(DynamicMenuCommandsTest, TheMenuBarFollowsTheStore) {
  DynamicMenuStore store;
  // The menus are installed before the store is filled, so the registry must follow each later
  // change.
  installDynamicMenus(store, registry_, host_);
  std::string err;
  ASSERT_TRUE(store.addMenu("R&D", &err));
  DynamicMenuItem first, second;
  // The tab in the name is shown as a space, as checked below.
  first.ItemName = "A&B\tC";
  second.ItemName = "Second";
  second.Separator = true;
  second.StatusbarText = "Says what it does";
  ASSERT_TRUE(store.addItem("R&D", first, &err));
  ASSERT_TRUE(store.addItem("R&D", second, &err));
  ASSERT_TRUE(store.addMenu("Empty", &err));

  // "Empty" counts as a menu even though it has no items.
  ASSERT_EQ(registry_.menus().size(), 2u);
  const Menu& menu = registry_.menus()[0];
  EXPECT_EQ(parseMenuLabel(menu.label).text, "R&D");
  // A mnemonic of 0 means the & in "R&D" marks no key.
  EXPECT_EQ(parseMenuLabel(menu.label).mnemonic, 0);
  ASSERT_EQ(menu.items.size(), 3u);
  // Item commands are numbered by menu and by item, both starting at 1.
  EXPECT_EQ(menu.items[0].command, "dynamicMenu1Item1");
  EXPECT_EQ(menu.items[1].command, "");  // the separator before the second item
  EXPECT_EQ(menu.items[2].command, "dynamicMenu1Item2");
  EXPECT_EQ(parseMenuLabel(registry_.label("dynamicMenu1Item1")).text, "A&B C");
  ASSERT_NE(registry_.find("dynamicMenu1Item2"), nullptr);
  EXPECT_EQ(registry_.find("dynamicMenu1Item2")->statusText, "Says what it does");

  // Deleting a menu also removes its items' commands from the registry.
  ASSERT_TRUE(store.deleteMenu("R&D", &err));
  ASSERT_EQ(registry_.menus().size(), 1u);
  EXPECT_EQ(parseMenuLabel(registry_.menus()[0].label).text, "Empty");
  EXPECT_EQ(registry_.find("dynamicMenu1Item2"), nullptr);
  ASSERT_TRUE(store.clearMenu("Empty", &err));
  store.clear();
  EXPECT_TRUE(registry_.menus().empty());
}

}  // namespace
}  // namespace krv
