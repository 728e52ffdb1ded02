// Saving a system: the questions of Save and Save As, failures, the modified state, the
// window-state file and Save for Viewing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "project/CurrentSystem.h"
#include "project/ProjectTestUtil.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// The system file the fixture writes: the version line, the shared plain sections from the test
// helpers, and two rows in [DIAGRAMS] whose second fields, 1 and 33, are the types typeForFileName
// gives .ssy and .txt files.
const std::string kSystem = std::string("KRV-SYSTEM-6.3\n") + test::kPlainSections +
                            "[DIAGRAMS]\n0 1 Demo demo.ssy 0 0 Demo \"\"\n"
                            "1 33 Notes notes.txt 0 0 \"\" \"\"\n";

// Writes a diagram, a text and a system file naming both into a fresh scratch directory, then
// opens it. Members are built in declaration order, so dir exists before the constructor body
// writes into it, and log exists before setLog points current at it.
struct Opened {
  test::ScratchDir dir;
  CurrentSystem current;
  KWStringOutputStream log;
  Opened() {
    test::writeDiagram(dir.path + "/demo.ssy", "Demo", 1);
    test::writeText(dir.path + "/notes.txt", "notes\n");
    test::writeText(dir.path + "/demo.krv", kSystem);
    current.setLog(&log);
    std::string err;
    EXPECT_TRUE(current.openSystem(dir.path + "/demo.krv", true, &err)) << err;
  }
};

TEST(SaveSystem, SaveAsAsksBeforeReplacingAndWritesRelativePaths) {
  Opened o;
  const std::string target = o.dir.path + "/copy.krv";
  test::writeText(target, "old contents\n");
  test::ScriptedUserInterface ui;
  std::string err;
  // Answers are button indexes: 1 picks the second button, which the check on the buttons below
  // shows is Cancel.
  ui.inOrder = {1};  // Cancel
  EXPECT_EQ(o.current.saveSystemAs(target, ui, &err), SaveResult::kCancelled);
  ASSERT_EQ(ui.asked.size(), 1u);
  const Question& question = ui.asked[0];
  EXPECT_EQ(question.id, QuestionId::kOverwrite);
  EXPECT_EQ(question.title, "Save System File");
  EXPECT_EQ(question.text, "Overwrite existing file\n" + target + "?");
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"Overwrite", "Cancel"}));
  EXPECT_EQ(test::readText(target), "old contents\n");
  // Closing the dialog is no permission either.
  EXPECT_EQ(o.current.saveSystemAs(target, ui, &err), SaveResult::kCancelled);
  EXPECT_EQ(test::readText(target), "old contents\n");

  o.current.setModified(true);
  // A modified system offers the plain Save entry; the '&' marks the menu mnemonic and the tab
  // separates the shortcut.
  EXPECT_EQ(o.current.saveMenuLabel(), "&Save\tCtrl+S");
  ui.inOrder = {0};  // Overwrite
  ASSERT_EQ(o.current.saveSystemAs(target, ui, &err), SaveResult::kSaved) << err;
  // One Overwrite question from each of the three Save As calls: the target exists every time, so
  // the question comes before every write, including the one that succeeds.
  EXPECT_EQ(ui.asked.size(), 3u);
  EXPECT_EQ(o.current.systemFileName(), target);
  EXPECT_FALSE(o.current.isModified());
  // The copy sits beside demo.ssy, so the Demo row names the diagram by its bare file name.
  EXPECT_NE(test::readText(target).find("\n0 1 Demo demo.ssy 0 "), std::string::npos);
}

TEST(SaveSystem, MissingDirectoryIsCreatedOnlyWhenTheUserAgrees) {
  Opened o;
  const std::string target = o.dir.path + "/new/deeper/s.krv";
  test::ScriptedUserInterface ui;
  std::string err;
  ui.inOrder = {1};
  EXPECT_EQ(o.current.saveSystemAs(target, ui, &err), SaveResult::kCancelled);
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].id, QuestionId::kCreateDirectories);
  EXPECT_EQ(ui.asked[0].title, "No such directory");
  EXPECT_EQ(ui.asked[0].text,
            "The path \"" + o.dir.path +
                "/new/deeper\" does not exist!\nCreate non-existing directories?");
  // Cancelling the directory question leaves no partly created directory behind.
  EXPECT_FALSE(fs::exists(o.dir.path + "/new"));
  ui.inOrder = {0};
  ASSERT_EQ(o.current.saveSystemAs(target, ui, &err), SaveResult::kSaved) << err;
  // Paths follow the new place of the system file.
  EXPECT_NE(test::readText(target).find(" ../../demo.ssy "), std::string::npos);

  // A regular file where a directory must go: agreeing to create directories still fails, and the
  // result is kFailed with a fixed message, not a cancel.
  test::writeText(o.dir.path + "/plainfile", "x");
  ui.inOrder = {0};
  EXPECT_EQ(o.current.saveSystemAs(o.dir.path + "/plainfile/s.krv", ui, &err), SaveResult::kFailed);
  EXPECT_EQ(err, "Could not create directory");
}

TEST(SaveSystem, FailedWriteIsReportedAndLeavesTheOldFile) {
  Opened o;
  // A directory in the place of the file: no write can replace it.
  const std::string target = o.dir.path + "/taken.krv";
  fs::create_directory(target);
  test::ScriptedUserInterface ui;
  ui.byId[QuestionId::kOverwrite] = 0;
  std::string err;
  EXPECT_EQ(o.current.saveSystemAs(target, ui, &err), SaveResult::kFailed);
  // The message is a fixed prefix naming the target, then the reason the write failed; the next
  // check demands that some reason follows.
  EXPECT_TRUE(err.starts_with("Can not save file name\n" + target + ":\n")) << err;
  EXPECT_GT(err.size(), ("Can not save file name\n" + target + ":\n").size()) << "has a reason";
  EXPECT_EQ(o.current.systemFileName(), o.dir.path + "/demo.krv") << "Save As did not happen";
  EXPECT_EQ(test::readText(o.dir.path + "/demo.krv"), kSystem);
  // A failed write leaves no file whose name begins with a dot in the system's directory.
  for (const auto& entry : fs::directory_iterator(o.dir.path))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

TEST(SaveSystem, ModifiedReportListsTheSystemAndEditedDocuments) {
  Opened o;
  OpenDocument edited{true, "buf1"};
  auto& demo = static_cast<OFileNode&>(*o.current.roots()[0]);
  // Attaching an open document makes the Demo diagram count as edited, which adds the Diagram line
  // to the report.
  demo.setOpenDocument(&edited);
  o.current.setModified(true);
  o.current.setLinkFileModified(true);
  EXPECT_EQ(o.current.modifiedReport(),
            "System file is modified\nLink file is modified\nDiagram System Demo is modified\n");
  // Without a file name the same document is reported as unconnected, and its line loses the word
  // System that the connected case shows.
  demo.setFileName("");
  EXPECT_EQ(o.current.modifiedReport(),
            "System file is modified\nLink file is modified\n"
            "Diagram Demo is modified and unconnected\n");
  demo.setOpenDocument(nullptr);
  std::string err;
  // Detaching the document and saving clears the system's modified state; the link flag is cleared
  // by hand, leaving only the not-modified line.
  ASSERT_TRUE(o.current.saveSystem(&err)) << err;
  o.current.setLinkFileModified(false);
  EXPECT_EQ(o.current.modifiedReport(), "System file is not modified\n");
}

// Stub hooks: hands out a fixed state for saving and records every state passed to moveWindows, so
// a test can see whether windows were moved.
class FixedWindows final : public WindowStateHooks {
 public:
  WindowState currentWindowState() override { return state; }
  void moveWindows(const WindowState& s) override { moved.push_back(s); }
  WindowState state;
  std::vector<WindowState> moved;
};

TEST(SaveSystem, WindowStateFileIsWrittenOnlyWithADisplay) {
  Opened o;
  FixedWindows windows;
  windows.state.mainWindow = WindowGeometry{10, 20, 800, 600};
  windows.state.editorLines = {"SDLEWindow 1 demo.ssy 0 0 640 480", "TextEWindow notes.txt"};
  o.current.setWindowHooks(&windows);
  const std::string stateFile = o.dir.path + "/demo.krv.state";
  std::string err;
  ASSERT_TRUE(o.current.saveSystem(&err)) << err;
  // Hooks alone are not enough: without a display no state file is written.
  EXPECT_FALSE(fs::exists(stateFile));
  o.current.setHasDisplay(true);
  ASSERT_TRUE(o.current.saveSystem(&err)) << err;
  // The state file is the system file's name plus .state: one TreMainWindow line with the four
  // geometry numbers, then each editor line unchanged and in order.
  EXPECT_EQ(test::readText(stateFile),
            "TreMainWindow 10 20 800 600\nSDLEWindow 1 demo.ssy 0 0 640 480\n"
            "TextEWindow notes.txt\n");
  // The windows are not moved unless the user's preference asks for it.
  o.current.applyWindowState();
  EXPECT_TRUE(windows.moved.empty());
}

TEST(WindowState, TextReadsBackAndSkipsOtherLines) {
  // Only a TreMainWindow line with exactly four integers sets the main window, and a negative
  // number is accepted; the short line, the trailing text and the Unknown line are dropped, while
  // the two editor-window lines are kept in order.
  WindowState state = readWindowStateText(
      "TreMainWindow 1 2 3\n"  // too few numbers
      "TreMainWindow -5 7 300 200\n"
      "MSCEWindow m.msc 4\n"
      "Unknown 1 2\n"
      "TreMainWindow 1 2 3 x\n"  // trailing rubbish
      "MipEWindow w\n");
  ASSERT_TRUE(state.mainWindow.has_value());
  EXPECT_EQ(*state.mainWindow, (WindowGeometry{-5, 7, 300, 200}));
  EXPECT_EQ(state.editorLines, (std::vector<std::string>{"MSCEWindow m.msc 4", "MipEWindow w"}));
  EXPECT_EQ(readWindowStateText(writeWindowStateText(state)), state);
}

TEST(SaveForViewing, CopiesSystemAndDocumentsReadOnly) {
  Opened o;
  const std::string target = o.dir.path + "/view";
  test::ScriptedUserInterface ui;
  std::string err;
  // Answers are used in turn: the first call gets 1, Cancel, the second gets 0, Continue, since
  // the buttons are Continue then Cancel.
  ui.inOrder = {1, 0};  // Cancel, then Continue
  EXPECT_EQ(o.current.saveForViewing(target, ui, &err), SaveResult::kCancelled);
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].id, QuestionId::kSaveForViewing);
  EXPECT_EQ(ui.asked[0].title, "Save for Viewing");
  EXPECT_EQ(ui.asked[0].text,
            "There may be several diagrams\nthat can not be converted/saved,\nContinue "
            "conversion anyway?");
  EXPECT_EQ(ui.asked[0].buttons, (std::vector<std::string>{"Continue", "Cancel"}));
  EXPECT_FALSE(fs::exists(target));
  ASSERT_EQ(o.current.saveForViewing(target, ui, &err), SaveResult::kSaved) << err;
  for (const char* name : {"demo.krv", "demo.ssy", "notes.txt"}) {
    struct stat st {};
    ASSERT_EQ(::stat((target + "/" + name).c_str(), &st), 0) << name;
    // 0444 is read permission for owner, group and others with no write or execute bits, so every
    // copied file is read-only.
    EXPECT_EQ(st.st_mode & 0777, 0444u) << name;
  }
  EXPECT_EQ(o.current.systemFileName(), o.dir.path + "/demo.krv") << "the original stays open";
  // The open system and its nodes keep pointing at the original files; the copy is written
  // elsewhere, not switched to.
  EXPECT_EQ(static_cast<OFileNode&>(*o.current.roots()[0]).fileName(), o.dir.path + "/demo.ssy");

  // The copy opens on its own, with its documents beside it.
  test::ProgramRun r = test::runTrellisor(o.dir.path, "-files view/demo.krv");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Listing the copy names its documents inside the copy's own directory, not the originals.
  EXPECT_EQ(r.out, target + "/demo.ssy\n" + target + "/notes.txt\n");
}

}  // namespace
}  // namespace krv
