// The File operations as a person runs them: every path through their questions, answered by a
// script, and the fixed answers of a run without windows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Preferences.h"
#include "project/HeadlessUserInterface.h"
#include "project/ProjectTestUtil.h"
#include "project/QuestionDriver.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<QuestionId>;

// Both system files get this text, so firstSaved can tell a save simply by comparing the file
// against it. The single diagram row refers to demo.ssy, which the constructor writes.
const std::string kSystem = std::string("KRV-SYSTEM-6.3\n") + test::kPlainSections +
                            "[DIAGRAMS]\n0 1 Demo demo.ssy 0 0 Demo \"\"\n";

// Two systems side by side; the first one open and modified (its page rows switched on).
struct TwoSystems {
  test::ScratchDir dir;
  CurrentSystem current;
  KWStringOutputStream log;
  std::string first, second;
  // The first system is opened and then changed in memory. Setting ShowPages makes any save write
  // "ShowPages=True", so the saved text differs from kSystem.
  TwoSystems() : first(dir.path + "/first.krv"), second(dir.path + "/second.krv") {
    test::writeDiagram(dir.path + "/demo.ssy", "Demo", 1);
    test::writeText(first, kSystem);
    test::writeText(second, kSystem);
    current.setLog(&log);
    std::string err;
    EXPECT_TRUE(current.openSystem(first, true, &err)) << err;
    current.options().view.ShowPages = true;
    current.setModified(true);
  }
  // True once the first file no longer holds its original text, which only a save of the modified
  // system does.
  bool firstSaved() const { return test::readText(first) != kSystem; }
};

enum class Action { kOpen, kNew, kExit };

TEST(QuestionDriver, UnsavedChangesBeforeOpenNewAndExit) {
  struct Case {
    Action action;
    // Buttons 0, 1 and 2 are Save, No Save and Cancel, in the order checked below; -1 stands for
    // the dialog being closed.
    int button;  // -1: the dialog closed
    bool goesOn, saved;
  } cases[] = {
      {Action::kOpen, 0, true, true},   {Action::kOpen, 1, true, false},
      {Action::kOpen, 2, false, false}, {Action::kOpen, -1, false, false},
      {Action::kNew, 0, true, true},    {Action::kNew, 1, true, false},
      {Action::kNew, 2, false, false},  {Action::kExit, 0, true, true},
      {Action::kExit, 1, true, false},  {Action::kExit, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "action " << static_cast<int>(c.action) << " button " << c.button);
    TwoSystems s;
    test::ScriptedUserInterface ui;
    // inOrder answers the questions in turn, and fileNames is what the Open file dialog returns.
    ui.inOrder = {c.button};
    ui.fileNames = {s.second};
    QuestionDriver driver(s.current, ui);
    QuestionId expected = QuestionId::kSaveBeforeExit;
    bool result = false;
    if (c.action == Action::kOpen) {
      expected = QuestionId::kSaveBeforeOpen;
      result = driver.open();
    } else if (c.action == Action::kNew) {
      expected = QuestionId::kSaveBeforeNew;
      result = driver.newSystem();
    } else {
      result = driver.exit();
    }
    EXPECT_EQ(result, c.goesOn);
    EXPECT_EQ(ui.askedIds(), Ids{expected});
    EXPECT_EQ(ui.asked[0].buttons, (std::vector<std::string>{"Save", "No Save", "Cancel"}));
    EXPECT_EQ(s.firstSaved(), c.saved);
    EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
    // Only an Open or New that goes on replaces the system, and only that replacement brackets
    // itself with one "begin" and one "end" event. Exit never does.
    const bool replaced = c.goesOn && c.action != Action::kExit;
    EXPECT_EQ(ui.count("begin"), replaced ? 1 : 0);
    EXPECT_EQ(ui.count("end"), replaced ? 1 : 0);
    std::string name = s.current.systemFileName();
    if (c.action == Action::kOpen) {
      EXPECT_EQ(name, c.goesOn ? s.second : s.first);
    } else if (c.action == Action::kNew) {
      // A new system has no file name yet, so the name is empty after New goes on.
      EXPECT_EQ(name, c.goesOn ? "" : s.first);
    }
    // After Open or New goes on, the fresh system is unmodified. Exit leaves the changes only when
    // they were not saved. A cancelled action changes nothing. For example, kExit with button 1
    // gives goesOn true and saved false, so the system is still modified.
    const bool stillModified = c.goesOn ? c.action == Action::kExit && !c.saved : true;
    EXPECT_EQ(s.current.isModified(), stillModified);
    // The file dialog of Open comes only once the changes are settled.
    EXPECT_EQ(ui.fileDialogs.size(), c.action == Action::kOpen && c.goesOn ? 1u : 0u);
  }
  // Titles: the dialog of each action.
  TwoSystems s;
  // unsavedQuestion returns a question whose title depends on the action. Exit's dialog carries
  // only the tool name.
  EXPECT_EQ(unsavedQuestion(s.current, QuestionId::kSaveBeforeOpen)->title, "Save Before Open");
  EXPECT_EQ(unsavedQuestion(s.current, QuestionId::kSaveBeforeNew)->title, "Save Before New");
  EXPECT_EQ(unsavedQuestion(s.current, QuestionId::kSaveBeforeExit)->title, "Trellisor");
}

TEST(QuestionDriver, SaveAsPathsThroughOverwriteAndCreateDirectories) {
  struct Case {
    const char* target;  // under the scratch directory
    bool exists;
    std::deque<int> buttons;
    Ids asked;
    bool saved;
  } cases[] = {
      {"copy.krv", false, {}, {}, true},
      {"copy.krv", true, {0}, {QuestionId::kOverwrite}, true},
      {"copy.krv", true, {1}, {QuestionId::kOverwrite}, false},
      {"copy.krv", true, {-1}, {QuestionId::kOverwrite}, false},
      {"new/deeper/copy.krv", false, {0}, {QuestionId::kCreateDirectories}, true},
      {"new/deeper/copy.krv", false, {1}, {QuestionId::kCreateDirectories}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " exists " << c.exists << " answer "
                                    << (c.buttons.empty() ? 99 : c.buttons.front()));
    TwoSystems s;
    const std::string target = s.dir.path + "/" + c.target;
    // An existing target holds "old\n", so a refused overwrite can be checked for having left it
    // untouched.
    if (c.exists) test::writeText(target, "old\n");
    test::ScriptedUserInterface ui;
    ui.inOrder = c.buttons;
    ui.fileNames = {target};
    QuestionDriver driver(s.current, ui);
    EXPECT_EQ(driver.saveAs(), c.saved);
    // Save As shows exactly one file dialog, whatever follows.
    EXPECT_EQ(ui.fileDialogs, (std::vector<std::string>{"Save System File"}));
    EXPECT_EQ(ui.askedIds(), c.asked);
    EXPECT_TRUE(ui.errors.empty()) << ui.errors.front();
    // Only a successful save renames the current system to the target and clears its modified
    // flag.
    EXPECT_EQ(s.current.systemFileName(), c.saved ? target : s.first);
    EXPECT_EQ(s.current.isModified(), !c.saved);
    if (c.saved) {
      EXPECT_NE(test::readText(target).find("ShowPages=True"), std::string::npos);
    } else if (c.exists) {
      EXPECT_EQ(test::readText(target), "old\n");
    } else {
      // Refusing to create directories leaves not even the first missing level ("new") behind.
      EXPECT_FALSE(fs::exists(s.dir.path + "/new"));
    }
    // Save As never writes to the file the system was opened from.
    EXPECT_FALSE(s.firstSaved());
  }
}

TEST(QuestionDriver, SaveOfAnUntitledSystemGoesThroughSaveAs) {
  TwoSystems s;
  test::ScriptedUserInterface ui;
  QuestionDriver driver(s.current, ui);
  // byId answers a given question whatever its turn. No Save drops the first system's changes so
  // New can go on.
  ui.byId[QuestionId::kSaveBeforeNew] = 1;
  ASSERT_TRUE(driver.newSystem());
  // The untitled system is marked modified so the next Open asks about unsaved changes again.
  s.current.setModified(true);
  // Save Before Open with "Save": the untitled system asks for its name first; cancelling that
  // dialog cancels the open.
  ui.inOrder = {0};
  EXPECT_FALSE(driver.open());
  EXPECT_EQ(ui.fileDialogs, (std::vector<std::string>{"Save System File"}));
  EXPECT_TRUE(s.current.isModified());
  ui.inOrder = {0};
  // The first name answers the Save dialog of the untitled system, and the second answers Open.
  // fileDialogs keeps the titles of both calls, which is why three titles are expected.
  ui.fileNames = {s.dir.path + "/untitled.krv", s.second};
  ASSERT_TRUE(driver.open());
  EXPECT_EQ(ui.fileDialogs,
            (std::vector<std::string>{"Save System File", "Save System File", "Open System File"}));
  EXPECT_TRUE(fs::exists(s.dir.path + "/untitled.krv"));
  EXPECT_EQ(s.current.systemFileName(), s.second);
}

TEST(QuestionDriver, SaveForViewingAsksFirst) {
  for (int button : {0, 1}) {
    TwoSystems s;
    test::ScriptedUserInterface ui;
    ui.inOrder = {button};
    ui.fileNames = {s.dir.path + "/view"};
    QuestionDriver driver(s.current, ui);
    // Only button 0 writes the copy into the chosen directory under the system's own file name.
    // Either way the system stays modified.
    EXPECT_EQ(driver.saveForViewing(), button == 0);
    EXPECT_EQ(ui.fileDialogs, (std::vector<std::string>{"Save for Viewing"}));
    EXPECT_EQ(ui.askedIds(), Ids{QuestionId::kSaveForViewing});
    EXPECT_EQ(fs::exists(s.dir.path + "/view/first.krv"), button == 0);
    EXPECT_TRUE(s.current.isModified()) << "the system itself is not saved";
  }
}

TEST(QuestionDriver, FailuresAreShownWithTheirTitles) {
  TwoSystems s;
  test::ScriptedUserInterface ui;
  QuestionDriver driver(s.current, ui);
  // Overwrite and directory creation are both answered with yes, so each failure below comes from
  // the file system rather than from a refusal.
  ui.byId[QuestionId::kOverwrite] = 0;
  ui.byId[QuestionId::kCreateDirectories] = 0;

  // A directory in the target's place makes the save itself fail.
  fs::create_directory(s.dir.path + "/taken.krv");
  EXPECT_FALSE(driver.saveAs(s.dir.path + "/taken.krv"));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_TRUE(ui.errors[0].starts_with("Trellisor: Can not save file name\n" + s.dir.path +
                                       "/taken.krv:\n"))
      << ui.errors[0];

  // A plain file where a parent directory should be makes the directory creation fail.
  test::writeText(s.dir.path + "/plain", "x");
  EXPECT_FALSE(driver.saveAs(s.dir.path + "/plain/s.krv"));
  EXPECT_EQ(ui.errors.back(), "Create Directory Error: Could not create directory");

  // A system file without its header line cannot be read.
  test::writeText(s.dir.path + "/bad.krv", "no header\n");
  EXPECT_FALSE(driver.openPath(s.dir.path + "/bad.krv"));
  EXPECT_EQ(ui.errors.back(), "Trellisor: Could not read system file\n" + s.dir.path +
                                  "/bad.krv\n\nSee Trellisor Log for details.");
  // Each of the three failures adds exactly one error box.
  EXPECT_EQ(ui.errors.size(), 3u);
  // The rows were taken down and put back once, around the open that failed as well.
  EXPECT_EQ(ui.count("begin"), 1);
  EXPECT_EQ(ui.count("end"), 1);
}

// With Trellisor*MoveWindow on, an open moves the windows to their stored place once, while the
// system is being replaced.
TEST(QuestionDriver, OpenMovesTheWindowsOnce) {
  TwoSystems s;
  Preferences::load().set("Trellisor*MoveWindow", "on", 4);
  // The stored geometry for the second system is written to a file named after it with ".state"
  // added.
  test::writeText(s.second + ".state", "TreMainWindow 5 6 700 500\n");
  test::ScriptedUserInterface ui;
  s.current.setWindowHooks(&ui);
  QuestionDriver driver(s.current, ui);
  EXPECT_TRUE(driver.openPath(s.second));
  // Preferences and window hooks are reset before any assertion. An ASSERT that fails returns
  // early, and this way it cannot leave them set for later tests.
  Preferences::reset();
  s.current.setWindowHooks(nullptr);
  // The windows move once, between the system being taken down and being put back.
  EXPECT_EQ(ui.events, (std::vector<std::string>{"begin", "move", "end"}));
  ASSERT_EQ(ui.moved.size(), 1u);
  EXPECT_EQ(ui.moved[0].mainWindow, (WindowGeometry{5, 6, 700, 500}));
}

// Opening a packed system from the File menu unpacks it beside itself and opens the system
// inside; an archive that is not one is an error box, and the open system stays.
TEST(QuestionDriver, OpenUnpacksAPackedSystem) {
  TwoSystems s;
  // Marking the system unmodified means the Open asks no question before unpacking.
  s.current.setModified(false);
  const std::string archive = s.dir.path + "/second.tgz";
  ASSERT_EQ(
      std::system(("cd " + s.dir.path + " && tar czf second.tgz second.krv demo.ssy").c_str()), 0);
  test::ScriptedUserInterface ui;
  QuestionDriver driver(s.current, ui);
  ASSERT_TRUE(driver.openPath(archive));
  // The archive is unpacked into a directory named after it without ".tgz", next to it.
  EXPECT_EQ(s.current.systemFileName(), s.dir.path + "/second/second.krv");
  EXPECT_EQ(test::readText(s.dir.path + "/second/demo.ssy"),
            test::readText(s.dir.path + "/demo.ssy"));

  test::writeText(s.dir.path + "/broken.tgz", "not compressed");
  EXPECT_FALSE(driver.openPath(s.dir.path + "/broken.tgz"));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_TRUE(ui.errors[0].starts_with("Trellisor: Cannot unpack " + s.dir.path + "/broken.tgz"))
      << ui.errors[0];
  EXPECT_TRUE(ui.errors[0].ends_with("\nA valid system must be supplied")) << ui.errors[0];
  // A failed unpack leaves no directory behind, and the previously open system stays current.
  EXPECT_FALSE(fs::exists(s.dir.path + "/broken"));
  EXPECT_EQ(s.current.systemFileName(), s.dir.path + "/second/second.krv");
}

// A run without windows: unsaved changes refuse open and new with the texts a requester gets;
// the named file is overwritten; a missing directory is an error; exit goes on.
TEST(HeadlessUserInterface, AnswersByTheTable) {
  struct Case {
    QuestionId id;
    int button;
    const char* refusal;
  } cases[] = {
      {QuestionId::kOverwrite, 0, ""},
      {QuestionId::kSaveForViewing, 0, ""},
      {QuestionId::kCreateDirectories, -1, ""},
      {QuestionId::kSaveBeforeOpen, -1, "Cannot open, system modified"},
      {QuestionId::kSaveBeforeNew, -1, "Cannot create new, system modified"},
      {QuestionId::kSaveBeforeExit, 1, ""},
  };
  for (const Case& c : cases) {
    // The table gives the fixed button and refusal for each question. -1 with a text refuses Open
    // and New, and button 1 (No Save) lets Exit go on without saving.
    EXPECT_EQ(headlessAnswer(c.id).button, c.button) << static_cast<int>(c.id);
    EXPECT_EQ(headlessAnswer(c.id).refusal, c.refusal) << static_cast<int>(c.id);
  }

  TwoSystems s;
  KWStringOutputStream errors;
  HeadlessUserInterface ui(&errors);
  QuestionDriver driver(s.current, ui);
  // Without windows, unsaved changes refuse Open, and the refusal text becomes the last error.
  EXPECT_FALSE(driver.settleUnsaved(QuestionId::kSaveBeforeOpen));
  EXPECT_EQ(ui.lastError(), "Cannot open, system modified");
  EXPECT_FALSE(driver.newSystem());
  EXPECT_EQ(ui.lastError(), "Cannot create new, system modified");
  // The refused New leaves the first system open.
  EXPECT_EQ(s.current.systemFileName(), s.first);
  // Exit goes on but does not save, so the first file keeps its original text.
  EXPECT_TRUE(driver.exit());
  EXPECT_FALSE(s.firstSaved());

  test::writeText(s.second, "old\n");
  // Overwrite is answered yes, so the existing second file is replaced with the saved system.
  EXPECT_TRUE(driver.saveAs(s.second));
  EXPECT_NE(test::readText(s.second).find("ShowPages=True"), std::string::npos);
  const std::string deep = s.dir.path + "/no/such/s.krv";
  EXPECT_FALSE(driver.saveAs(deep));
  // The refusal to create the missing directories is reported with the text of that question.
  EXPECT_EQ(ui.lastError(), "The path \"" + s.dir.path +
                                "/no/such\" does not exist!\nCreate non-existing directories?");
  // Each refusal is also written to the error stream, one per line.
  EXPECT_NE(errors.str().find("Cannot open, system modified\n"), std::string::npos);
}

}  // namespace
}  // namespace krv
