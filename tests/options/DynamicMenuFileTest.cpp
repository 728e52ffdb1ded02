// The menus file: what is written for each kind of item, what reads back, every refusal with
// its text and what stays of a file that fails part way, and where the file is found.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/OutputStreams.h"
#include "options/DynamicMenuFile.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

// One menu with two items: a command that waits, and a message with a confirmation.
constexpr std::string_view kTwoItems =
    "KRV-DYNAMICMENUS-4.2\n"
    "[MENU]\n"
    "Name=Design\n"
    "[MENUITEM]\n"
    "ItemName=List files\n"
    "Separator=off\n"
    "StatusbarText=Lists the directory of the document\n"
    "ProprietaryKey=0\n"
    "AttributeKey=0\n"
    "Scope=ONE_SELECTED_OBJECT\n"
    "ConfirmText=\n"
    "ActionInterpretation=OS_COMMAND\n"
    "BlockCommand=on\n"
    "FormattedCommand=ls -l %d > /tmp/listing\n"
    "[MENUITEM]\n"
    "ItemName=Tell the demo tool\n"
    "Separator=on\n"
    "StatusbarText=\n"
    "ProprietaryKey=12\n"
    "AttributeKey=-3\n"
    "Scope=ALWAYS\n"
    "ConfirmText=Send the name of %s?\n"
    "ActionInterpretation=VIRODEZADU_MESSAGE\n"
    "MessageNumber=5001\n"
    "FormattedMessage=%s %f\n"
    "[MENUEND]\n";

// Reads text into a fresh vector and reports the error text on failure. EXPECT lets the test go
// on, returning whatever was read. Warnings go to the log and are handed back only when a pointer
// is given.
std::vector<DynamicMenu> readOk(std::string_view text, std::string* warnings = nullptr) {
  std::vector<DynamicMenu> menus;
  KWStringOutputStream log;
  std::string err;
  EXPECT_TRUE(readDynamicMenus(text, menus, log, &err)) << err;
  if (warnings) *warnings = log.str();
  return menus;
}

// Checks that reading maps each key to its field, then that writing reproduces kTwoItems exactly.
TEST(DynamicMenuFile, OneMenuWithTwoItemsReadsAndWritesBackIdentically) {
  std::vector<DynamicMenu> menus = readOk(kTwoItems);
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].items.size(), 2u);
  const DynamicMenuItem& command = menus[0].items[0];
  EXPECT_EQ(command.action(), MenuAction::kOsCommand);
  EXPECT_EQ(command.scope(), MenuScope::kOneSelectedObject);
  EXPECT_TRUE(command.BlockCommand);
  EXPECT_EQ(command.FormattedCommand, "ls -l %d > /tmp/listing");
  const DynamicMenuItem& message = menus[0].items[1];
  EXPECT_TRUE(message.Separator);
  EXPECT_EQ(message.AttributeKey, -3);
  EXPECT_EQ(message.MessageNumber, 5001);
  EXPECT_EQ(message.ConfirmText, "Send the name of %s?");

  // Byte equality pins key order, the on/off spelling of flags and the numeric forms. The second
  // check proves that written text reads back into equal menus.
  EXPECT_EQ(writeDynamicMenus(menus), kTwoItems);
  EXPECT_EQ(readOk(writeDynamicMenus(menus)), menus);
}

// Each interpretation writes the keys it uses and none of the others, whatever the item holds.
TEST(DynamicMenuFile, ItemWritesOnlyTheKeysOfItsInterpretation) {
  struct Case {
    MenuAction action;
    std::vector<std::string_view> present, absent;
  };
  const Case cases[] = {
      {MenuAction::kOsCommand,
       {"BlockCommand=on", "FormattedCommand=make"},
       {"MessageNumber", "FormattedMessage", "ToolOperation"}},
      {MenuAction::kViroDezaduMessage,
       {"MessageNumber=4105", "FormattedMessage=%f"},
       {"BlockCommand", "FormattedCommand", "ToolOperation"}},
      {MenuAction::kToolCommand,
       {"ToolOperation=save"},
       {"MessageNumber", "FormattedMessage", "BlockCommand", "FormattedCommand"}},
  };
  // Every field for every interpretation is filled in. If a key is missing from the output, the
  // writer dropped it because of the interpretation, not because it was empty.
  for (const Case& c : cases) {
    DynamicMenuItem item;
    item.ActionInterpretation = static_cast<int>(c.action);
    item.BlockCommand = true;
    item.FormattedCommand = "make";
    item.MessageNumber = 4105;
    item.FormattedMessage = "%f";
    item.ToolOperation = "save";
    std::string out;
    item.Write(out, false);
    SCOPED_TRACE(out);
    // The keys before ActionInterpretation come in a fixed order whatever the interpretation. A
    // default item writes empty texts, off, zeros and ALWAYS.
    EXPECT_TRUE(
        out.starts_with("ItemName=\nSeparator=off\nStatusbarText=\nProprietaryKey=0\n"
                        "AttributeKey=0\nScope=ALWAYS\nConfirmText=\n"
                        "ActionInterpretation="));
    for (std::string_view key : c.present) EXPECT_NE(out.find(key), std::string::npos) << key;
    for (std::string_view key : c.absent) EXPECT_EQ(out.find(key), std::string::npos) << key;
  }
}

// Texts that a plain "Key=Value" line would change or split are quoted and come back whole,
// a line break included, and cannot open a section of their own.
TEST(DynamicMenuFile, TextsThatNeedQuotesComeBackUnchanged) {
  // Each text holds something a plain line could split, trim or misread: line breaks, outer
  // blanks, a leading quote, backslashes, a tab or a carriage return, an equals sign, or a fake
  // section header. The empty text is included as well.
  const std::string texts[] = {
      "two\nlines",      "  leading blanks",
      "trailing blank ", "\"quoted\" start",
      "back\\slash\\n",  "\n[MENUEND]\n[MENU]\nName=Other",
      "tab\tinside",     "cr\r",
      "= sign=",         "",
  };
  for (const std::string& text : texts) {
    DynamicMenu menu;
    menu.Name = text;
    DynamicMenuItem& item = menu.items.emplace_back();
    item.ItemName = text;
    item.ConfirmText = text;
    item.ActionInterpretation = static_cast<int>(MenuAction::kOsCommand);
    item.FormattedCommand = text;
    // The menu is copied only after its item is filled, so the reference from emplace_back is used
    // while it is still valid.
    std::vector<DynamicMenu> menus{menu};
    std::vector<DynamicMenu> back = readOk(writeDynamicMenus(menus));
    // On failure, the written text is printed so the quoting can be inspected.
    EXPECT_EQ(back, menus) << writeDynamicMenus(menus);
  }
}

TEST(DynamicMenuFile, RefusalsNameTheirCauseAndKeepTheMenusReadBefore) {
  struct Case {
    std::string text;
    std::string error;
    std::vector<std::string> kept;
  };
  const std::string head = "KRV-DYNAMICMENUS-4.2\n";
  const std::string menuA = "[MENU]\nName=A\n[MENUITEM]\nItemName=x\n[MENUEND]\n";
  // Builds the message for a bad first line, quoting that line. Empty input reports an empty tag.
  const auto format = [](std::string_view tag) {
    return "Unrecognized file format\ninitial tag " + std::string(tag) +
           "\n\nexpected KRV-DYNAMICMENUS-X.Y\nwhere X.Y is a valid version number";
  };
  // The tag must have a numeric X and Y, so "4", "4.x" and ".2" are refused. A menu closed before
  // the error stays in the result. A menu left open, or one interrupted by a new [MENU], is
  // dropped, so A read after an open B is never kept. [MENUITEM] or [MENUEND] outside an open menu
  // is refused.
  const Case cases[] = {
      {"KRV-MENUS-4.2\n" + menuA, format("KRV-MENUS-4.2"), {}},
      {"[MENU]\nName=A\n[MENUEND]\n", format("[MENU]"), {}},
      {"", format(""), {}},
      {"KRV-DYNAMICMENUS-4\n", format("KRV-DYNAMICMENUS-4"), {}},
      {"KRV-DYNAMICMENUS-4.x\n", format("KRV-DYNAMICMENUS-4.x"), {}},
      {"KRV-DYNAMICMENUS-.2\n", format("KRV-DYNAMICMENUS-.2"), {}},
      {head + menuA + "[MENUS]\n" + menuA, "Unrecognized section: [MENUS]", {"A"}},
      {head + menuA + "[MENU]\nName=B\n[ITEM]\n[MENUEND]\n", "Unrecognized section: [ITEM]", {"A"}},
      {head + menuA + menuA, "Menu A already exists", {"A"}},
      {head + menuA + "[MENU]\nName=B\n[MENUITEM]\n", "Menu B has no [MENUEND]", {"A"}},
      {head + "[MENU]\nName=B\n" + menuA, "Menu B has no [MENUEND]", {}},
      {head + "[MENUITEM]\nItemName=x\n", "Section [MENUITEM] outside a menu", {}},
      {head + menuA + "[MENUEND]\n", "Section [MENUEND] outside a menu", {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<DynamicMenu> menus;
    KWStringOutputStream warnings;
    std::string err;
    EXPECT_FALSE(readDynamicMenus(c.text, menus, warnings, &err));
    EXPECT_EQ(err, c.error);
    std::vector<std::string> names;
    // Only names are compared, which is enough to show which menus survived.
    for (const DynamicMenu& m : menus) names.push_back(m.Name);
    EXPECT_EQ(names, c.kept);
  }
}

// A read appends to menus already held and checks names against them. The duplicate fails the read
// and is not added, so the size stays 1.
TEST(DynamicMenuFile, LoadingBesideMenusThatExistRefusesTheSameName) {
  std::vector<DynamicMenu> menus = readOk(kTwoItems);
  KWStringOutputStream warnings;
  std::string err;
  EXPECT_FALSE(readDynamicMenus(kTwoItems, menus, warnings, &err));
  EXPECT_EQ(err, "Menu Design already exists");
  EXPECT_EQ(menus.size(), 1u);
}

// CRLF line ends are accepted. A key before the first menu, an unknown key, or a line without '='
// is warned about by its whole text. A bad boolean warns and becomes false. A bad scope warns and
// leaves the default ALWAYS. Blank lines pass silently, and the item is still read.
TEST(DynamicMenuFile, UnknownOptionsAndBadValuesAreWarnedAboutAndReadingGoesOn) {
  std::string warnings;
  std::vector<DynamicMenu> menus = readOk(
      "KRV-DYNAMICMENUS-4.2\r\n"
      "Stray=1\r\n"
      "[MENU]\r\n"
      "Name=Design\r\n"
      "Colour=red\r\n"
      "[MENUITEM]\r\n"
      "ItemName=Edit\r\n"
      "Shortcut=Ctrl+E\r\n"
      "no equals sign\r\n"
      "Separator=sometimes\r\n"
      "Scope=NEVER\r\n"
      "\r\n"
      "ActionInterpretation=TOOL_COMMAND\r\n"
      "ToolOperation=save\r\n"
      "[MENUEND]\r\n",
      &warnings);
  EXPECT_EQ(warnings,
            "Warning: Unknown option Stray ignored\n"
            "Warning: Unknown option Colour ignored\n"
            "Warning: Unknown option Shortcut ignored\n"
            "Warning: Unknown option no equals sign ignored\n"
            "Separator - Unrecognized boolean value sometimes set to false\n"
            "Category Error in Scope\n");
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].items.size(), 1u);
  const DynamicMenuItem& item = menus[0].items[0];
  EXPECT_EQ(item.ItemName, "Edit");
  EXPECT_EQ(item.scope(), MenuScope::kAlways);
  EXPECT_EQ(item.action(), MenuAction::kToolCommand);
  EXPECT_EQ(item.ToolOperation, "save");
}

// Runs every pairing of the scope and interpretation name tables, so a name added to either table
// is covered here. Each pairing must write its name and read back equal.
TEST(DynamicMenuFile, EveryScopeAndInterpretationIsWrittenByItsName) {
  for (const EnumName& scope : DynamicMenuItem::kScopeNames.names()) {
    for (const EnumName& action : DynamicMenuItem::kActionNames.names()) {
      DynamicMenu menu;
      menu.Name = "m";
      DynamicMenuItem& item = menu.items.emplace_back();
      item.Scope = scope.code;
      item.ActionInterpretation = action.code;
      std::string text = writeDynamicMenus(std::vector<DynamicMenu>{menu});
      EXPECT_NE(text.find("Scope=" + std::string(scope.name) + "\n"), std::string::npos);
      EXPECT_NE(text.find("ActionInterpretation=" + std::string(action.name) + "\n"),
                std::string::npos);
      EXPECT_EQ(readOk(text), std::vector<DynamicMenu>{menu});
    }
  }
}

// Saving over a file holding "old" must leave exactly kTwoItems, with nothing of the old text
// kept.
TEST(DynamicMenuFile, SaveReplacesTheFileAndLoadReadsItBack) {
  test::ScratchDir dir;
  std::string path = dir.file("tre-menus.ini");
  test::writeText(path, "old");
  std::vector<DynamicMenu> menus = readOk(kTwoItems);
  std::string err;
  ASSERT_TRUE(saveDynamicMenuFile(path, menus, &err)) << err;
  EXPECT_EQ(test::readText(path), kTwoItems);
  std::vector<DynamicMenu> back;
  KWStringOutputStream warnings;
  ASSERT_TRUE(loadDynamicMenuFile(path, back, warnings, &err)) << err;
  EXPECT_EQ(back, menus);

  // The error string is reused; both failures must fill it with a message.
  EXPECT_FALSE(loadDynamicMenuFile(dir.file("missing.ini"), back, warnings, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(saveDynamicMenuFile(dir.file("no/such/dir.ini"), menus, &err));
  EXPECT_FALSE(err.empty());
}

// Each listed type gives its own file name; types 19000 and 0 give an empty name.
TEST(DynamicMenuFile, EachToolHasItsOwnFileName) {
  const std::pair<int, std::string_view> cases[] = {
      {5000, "tre-menus.ini"},
      {6000, "sdle-menus.ini"},
      {7000, "msce-menus.ini"},
      {35000, "ome-menus.ini"},
      {38000, "te-menus.ini"},
      {10000, "fview-menus.ini"},
      {11000, "cover-menus.ini"},
      {12000, "xref-menus.ini"},
      {13000, "typ-menus.ini"},
      {14000, "tree-menus.ini"},
      {17000, "pref-menus.ini"},
      {18000, "simui-menus.ini"},
      {19000, ""},
      {0, ""},
  };
  for (auto [type, file] : cases) EXPECT_EQ(dynamicMenuFileName(type), file) << type;
}

// The current directory comes first, then HOME, then quorvanix_extern; a directory of the
// file's name is passed over.
TEST(DynamicMenuFile, StartUpSearchTakesTheFirstDirectoryHoldingTheFile) {
  // The working directory is saved first so it can be restored. The EnvVar objects set HOME and
  // quorvanix_extern only for this test's scope.
  test::ScratchDir cwd, home, ext;
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(::chdir(cwd.path.c_str()), 0);
  test::EnvVar homeVar("HOME", home.path);
  test::EnvVar extVar("quorvanix_extern", ext.path);
  const std::string name = "tre-menus.ini";

  EXPECT_EQ(findDynamicMenuFile(name), "");
  test::writeText(ext.file(name), "x");
  EXPECT_EQ(findDynamicMenuFile(name), ext.file(name));
  // A directory named like the file in HOME must be passed over, so the file in quorvanix_extern
  // is still found.
  ASSERT_EQ(::mkdir(home.file(name).c_str(), 0700), 0);
  EXPECT_EQ(findDynamicMenuFile(name), ext.file(name));
  ASSERT_EQ(::rmdir(home.file(name).c_str()), 0);
  test::writeText(home.file(name), "x");
  EXPECT_EQ(findDynamicMenuFile(name), home.file(name));
  test::writeText(cwd.file(name), "x");
  std::string found = findDynamicMenuFile(name);
  // Goes back to the saved directory before the scratch directories go out of scope.
  EXPECT_EQ(::chdir(before), 0);
  // Compared canonically so that two spellings of the same file still match.
  EXPECT_EQ(std::filesystem::canonical(found), std::filesystem::canonical(cwd.file(name)));
}

}  // namespace
}  // namespace krv
