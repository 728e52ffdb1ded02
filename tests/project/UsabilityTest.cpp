// The window's helps for a user, decided without a display: view changes that end where they
// started, the modified marker of the title, the recent systems of the File menu, the reasons of
// insensitive entries, and the Help menu's guide, keys and About text.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>

#include "app/Version.h"
#include "project/CurrentSystem.h"
#include "project/HelpCommands.h"
#include "project/MainCommands.h"
#include "project/ProjectTestUtil.h"
#include "project/RecentSystems.h"
#include "project/ViewOptionsLabels.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// The demo system opened from a scratch copy, with HOME in the scratch folder.
struct Demo {
  // The members are built in this order, so the scratch folder exists before HOME points into it
  // and HOME is set before the system is opened.
  test::ScratchDir dir;
  test::EnvVar home{"HOME", dir.path};
  CurrentSystem current;
  KWStringOutputStream log;
  CommandRegistry commands;
  test::ScriptedUserInterface ui;
  std::string path;
  // A non-empty history is written to .krvfiles in the scratch HOME before the commands are
  // installed, so the File menu built here already lists it.
  explicit Demo(const std::string& history = "") {
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    if (!history.empty()) test::writeText(dir.path + "/.krvfiles", history);
    path = dir.path + "/demo.krv";
    current.setLog(&log);
    std::string err;
    EXPECT_TRUE(current.openSystem(path, false, &err)) << err;
    installMainCommands(commands, current, [] {});
  }
  // Flattens the "file" menu to command=label strings, or the bare command when the label is
  // empty; separators come out as empty strings.
  std::vector<std::string> fileMenu() const {
    std::vector<std::string> items;
    for (const Menu& m : commands.menus())
      if (m.resource == "file")
        for (const MenuItem& i : m.items)
          items.push_back(i.command + (i.label.empty() ? "" : "=" + i.label));
    return items;
  }
};

// Being modified depends on how the view compares with the one at opening or at the last save, not
// on how many toggles ran: showPages, showTypeNames, showPages leaves type names changed.
TEST(ViewChanges, BackWhereTheyStartedLeaveNothingToSave) {
  // "edit" stands for any other change of the system, "save" for saving it.
  const struct {
    std::vector<std::string> steps;
    bool modified;
  } cases[] = {
      {{"showPages"}, true},
      {{"showPages", "showPages"}, false},
      {{"zoomIn", "zoomOut"}, false},
      {{"zoomOut", "zoomOut", "zoomIn", "zoomIn"}, false},
      {{"showPages", "showTypeNames", "showPages"}, true},
      {{"showPages", "treeRepresentation", "showPages", "treeRepresentation"}, false},
      {{"showPages", "edit", "showPages"}, true},
      {{"edit", "showPages", "showPages"}, true},
      {{"showPages", "save", "showPages"}, true},
      {{"showPages", "save", "showPages", "showPages"}, false},
  };
  for (const auto& c : cases) {
    Demo d;
    std::string trace;
    for (const std::string& step : c.steps) {
      trace += step + " ";
      // An edit marks the system modified directly, so no later return of the view clears it,
      // whichever order the two came in.
      if (step == "edit") {
        d.current.setModified(true);
      } else if (step == "save") {
        std::string err;
        // Saving makes the current view the new start: one showPages after it differs again, a
        // second one returns to it.
        ASSERT_EQ(d.current.saveSystem(d.ui, &err), SaveResult::kSaved) << err;
      } else {
        ASSERT_TRUE(d.commands.run(step, {d.ui})) << step;
      }
    }
    EXPECT_EQ(d.current.isModified(), c.modified) << trace;
    // The title gains " *" exactly when the system is modified.
    EXPECT_EQ(mainWindowTitle(d.current),
              c.modified ? "Trellisor - demo.krv *" : "Trellisor - demo.krv")
        << trace;
  }
}

TEST(ViewChanges, TheDialogCountsLikeTheToggles) {
  Demo d;
  ViewOptions start = d.current.options().view;
  ViewOptions edited = start;
  edited.ShowSeparators = !edited.ShowSeparators;
  // The dialog's result is taken from ui.editedView: submitting the starting options again clears
  // the modified state as a second toggle would.
  d.ui.editedView = edited;
  ASSERT_TRUE(d.commands.run("viewOptions", {d.ui}));
  EXPECT_TRUE(d.current.isModified());
  d.ui.editedView = start;
  ASSERT_TRUE(d.commands.run("viewOptions", {d.ui}));
  EXPECT_FALSE(d.current.isModified());
}

TEST(RecentSystems, TheNewestNineStandAboveExitWithTheirDigits) {
  std::string history;
  for (int i = 1; i <= 11; ++i) history += "/systems/s" + std::to_string(i) + ".krv\n";
  Demo d(history);
  // Recent entries sit between a separator after saveForViewing and one before exit, each with its
  // digit as mnemonic, so the first one is at index 6.
  std::vector<std::string> expected = {"new", "open", "save", "saveAs", "saveForViewing", ""};
  for (int i = 1; i <= 9; ++i)
    expected.push_back("recent" + std::to_string(i) + "=&" + std::to_string(i) + " /systems/s" +
                       std::to_string(i) + ".krv");
  expected.insert(expected.end(), {"", "exit"});
  EXPECT_EQ(d.fileMenu(), expected);
  // Nothing new in the history: the menu bar is not built again.
  int changes = 0;
  d.commands.addListener([&changes] { ++changes; });
  // updateRecentSystems returns whether the list changed and notifies listeners only then, as the
  // zero count shows.
  EXPECT_FALSE(updateRecentSystems(d.commands, d.current));
  EXPECT_EQ(changes, 0);
  // A system opened by the user comes first and the others move down.
  QuestionDriver driver(d.current, d.ui);
  // The demo goes to the front: the menu keeps its length with nine recent entries, and s1 moves
  // to the second place.
  ASSERT_TRUE(driver.openPath(d.path));
  EXPECT_TRUE(updateRecentSystems(d.commands, d.current));
  EXPECT_EQ(changes, 1);
  std::vector<std::string> menu = d.fileMenu();
  ASSERT_EQ(menu.size(), expected.size());
  EXPECT_EQ(menu[6], "recent1=&1 " + d.path);
  EXPECT_EQ(menu[7], "recent2=&2 /systems/s1.krv");
}

TEST(RecentSystems, AnEmptyHistoryAddsNothing) {
  Demo d;
  EXPECT_EQ(d.fileMenu(), (std::vector<std::string>{"new", "open", "save", "saveAs",
                                                    "saveForViewing", "", "exit"}));
  EXPECT_FALSE(d.commands.sensitive("recent1", {d.ui}));
  // The & of a path becomes +, so the digit stays the label's only mnemonic.
  EXPECT_EQ(recentLabel(2, "/a&b/x.krv"), "&2 /a+b/x.krv") << "a path's & is no mnemonic";
}

TEST(RecentSystems, AnEntryAsksAboutUnsavedChangesThenOpens) {
  test::ScratchDir other;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", other.path, fs::copy_options::recursive);
  fs::rename(other.path + "/demo.krv", other.path + "/other.krv");
  Demo d(other.path + "/other.krv\n");
  d.current.setModified(true);
  // With unsaved changes recent1 first asks kSaveBeforeOpen; answer 2 leaves the demo open, answer
  // 1 opens the other system unmodified.
  d.ui.inOrder = {2};  // Cancel
  EXPECT_TRUE(d.commands.run("recent1", {d.ui}));
  EXPECT_EQ(d.ui.askedIds(), std::vector<QuestionId>{QuestionId::kSaveBeforeOpen});
  EXPECT_EQ(d.current.systemFileName(), d.path);
  d.ui.inOrder = {1};  // No Save
  EXPECT_TRUE(d.commands.run("recent1", {d.ui}));
  EXPECT_EQ(d.current.systemFileName(), other.path + "/other.krv");
  EXPECT_FALSE(d.current.isModified());
}

TEST(InsensitiveEntries, SayWhy) {
  Demo d;
  ASSERT_FALSE(d.current.system().roots().empty());
  KRVNode* root = d.current.system().roots()[0].get();
  const struct {
    const char* id;
    bool viewer;
    const char* lockedBy;
    bool withNode;
    const char* why;
  } cases[] = {
      {"analyze", false, "", true, "Analyze: not available yet, it comes with the Analyzer"},
      {"edit", false, "", true,
       "Edit: not available yet, it comes with the editors of the tool set"},
      {"expand", false, "", false, "Expand: select a row first"},
      {"save", true, "", false, "Error: Issued command not allowed in viewermode."},
      {"open", false, "sdle", false, "Locked by sdle"},
      {"log", false, "", false, ""},
      {"saveForViewing", true, "", false, ""},
  };
  // Each case sets viewer mode and the lock owner, then asks with or without the root selected;
  // the reason must contain the expected text and be empty exactly when the command is sensitive.
  for (const auto& c : cases) {
    d.current.guard().setViewer(c.viewer);
    d.current.guard().setLockedBy(c.lockedBy);
    CommandContext context{d.ui, c.withNode ? root : nullptr};
    std::string why = d.commands.whyInsensitive(c.id, context);
    // An empty expected text matches any reason, so for log and saveForViewing only the pairing
    // with sensitivity below is checked.
    EXPECT_NE(why.find(c.why), std::string::npos) << c.id << ": " << why;
    EXPECT_EQ(why.empty(), d.commands.sensitive(c.id, context)) << c.id;
  }
}

TEST(HelpMenu, StandsLastWithGuideKeysAndAbout) {
  Demo d;
  // Help is the last menu with a separator before about; help, the quick button's command, is
  // sensitive though it is no item here.
  const Menu& help = d.commands.menus().back();
  EXPECT_EQ(help.resource, "help");
  std::vector<std::string> ids;
  for (const MenuItem& i : help.items) ids.push_back(i.command);
  EXPECT_EQ(ids, (std::vector<std::string>{"helpOnTrellisor", "keys", "", "about"}));
  for (const char* id : {"helpOnTrellisor", "keys", "about", "help"})
    EXPECT_TRUE(d.commands.sensitive(id, {d.ui})) << id;
}

TEST(HelpMenu, KeysListEveryAcceleratorOfTheMenus) {
  Demo d;
  // A command registered later with its own accelerator is listed as well.
  ASSERT_TRUE(d.commands.add({"later", "&Later\tCtrl+L", {}, {}, [](const CommandContext&) {}}));
  Menu view = *std::find_if(d.commands.menus().begin(), d.commands.menus().end(),
                            [](const Menu& m) { return m.resource == "view"; });
  view.items.push_back({"later"});
  d.commands.setMenu(view);
  ASSERT_TRUE(d.commands.run("keys", {d.ui}));
  ASSERT_EQ(d.ui.texts.size(), 1u);
  const std::string& text = d.ui.texts[0];
  // The patterns escape + and the dots, and " +" allows any run of spaces between a key and its
  // menu path; the last line is a key with no menu entry.
  for (const char* line :
       {"Ctrl\\+O +File > Open\\.\\.\\.\n", "Ctrl\\+Q +File > Exit\n", "Ctrl\\+I +View > Zoom In\n",
        "Ctrl\\+L +View > Later\n", "Home, End +Select the first or the last row\n"})
    EXPECT_TRUE(std::regex_search(text, std::regex(line))) << line << "\n" << text;
  EXPECT_TRUE(text.starts_with("Trellisor Keys: ")) << text;
}

TEST(HelpMenu, TheGuideGoesToTheBrowserOrAWindow) {
  Demo d;
  std::vector<std::string> started;
  bool viewerWorks = true;
  CommandRegistry commands;
  // A fresh registry with only the help commands; the launcher records each URL and fails with a
  // message while viewerWorks is false.
  installHelpCommands(commands, [&](const std::string& url, std::string* err) {
    started.push_back(url);
    if (!viewerWorks) *err = "Could not execute command";
    return viewerWorks;
  });
  const std::string guide = fs::canonical(KRV_SOURCE_DIR "/docs/user-guide.md").string();
  EXPECT_EQ(userGuidePath(), guide);
  {
    // Without BROWSER in this block the guide's text is shown in a window and no viewer is
    // started.
    test::EnvVar browser("BROWSER");
    ASSERT_TRUE(commands.run("helpOnTrellisor", {d.ui}));
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(d.ui.texts.size(), 1u);
    EXPECT_TRUE(d.ui.texts[0].starts_with("On Trellisor: # Trellisor user guide\n"))
        << d.ui.texts[0].substr(0, 80);
  }
  test::EnvVar browser("BROWSER", "viewer %s");
  ASSERT_TRUE(commands.run("help", {d.ui}));  // the quick button
  EXPECT_EQ(started, std::vector<std::string>{"file://" + guide});
  EXPECT_EQ(d.ui.statuses.back(), "Help Viewer started");
  viewerWorks = false;
  ASSERT_TRUE(commands.run("helpOnTrellisor", {d.ui}));
  // A failed launch is shown as an error prefixed with the program name.
  EXPECT_EQ(d.ui.errors, std::vector<std::string>{"Trellisor: Could not execute command"});
}

TEST(HelpMenu, AboutNamesVersionToolSetAndLicence) {
  Demo d;
  ASSERT_TRUE(d.commands.run("about", {d.ui}));
  ASSERT_EQ(d.ui.texts.size(), 1u);
  const std::string& text = d.ui.texts[0];
  EXPECT_TRUE(text.starts_with("About Trellisor: Trellisor " + versionText() + "\n")) << text;
  EXPECT_NE(text.find("Quorvanix MIP tool set"), std::string::npos) << text;
  EXPECT_NE(text.find("Licence: "), std::string::npos) << text;
}

// Every switch of the dialog reads as words, and Alt with its letter reaches exactly one.
TEST(ViewOptionsDialog, EverySwitchHasWordsAndALetterOfItsOwn) {
  std::map<char, std::string> letters;
  // Only bool and inverted bool rows are switches; each needs a label other than its key and a
  // mnemonic no other switch takes, compared case-insensitively.
  for (const auto& row : ViewOptions::rows()) {
    if (row.kind != OptionKind::kBool && row.kind != OptionKind::kInvertedBool) continue;
    std::string_view label = viewOptionLabel(row.key);
    EXPECT_NE(label, row.key) << row.key << " has no words";
    MenuLabel parsed = parseMenuLabel(label);
    ASSERT_NE(parsed.mnemonic, 0) << row.key << " has no mnemonic";
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(parsed.mnemonic)));
    auto [it, fresh] = letters.emplace(letter, std::string(row.key));
    EXPECT_TRUE(fresh) << row.key << " and " << it->second << " share the letter " << letter;
  }
  // A key with no words falls back to the key itself, which the check against row.key above relies
  // on.
  EXPECT_EQ(viewOptionLabel("ShowSomethingNew"), "ShowSomethingNew");
}

}  // namespace
}  // namespace krv
