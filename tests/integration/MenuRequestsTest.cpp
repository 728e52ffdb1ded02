// The user's menus through the SEMENU requests end to end: the broker, Trellisor without
// windows with a menus file in its home directory, krvmsg as the requesting tool.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>

#include "ServingDemo.h"

namespace krv {
namespace {
using test::binary;
using test::Process;

// The menus file every test starts with; the first test expects a save to reproduce it byte for
// byte, so its keys, their order and its empty values must match what SEMENUSAVE writes.
constexpr std::string_view kStartupMenus =
    "KRV-DYNAMICMENUS-4.2\n"
    "[MENU]\n"
    "Name=Design\n"
    "[MENUITEM]\n"
    "ItemName=Show file\n"
    "Separator=off\n"
    "StatusbarText=\n"
    "ProprietaryKey=0\n"
    "AttributeKey=0\n"
    "Scope=ONE_SELECTED_OBJECT\n"
    "ConfirmText=\n"
    "ActionInterpretation=VIRODEZADU_MESSAGE\n"
    "MessageNumber=5001\n"
    "FormattedMessage=%f\n"
    "[MENUEND]\n";

class MenuRequests : public test::ServingDemo {
 protected:
  // The menus file goes into dir_ ahead of the base set-up; a test that wants another start-up
  // file overwrites it before calling trellisor().
  void SetUp() override {
    test::writeText(dir_ + "/tre-menus.ini", std::string(kStartupMenus));
    ServingDemo::SetUp();
  }
};

// The item of the request after the menu name, all thirteen values, then what follows.
std::string item(const std::string& name, const std::string& scope, const std::string& action,
                 const std::string& rest = "0 \"\" 0 \"\"") {
  // The leading 1 comes back as Separator=on and the status text as StatusbarText in the saved
  // file; in the "List & count" case the rest "0 \"\" 1 \"ls %d | wc\"" comes back as
  // BlockCommand=on and FormattedCommand=ls %d | wc.
  return "\"" + name + "\" 1 \"On the status line\" 0 0 " + scope + " \"\" " + action + " " + rest;
}

TEST_F(MenuRequests, MenusAreAddedChangedSavedAndLoadedWithTheirRefusals) {
  trellisor();
  // Each refusal of a body that does not parse starts with this prefix; its quote is left open so
  // every case appends its own detail and the closing quote.
  const std::string bad = "2 \"Bad parameters\n";
  const std::string saved = dir_ + "/saved.ini";
  const std::string scopes =
      "ALWAYS ONE_SELECTED_OBJECT MATCHING_KEYS MATCHING_KEYS_ONE_SELECTED_OBJECT "
      "SELECTED_OBJECT_NOT_IN_EDITOR VALID_SELECTED_OBJECT SELECTED_GROUP_NOT_IN_EDITOR "
      "DIAGRAM_READONLY_AND_CMINTEGRATION DIAGRAM_LOADED ONE_SELECTED_OBJECT_NOT_DIRTY "
      "SELECTED_GROUP";
  // This file starts with [MENU] instead of the version line, so SEMENULOAD refuses it with the
  // format error before reading any menu.
  test::writeText(dir_ + "/foreign.ini", "[MENU]\nName=Other\n[MENUEND]\n");
  struct Case {
    std::string message, body, reply;
  } cases[] = {
      // The start-up file of the home directory was loaded.
      {"SEMENUADD", "Design x", "2 \"Menu Design already exists\"\n"},
      {"SEMENUADD", "\"Demo tools\" x", "0\n"},
      {"SEMENUADD", "Tools", bad + "missing <string> parameter\"\n"},
      {"SEMENUADD", "Tools x y", bad + "Too many arguments (expected 2)\"\n"},
      {"SEMENUDELETE", "Nowhere", "2 \"Menu Nowhere does not exist\"\n"},
      {"SEMENUCLEAR", "Nowhere", "2 \"Menu Nowhere does not exist\"\n"},
      {"SEMENUADDITEM", "Nowhere " + item("List", "ALWAYS", "OS_COMMAND"),
       "2 \"Menu Nowhere does not exist\"\n"},
      {"SEMENUADDITEM", "\"Demo tools\" " + item("Sometimes", "SOMETIMES", "OS_COMMAND"),
       bad + "illegal <enumerated> parameter 'SOMETIMES'\n(expected one of " + scopes + ")\"\n"},
      {"SEMENUADDITEM", "\"Demo tools\" \"Short\" 0 \"\" 0 0",
       bad + "missing <enumerated> parameter\"\n"},
      {"SEMENUADDITEM",
       "\"Demo tools\" " + item("Big", "ALWAYS", "OS_COMMAND", "99999999999 \"\" 0 \"\""),
       bad + "Incorrect <integer> parameter\"\n"},
      {"SEMENUADDITEM", "\"Demo tools\" " + item("Store", "ALWAYS", "TOOL_COMMAND") + " nosuch",
       "2 \"Menuitem nosuch does not exist\"\n"},
      {"SEMENUADDITEM",
       "\"Demo tools\" " + item("Store", "ALWAYS", "TOOL_COMMAND") + " dynamicMenu1Item1",
       "2 \"Menuitem dynamicMenu1Item1 does not exist\"\n"},
      {"SEMENUADDITEM", "\"Demo tools\" " + item("Store", "ALWAYS", "TOOL_COMMAND") + " save x",
       bad + "Too many arguments (expected 15)\"\n"},
      {"SEMENUADDITEM",
       "\"Demo tools\" " +
           item("List & count", "ONE_SELECTED_OBJECT", "OS_COMMAND", "0 \"\" 1 \"ls %d | wc\""),
       "0\n"},
      {"SEMENUADDITEM", "\"Demo tools\" " + item("Store", "ALWAYS", "TOOL_COMMAND") + " save",
       "0\n"},
      {"SEMENULOAD", dir_ + "/tre-menus.ini 1", "2 \"Not implemented\"\n"},
      {"SEMENULOAD", dir_ + "/foreign.ini 0",
       "2 \"Unrecognized file format\ninitial tag [MENU]\n\nexpected KRV-DYNAMICMENUS-X.Y\n"
       "where X.Y is a valid version number\"\n"},
      {"SEMENULOAD", dir_ + "/tre-menus.ini 0", "2 \"Menu Design already exists\"\n"},
      {"SEMENUSAVE", saved, "0\n"},
      {"SEMENUSAVE", dir_ + "/no/such/dir.ini",
       "2 \"Menu save error\n" + dir_ + "/no/such/dir.ini: No such file or directory\"\n"},
  };
  // The cases run in order against one Trellisor, so state carries over: the "Demo tools" menu
  // added by the second case takes the later items, and the final save writes both menus; refused
  // additions leave nothing behind, as the saved text below holds only two items.
  for (const Case& c : cases)
    EXPECT_EQ(send(c.message, c.body), c.reply) << c.message << " " << c.body;

  // The added menu as the save writes it: only the two accepted items, each with the values that
  // item() filled in, and the TOOL_COMMAND item's trailing word stored as ToolOperation.
  const std::string tools =
      "[MENU]\n"
      "Name=Demo tools\n"
      "[MENUITEM]\n"
      "ItemName=List & count\n"
      "Separator=on\n"
      "StatusbarText=On the status line\n"
      "ProprietaryKey=0\n"
      "AttributeKey=0\n"
      "Scope=ONE_SELECTED_OBJECT\n"
      "ConfirmText=\n"
      "ActionInterpretation=OS_COMMAND\n"
      "BlockCommand=on\n"
      "FormattedCommand=ls %d | wc\n"
      "[MENUITEM]\n"
      "ItemName=Store\n"
      "Separator=on\n"
      "StatusbarText=On the status line\n"
      "ProprietaryKey=0\n"
      "AttributeKey=0\n"
      "Scope=ALWAYS\n"
      "ConfirmText=\n"
      "ActionInterpretation=TOOL_COMMAND\n"
      "ToolOperation=save\n"
      "[MENUEND]\n";
  // The start-up menus come first and the added menu after them, so the whole file is
  // kStartupMenus followed by tools.
  EXPECT_EQ(test::readText(saved), std::string(kStartupMenus) + tools);

  // Deleting and clearing leave what the next save writes; the saved file loads again.
  EXPECT_EQ(send("SEMENUDELETE", "Design"), "0\n");
  // Clearing drops the items but keeps the menu itself, which is why the next save still writes an
  // empty "Demo tools" section.
  EXPECT_EQ(send("SEMENUCLEAR", "\"Demo tools\""), "0\n");
  EXPECT_EQ(send("SEMENUSAVE", saved), "0\n");
  EXPECT_EQ(test::readText(saved), "KRV-DYNAMICMENUS-4.2\n[MENU]\nName=Demo tools\n[MENUEND]\n");
  EXPECT_EQ(send("SEMENUDELETE", "\"Demo tools\""), "0\n");
  // With both menus deleted, loading the start-up file no longer meets an existing Design and
  // succeeds where the earlier load in the table was refused.
  EXPECT_EQ(send("SEMENULOAD", dir_ + "/tre-menus.ini 0"), "0\n");
  EXPECT_EQ(send("SEMENUSAVE", saved), "0\n");
  EXPECT_EQ(test::readText(saved), kStartupMenus);
}

// A start-up file with an error keeps the menus read before it, and Trellisor serves on.
TEST_F(MenuRequests, AStartUpFileWithAnErrorKeepsTheMenusBeforeIt) {
  // Whole is complete; Half has no [MENUEND] and runs into an unknown tag, so the read stops
  // there.
  test::writeText(dir_ + "/tre-menus.ini",
                  "KRV-DYNAMICMENUS-4.2\n[MENU]\nName=Whole\n[MENUEND]\n[MENU]\nName=Half\n"
                  "[BROKEN]\n");
  trellisor();
  // The refusal to add Whole shows it was loaded, and the refusal to delete Half shows the
  // unfinished menu was dropped.
  EXPECT_EQ(send("SEMENUADD", "Whole x"), "2 \"Menu Whole already exists\"\n");
  EXPECT_EQ(send("SEMENUDELETE", "Half"), "2 \"Menu Half does not exist\"\n");
}

}  // namespace
}  // namespace krv
