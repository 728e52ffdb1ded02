// What a new user runs into first, driven through the real program under Xvfb: viewer mode,
// the log window after a failed open, and a scale that is not a number.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "gui/GuiSession.h"
#include "gui/Picture.h"

namespace krv::test {
namespace {

// Where the scale field of the View Options dialog is, in the dialog.
const std::string kScaleField = "280 347";
const std::string kOK = "44 410";
// The Close button of the log window, and View > Log in the main window.
const std::string kLogClose = "600 340";
const std::string kViewLog = "120 220";

TEST(NewUser, ViewerModeSaysSoAndDoesNotSave) {
  GuiSession gui("viewer");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("viewer");
  const std::string original = readText(dir + "/demo.krv");
  ASSERT_TRUE(gui.start(dir, "demo.krv", {"-viewer"}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv \\(viewer\\)$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  std::string before = gui.stableShot(win, "01-opened");
  gui.keys("ctrl+p");  // a viewer may show page rows
  ASSERT_TRUE(gui.waitPicture(win, before, "02-pages"));
  gui.keys("ctrl+s");
  gui.keys("ctrl+a");  // Save As: no file dialog comes
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(gui.xdo("search --onlyvisible --name '^Save System File$'").empty());
  gui.stableShot(win, "03-after-save-keys");
  // The File menu: Save and Save As insensitive, Save for Viewing offered.
  gui.keys("alt+f");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  gui.shot(win, "04-file-menu");
  gui.keys("Escape");
  EXPECT_EQ(readText(dir + "/demo.krv"), original);
  // Nothing a viewer can keep was changed: Exit asks nothing.
  gui.focus(win);
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
  EXPECT_EQ(readText(dir + "/demo.krv"), original);
}

TEST(NewUser, TheLogTellsWhyAnOpenFailed) {
  GuiSession gui("log");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("log");
  std::ofstream(dir + "/broken.krv") << "not a system file\n";
  ASSERT_TRUE(gui.start(dir, "broken.krv"));
  std::string error = gui.waitWindow("^Trellisor$");
  ASSERT_FALSE(error.empty()) << readText(dir + "/trellisor.out");
  gui.focus(error);
  gui.shot(error, "01-open-failed");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Trellisor$"));
  std::string win = gui.waitWindow("^Trellisor - untitled$");
  ASSERT_FALSE(win.empty());
  gui.stableShot(win, "02-window");
  // The Log quick button.
  gui.xdo("mousemove --window " + win + " 618 45 click 1");
  std::string log = gui.waitWindow("^Trellisor Log$");
  ASSERT_FALSE(log.empty()) << "the Log button opens no window";
  gui.stableShot(log, "03-log");
  // The log still goes to standard error as well.
  EXPECT_NE(readText(dir + "/trellisor.out")
                .find("#Trellisor# Unrecognized file format: KRV-SYSTEM-* tag not present."),
            std::string::npos)
      << readText(dir + "/trellisor.out");
  // Closed by its button, opened again by View > Log, the last entry of the View menu.
  gui.xdo("mousemove --window " + log + " " + kLogClose + " click 1");
  EXPECT_TRUE(gui.waitWindowGone("^Trellisor Log$"));
  ASSERT_TRUE(gui.postMenu(win, "114 15"));
  // The posted menu is a window of its own: a picture of the main window alone shows it black.
  gui.stableShot("root", "04-view-menu");
  gui.xdo("mousemove --window " + win + " " + kViewLog + " click 1");
  EXPECT_FALSE(gui.waitWindow("^Trellisor Log$").empty());
}

TEST(NewUser, ScaleThatIsNotANumberIsRefused) {
  GuiSession gui("scale");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("scale");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  gui.keys("ctrl+i");  // 125
  ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv \\*$").empty())
      << "the scale was not changed";
  // View > View Options...
  ASSERT_TRUE(gui.menu(win, "114 15", "120 190"));
  std::string dialog = gui.waitWindow("^View Options$");
  ASSERT_FALSE(dialog.empty());
  gui.shot(dialog, "01-dialog");
  gui.focus(dialog);
  gui.xdo("mousemove --window " + dialog + " " + kScaleField + " click --repeat 3 1");
  gui.type("abc");
  gui.shot(dialog, "02-typed");
  gui.xdo("mousemove --window " + dialog + " " + kOK + " click 1");
  std::string refused = gui.waitWindow("^Scale Error$");
  ASSERT_FALSE(refused.empty()) << "a scale that is no number was taken";
  gui.shot(refused, "03-refused");
  gui.focus(refused);
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Scale Error$"));
  gui.shot(dialog, "04-dialog-again");
  // The dialog is still there with the scale as it was; OK takes it.
  gui.focus(dialog);
  gui.xdo("mousemove --window " + dialog + " " + kOK + " click 1");
  ASSERT_TRUE(gui.waitWindowGone("^View Options$"));
  gui.focus(win);
  gui.keys("ctrl+s");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv$").empty()) << "the system was not saved";
  EXPECT_TRUE(GuiSession::waitFileContains(dir + "/demo.krv", "\nScale=125\n"))
      << readText(dir + "/demo.krv");
}

// Started without a system the window is empty; its status line says how to begin, and the key
// it names opens the dialog it promises.
TEST(NewUser, AWindowWithoutASystemSaysHowToBegin) {
  GuiSession gui("no-system");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("no-system");
  ASSERT_TRUE(gui.start(dir, ""));
  std::string win = gui.waitWindow("Trellisor - untitled$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  Picture empty(gui.stableShot(win, "01-empty"));
  ASSERT_TRUE(empty.ok());
  Box tree = empty.treeArea();
  ASSERT_FALSE(tree.empty());
  EXPECT_FALSE(empty.darkIn({tree.left + 4, tree.top + 4, tree.right - 4, tree.bottom - 4}))
      << "rows in a window without a system";
  EXPECT_TRUE(empty.darkIn({0, tree.bottom + 3, empty.width() / 2, empty.height() - 1}))
      << "the status line says nothing";
  gui.focus(win);
  gui.keys("ctrl+o");
  EXPECT_FALSE(gui.waitWindow("^Open System File$").empty()) << "Ctrl+O opens no dialog";
}

}  // namespace
}  // namespace krv::test
