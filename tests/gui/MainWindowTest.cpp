// The main window as a user drives it: the real program under a private Xvfb, keys and clicks
// through XTest, screenshots kept for a person to look at.
#include <gtest/gtest.h>

#include <regex>

#include "gui/GuiSession.h"
#include "gui/Picture.h"

namespace krv::test {
namespace {

// The group reference lines carry the group file's modification time, which each save renews.
std::string withoutGroupTimes(const std::string& text) {
  static const std::regex groupLine(R"((\n\d+ 38 \S+ \S+ \d+ )\d+)");
  return std::regex_replace(text, groupLine, "$1T");
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(MainWindow, OpenBrowseToggleViewSaveAsAndExit) {
  GuiSession gui("session");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("session");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  std::string opened = gui.stableShot(win, "01-opened");

  // Select the second row (the Demo system), collapse it and expand it again.
  gui.keys("Down Down");
  ASSERT_TRUE(gui.waitPicture(win, opened, "02-selected"));
  std::string selected = gui.stableShot(win, "02-selected");
  gui.keys("Left");
  ASSERT_TRUE(gui.waitPicture(win, selected, "03-collapsed"));
  gui.keys("Right");
  EXPECT_TRUE(gui.waitPicture(win, selected, "04-expanded", true))
      << "expanding did not restore the rows";

  // Page rows, type names, then the Tree representation and back to List.
  gui.keys("ctrl+p");
  ASSERT_TRUE(gui.waitPicture(win, selected, "05-pages"));
  std::string pages = gui.stableShot(win, "05-pages");
  gui.keys("ctrl+t");
  ASSERT_TRUE(gui.waitPicture(win, pages, "06-type-names"));
  std::string list = gui.stableShot(win, "06-type-names");
  gui.keys("ctrl+l");
  ASSERT_TRUE(gui.waitPicture(win, list, "07-tree")) << "Tree draws as List does";
  gui.keys("ctrl+l");
  EXPECT_TRUE(gui.waitPicture(win, list, "08-list-again", true));

  // Save As into a new file.
  gui.keys("ctrl+a");
  std::string dialog = gui.waitWindow("^Save System File$");
  ASSERT_FALSE(dialog.empty());
  gui.focus(dialog);
  gui.shot(dialog, "09-save-as");
  gui.type("saved.krv");
  gui.keys("Return");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - saved\\.krv$").empty());

  std::string saved = readText(dir + "/saved.krv");
  // With a display, saving also records the window's place.
  EXPECT_TRUE(std::regex_match(readText(dir + "/saved.krv.state"),
                               std::regex("TreMainWindow -?\\d+ -?\\d+ \\d+ \\d+\n")))
      << readText(dir + "/saved.krv.state");
  EXPECT_TRUE(contains(saved, "\nShowPages=True\n")) << saved;
  EXPECT_TRUE(contains(saved, "\nShowTypeName=True\n")) << saved;
  EXPECT_FALSE(contains(readText(dir + "/demo.krv"), "ShowPages")) << "the original changed";
  // The batch writer writes the same system identically.
  std::filesystem::copy_file(dir + "/saved.krv", dir + "/resaved.krv");
  int code = -1;
  shell("cd " + quote(dir) + " && env -u DISPLAY " + gui.bin() +
            "/trellisor -resave resaved.krv >/dev/null 2>&1",
        &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(withoutGroupTimes(readText(dir + "/resaved.krv")), withoutGroupTimes(saved));

  // Open the original again; nothing is unsaved, so no question comes first.
  gui.focus(win);
  gui.keys("ctrl+o");
  dialog = gui.waitWindow("^Open System File$");
  ASSERT_FALSE(dialog.empty());
  gui.focus(dialog);
  gui.type("demo.krv");
  gui.keys("Return");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv$").empty());
  gui.shot(win, "10-reopened");

  // Saved, so Exit asks nothing.
  gui.focus(win);
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
  // The systems the user opened and saved, newest first, are left for the next start.
  EXPECT_EQ(readText(dir + "/.krvfiles"), dir + "/demo.krv\n" + dir + "/saved.krv\n");
}

TEST(MainWindow, ExitAsksAboutUnsavedChanges) {
  GuiSession gui("exit");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("exit");
  // A document whose file is gone shows why after its label.
  std::filesystem::remove(dir + "/notes.txt");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  std::string opened = gui.stableShot(win, "01-missing-file");

  // The pop-up menu of the Demo row (second row); its Collapse entry collapses the row.
  gui.xdo("mousemove --window " + win + " 80 97 click 3");
  ASSERT_TRUE(gui.waitPicture(win, opened, "02-popup"));
  std::string popup = gui.stableShot(win, "02-popup");
  gui.xdo("mousemove --window " + win + " 112 280 click 1");
  ASSERT_TRUE(gui.waitPicture(win, popup, "03-popup-collapsed"));
  std::string collapsed = gui.stableShot(win, "03-popup-collapsed");

  gui.keys("ctrl+p");
  ASSERT_TRUE(gui.waitPicture(win, collapsed, "04-modified"));

  // Cancel keeps the program running with the change.
  gui.keys("ctrl+q");
  std::string question = gui.waitWindow("^Trellisor$");
  ASSERT_FALSE(question.empty());
  gui.focus(question);
  gui.shot(question, "05-question");
  gui.keys("Escape");
  ASSERT_TRUE(gui.waitWindowGone("^Trellisor$"));
  EXPECT_TRUE(gui.running());
  EXPECT_FALSE(contains(readText(dir + "/demo.krv"), "ShowPages=True"));

  // The first answer saves, then the program ends.
  gui.focus(win);
  gui.keys("ctrl+q");
  question = gui.waitWindow("^Trellisor$");
  ASSERT_FALSE(question.empty());
  gui.focus(question);
  gui.keys("Return");
  EXPECT_EQ(gui.waitExit(), 0);
  EXPECT_TRUE(contains(readText(dir + "/demo.krv"), "\nShowPages=True\n"));
}

}  // namespace
}  // namespace krv::test

namespace krv::test {
namespace {

TEST(MainWindow, StoredPlaceIsTakenWhenMoveWindowIsOn) {
  struct Case {
    const char* preference;
    const char* expectedSize;
  } cases[] = {
      {"Trellisor*MoveWindow: on\n", "Geometry: 600x400"},
      {"Trellisor*MoveWindow: off\n", "Geometry: 720x520"},
  };
  for (const Case& c : cases) {
    GuiSession gui("move");
    ASSERT_TRUE(gui.ok());
    std::string dir = copyDemo("move");
    std::ofstream(dir + "/.krvpref") << c.preference;
    std::ofstream(dir + "/demo.krv.state") << "TreMainWindow 50 60 600 400\n";
    ASSERT_TRUE(gui.start(dir, "demo.krv"));
    std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
    ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
    std::string geometry;
    auto end = GuiSession::Clock::now() + GuiSession::kDeadline;
    while (GuiSession::Clock::now() < end && !contains(geometry, c.expectedSize))
      geometry = gui.xdo("getwindowgeometry " + win);
    EXPECT_TRUE(contains(geometry, c.expectedSize)) << c.preference << geometry;
  }
}

}  // namespace
}  // namespace krv::test

namespace krv::test {
namespace {

TEST(MainWindow, ViewOptionsDialogSwitchesPageRowsOn) {
  GuiSession gui("view-options");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("view-options");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  std::string before = gui.stableShot(win, "01-before");
  // View menu, then its last entry.
  ASSERT_TRUE(gui.menu(win, "114 15", "120 190"));
  std::string dialog = gui.waitWindow("^View Options$");
  ASSERT_FALSE(dialog.empty());
  gui.shot(dialog, "02-dialog");
  gui.xdo("mousemove --window " + dialog + " 420 30 click 1");  // Show pages of diagrams
  gui.xdo("mousemove --window " + dialog + " 44 410 click 1");  // OK
  ASSERT_TRUE(gui.waitWindowGone("^View Options$"));
  ASSERT_TRUE(gui.waitPicture(win, before, "03-pages"));
  gui.focus(win);
  gui.keys("ctrl+s");
  (void)GuiSession::waitFileContains(dir + "/demo.krv", "ShowPages=True");
  EXPECT_TRUE(contains(readText(dir + "/demo.krv"), "\nShowPages=True\n"));
}

}  // namespace
}  // namespace krv::test

namespace krv::test {
namespace {

// Zooming in from 100 to 200 draws the rows twice as large; zooming back draws exactly what was
// there, and the saved system keeps the scale.
TEST(MainWindow, ZoomDrawsTheTreeAtTheScale) {
  GuiSession gui("zoom");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("zoom");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  std::string at100 = gui.stableShot(win, "01-scale-100");
  Picture before(at100);
  ASSERT_TRUE(before.ok());
  Box area = before.treeArea();
  Box row100 = before.firstDrawnBand(area);
  ASSERT_FALSE(row100.empty());

  gui.keys("ctrl+i ctrl+i ctrl+i");  // 125, 150, 200
  Box area200, row200;
  auto end = GuiSession::Clock::now() + GuiSession::kDeadline;
  while (GuiSession::Clock::now() < end && row200.height() < 2 * row100.height()) {
    Picture now(gui.shot(win, "02-scale-200"));
    if (!now.ok()) continue;
    area200 = now.treeArea();
    row200 = now.firstDrawnBand(area200);
  }
  EXPECT_EQ(row200.height(), 2 * row100.height());
  EXPECT_EQ(row200.top - area200.top, 2 * (row100.top - area.top)) << "the margin grows too";
  // The text grows by the nearest font the server has (24 pixels for 26).
  EXPECT_GE(row200.width(), 3 * row100.width() / 2) << "icon, box and text grow";

  gui.keys("ctrl+s");
  (void)GuiSession::waitFileContains(dir + "/demo.krv", "Scale=200");
  EXPECT_TRUE(contains(readText(dir + "/demo.krv"), "\nScale=200\n"));

  // Back at 100 the tree is drawn as it was (the status line tells of the save).
  gui.keys("ctrl+u ctrl+u ctrl+u");
  bool same = false;
  end = GuiSession::Clock::now() + GuiSession::kDeadline;
  while (GuiSession::Clock::now() < end && !same)
    same = Picture(gui.shot(win, "03-scale-100-again")).sameIn(before, area);
  EXPECT_TRUE(same);
}

}  // namespace
}  // namespace krv::test
