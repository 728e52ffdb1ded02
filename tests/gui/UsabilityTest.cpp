// What a user of other Motif programs expects of the window, driven through the real program
// under Xvfb: the Help menu at the right, the recent systems in the File menu, the keys of the
// tree, the modified marker in the title, X resources from ~/.Xresources and -xrm. One test also
// refreshes the screenshot that the README shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "gui/GuiSession.h"
#include "gui/Picture.h"

namespace krv::test {
namespace {

std::string startDemo(GuiSession& gui, const std::string& dir,
                      const std::vector<std::string>& args = {},
                      const std::vector<std::string>& env = {}) {
  if (!gui.start(dir, "demo.krv", args, env)) return {};
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  if (!win.empty()) gui.focus(win);
  return win;
}

TEST(Usability, HelpMenuSitsAtTheRightAndOpensGuideKeysAndAbout) {
  GuiSession gui("help");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("help");
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  Picture window(gui.stableShot(win, "01-window"));
  ASSERT_TRUE(window.ok());
  // Motif's help-menu place: "Help" is drawn at the right end of the menu bar, far from View.
  EXPECT_TRUE(window.darkIn({window.width() - 70, 4, window.width() - 4, 24}))
      << "no Help menu at the right end of the menu bar";
  EXPECT_FALSE(window.darkIn({window.width() / 2 - 100, 4, window.width() / 2 + 100, 24}))
      << "something drawn in the middle of the menu bar";

  ASSERT_TRUE(gui.keysPostingMenu("F10 h"));
  gui.stableShot("root", "02-help-menu");  // menus are windows of their own
  gui.keys("k");
  std::string keys = gui.waitWindow("^Trellisor Keys$");
  ASSERT_FALSE(keys.empty()) << "Help > Keys opens no window";
  gui.stableShot(keys, "03-keys");

  gui.focus(win);
  ASSERT_TRUE(gui.keysPostingMenu("F10 h"));
  gui.keys("a");
  std::string about = gui.waitWindow("^About Trellisor$");
  ASSERT_FALSE(about.empty()) << "Help > About opens no window";
  gui.stableShot(about, "04-about");
  gui.focus(about);
  gui.keys("Return");
  EXPECT_TRUE(gui.waitWindowGone("^About Trellisor$"));

  // Without BROWSER the guide comes in a window of Trellisor's own.
  gui.focus(win);
  ASSERT_TRUE(gui.keysPostingMenu("F10 h"));
  gui.keys("t");
  std::string guide = gui.waitWindow("^On Trellisor$");
  ASSERT_FALSE(guide.empty()) << "Help > On Trellisor opens no window";
  gui.stableShot(guide, "05-guide");
}

// The height of window as the X server has it; 0 when it cannot be read.
int windowHeight(GuiSession& gui, const std::string& window) {
  std::string geometry = gui.xdo("getwindowgeometry " + window);
  size_t at = geometry.find("Geometry: ");
  if (at == std::string::npos) return 0;
  size_t x = geometry.find('x', at);
  return x == std::string::npos ? 0 : std::atoi(geometry.c_str() + x + 1);
}

// A help text is as high as its rows resource makes it (the app-defaults' 32, or the user's), so
// that the keys are read without scrolling; a fixed window size used to cut them off.
TEST(Usability, HelpTextWindowsAreAsHighAsTheirRowsResource) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int rows;
  } cases[] = {
      {"help-rows", {}, 32},
      {"help-rows-xrm", {"-xrm", "KRV*helpText*text.rows: 12"}, 12},
  };
  const int lineHeight = 13;  // the app-defaults' font
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuiSession gui(c.name);
    ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
    std::string dir = copyDemo(c.name);
    std::string win = startDemo(gui, dir, c.args);
    ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
    ASSERT_TRUE(gui.keysPostingMenu("F10 h"));
    gui.keys("k");
    std::string keys = gui.waitWindow("^Trellisor Keys$");
    ASSERT_FALSE(keys.empty()) << "Help > Keys opens no window";
    gui.stableShot(keys, "01-keys");
    int height = windowHeight(gui, keys);
    // The rows, and below them the text's margins, a scroll bar and the Close button.
    EXPECT_GE(height, c.rows * lineHeight);
    EXPECT_LE(height, c.rows * lineHeight + 150);
  }
}

TEST(Usability, OnTrellisorStartsTheViewerThatBrowserNames) {
  GuiSession gui("help-browser");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("help-browser");
  std::string viewer = dir + "/viewer.sh";
  std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << dir << "/viewer.out\"\n";
  ::chmod(viewer.c_str(), 0755);
  std::string win = startDemo(gui, dir, {}, {"BROWSER=" + viewer + " %s"});
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  // The quick button Help and the menu entry open the same guide.
  ASSERT_TRUE(gui.keysPostingMenu("F10 h"));
  gui.keys("t");
  ASSERT_TRUE(GuiSession::waitFileContains(dir + "/viewer.out", "user-guide.md"));
  EXPECT_EQ(
      readText(dir + "/viewer.out"),
      "file://" + std::filesystem::canonical(KRV_SOURCE_DIR "/docs/user-guide.md").string() + "\n");
  EXPECT_TRUE(gui.xdo("search --onlyvisible --name '^On Trellisor$'").empty())
      << "a text window came as well";
}

TEST(Usability, RecentSystemsOpenByTheirDigit) {
  GuiSession gui("recent");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("recent");
  std::filesystem::copy_file(dir + "/demo.krv", dir + "/second.krv");
  std::filesystem::copy_file(dir + "/demo.krv", dir + "/third.krv");
  std::ofstream(dir + "/.krvfiles") << dir << "/demo.krv\n"
                                    << dir << "/second.krv\n"
                                    << dir << "/third.krv\n";
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  ASSERT_TRUE(gui.keysPostingMenu("F10 f"));
  gui.stableShot("root", "01-file-menu");
  gui.keys("3");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - third\\.krv$").empty()) << "3 did not open third.krv";
  gui.settle();
  // The system opened last comes first; the digits follow.
  gui.focus(win);
  ASSERT_TRUE(gui.keysPostingMenu("F10 f"));
  gui.stableShot("root", "02-file-menu-after");
  gui.keys("3");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - second\\.krv$").empty())
      << "the history was not brought up to date in the menu";
  gui.settle();
  gui.focus(win);
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
  EXPECT_EQ(readText(dir + "/.krvfiles"),
            dir + "/second.krv\n" + dir + "/third.krv\n" + dir + "/demo.krv\n");
}

TEST(Usability, TitleMarksUnsavedChangesUntilSavedOrUndone) {
  GuiSession gui("title");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("title");
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.keys("ctrl+p");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv \\*$").empty());
  gui.shot(win, "01-modified");
  // Page rows off again: the view is where it was, so nothing is left to save.
  gui.keys("ctrl+p");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv$").empty());
  gui.keys("ctrl+t");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv \\*$").empty());
  gui.keys("ctrl+s");
  ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv$").empty()) << "Save left the marker";
  gui.shot(win, "02-saved");
  // Saved: Exit asks nothing.
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
}

TEST(Usability, KeysMoveTheSelectionAndTabReachesTheQuickButtons) {
  GuiSession gui("keys");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("keys");
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  std::string none = gui.stableShot(win, "01-opened");
  gui.keys("Home");
  ASSERT_TRUE(gui.waitPicture(win, none, "02-first"));
  std::string first = gui.stableShot(win, "02-first");
  // Each key takes the selection away from the first row, and Home brings it back.
  for (const char* key : {"End", "Next", "Down"}) {
    gui.keys(key);
    ASSERT_TRUE(gui.waitPicture(win, first, std::string("03-") + key)) << key << " did nothing";
    gui.keys("Home");
    ASSERT_TRUE(gui.waitPicture(win, first, std::string("04-home-after-") + key, true))
        << "Home after " << key << " did not select the first row";
  }
  // End and Page Up from there: Page Up goes back a page, to the first row in this short tree.
  gui.keys("End");
  ASSERT_TRUE(gui.waitPicture(win, first, "05-end"));
  std::string last = gui.stableShot(win, "05-end");
  gui.keys("Prior");
  EXPECT_TRUE(gui.waitPicture(win, first, "06-page-up", true));
  gui.keys("End");
  EXPECT_TRUE(gui.waitPicture(win, last, "07-end-again", true)) << "End went elsewhere";

  // Tab leaves the tree for the quick buttons; the first one shown is Open.
  gui.keys("Home Tab space");
  std::string dialog = gui.waitWindow("^Open System File$");
  ASSERT_FALSE(dialog.empty()) << "Tab and Space did not reach the Open quick button";
  gui.stableShot(dialog, "08-open-dialog");
  gui.focus(dialog);
  gui.keys("Escape");
  EXPECT_TRUE(gui.waitWindowGone("^Open System File$"));
}

// The status line is the window's last lines.
Box statusLine(const Picture& p) { return {0, p.height() - 18, p.width() - 1, p.height() - 1}; }

TEST(Usability, InsensitiveEntriesAndEnterSayWhyOnTheStatusLine) {
  GuiSession gui("why");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("why");
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  Picture opened(gui.stableShot(win, "01-opened"));
  // The pointer rests on the Search quick button, which is insensitive.
  gui.xdo("mousemove --window " + win + " 562 45");
  Picture analyze(gui.stableShot(win, "02-search"));
  EXPECT_FALSE(analyze.sameIn(opened, statusLine(opened))) << "the status line said nothing";
  // On the sensitive Zoom In button the status line stays as it is.
  gui.xdo("mousemove --window " + win + " 320 45");
  Picture zoom(gui.stableShot(win, "03-zoom-in"));
  EXPECT_TRUE(zoom.sameIn(analyze, statusLine(analyze)));

  // Resting on a quick button brings its tool tip.
  gui.xdo("mousemove --window " + win + " 600 300");
  std::string away = gui.stableShot("root", "04-pointer-away");
  gui.xdo("mousemove --window " + win + " 22 45");  // Open
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_FALSE(GuiSession::samePicture(gui.stableShot("root", "05-tool-tip"), away))
      << "no tool tip on the Open button";

  // Enter on a document runs its Edit, which is not built: the status line says so.
  gui.xdo("mousemove --window " + win + " 600 300");
  gui.keys("Home Down Down Down");
  Picture selected(gui.stableShot(win, "06-selected"));
  gui.keys("Return");
  Picture entered(gui.stableShot(win, "07-enter"));
  EXPECT_FALSE(entered.sameIn(selected, statusLine(selected))) << "Enter said nothing";
  // Shift+F10 opens the row's pop-up menu; Escape closes it.
  std::string before = gui.stableShot("root", "08-before-popup");
  ASSERT_TRUE(gui.keysPostingMenu("shift+F10"));
  EXPECT_FALSE(GuiSession::samePicture(gui.stableShot("root", "09-popup"), before))
      << "no pop-up menu";
  gui.keys("Escape");
}

// Zoom In pressed from the keyboard until the largest scale: the button becomes insensitive and
// the focus goes back to the tree, where the keys work on, not on to another button.
TEST(Usability, FocusReturnsToTheTreeWhenItsButtonGoesInsensitive) {
  GuiSession gui("focus");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("focus");
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  // Tab to the quick buttons (Open), then right past Save, Add New, Pages and Zoom Out to Zoom In.
  gui.keys("Tab Right Right Right Right Right");
  for (int i = 0; i < 9; ++i) gui.keys("space");  // 100 to 800 in nine steps
  ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv \\*$").empty()) << "nothing zoomed";
  Picture zoomed(gui.stableShot(win, "01-zoomed"));
  ASSERT_TRUE(zoomed.ok());
  gui.keys("Home");
  // Only the tree counts: the focus moving among the buttons changes them as well.
  const Box tree{0, 70, zoomed.width() - 20, zoomed.height() - 30};
  Picture home(gui.stableShot(win, "02-home"));
  EXPECT_FALSE(home.sameIn(zoomed, tree)) << "Home did not reach the tree";
  gui.keys("ctrl+q");
  std::string question = gui.waitWindow("^Trellisor$");
  ASSERT_FALSE(question.empty());
  gui.focus(question);
  gui.keys("Tab Return");  // No Save
  EXPECT_EQ(gui.waitExit(), 0);
}

TEST(Usability, SaveForViewingAsksForADirectory) {
  GuiSession gui("viewing");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("viewing");
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  ASSERT_TRUE(gui.keysPostingMenu("F10 f"));
  gui.keys("v");
  std::string dialog = gui.waitWindow("^Save for Viewing$");
  ASSERT_FALSE(dialog.empty()) << "File > Save for Viewing opens no dialog";
  // Wide enough for the paths, and its field says "Directory".
  std::string geometry = gui.xdo("getwindowgeometry " + dialog);
  EXPECT_NE(geometry.find("Geometry: 640x"), std::string::npos) << geometry;
  gui.stableShot(dialog, "01-directory-dialog");
  gui.focus(dialog);
  gui.keys("Escape");
  EXPECT_TRUE(gui.waitWindowGone("^Save for Viewing$"));
}

// The white runs of at least minimum pixels on row y of p, as first and last column.
std::vector<std::pair<int, int>> whiteRuns(const Picture& p, int y, int minimum) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < p.width();) {
    int start = x;
    while (x < p.width() && p.white(x, y)) ++x;
    if (x - start >= minimum) runs.emplace_back(start, x - 1);
    if (x == start) ++x;
  }
  return runs;
}

// The file list of the Open dialog has room for names beside the directory list however long
// the directory's path is: the lists show names, the directory has a field of its own.
TEST(Usability, OpenDialogGivesTheFileListRoom) {
  GuiSession gui("open-dialog");
  ASSERT_TRUE(gui.ok());
  std::string dir = copyDemo("open-dialog/Trellisor Design/systems of the demo/demo");
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.keys("ctrl+o");
  std::string dialog = gui.waitWindow("^Open System File$");
  ASSERT_FALSE(dialog.empty()) << "Ctrl+O opens no dialog";
  Picture shot(gui.stableShot(dialog, "01-open-dialog"));
  ASSERT_TRUE(shot.ok());
  // The lists are the white fields that stand side by side; the file list is the right one.
  int fileList = 0;
  for (int y = 0; y < shot.height(); ++y) {
    std::vector<std::pair<int, int>> runs = whiteRuns(shot, y, 20);
    if (runs.size() == 2) fileList = std::max(fileList, runs[1].second - runs[1].first + 1);
  }
  EXPECT_GE(fileList, shot.width() / 3) << "the file list is squeezed by the directory list";
  gui.focus(dialog);
  gui.keys("Escape");
  EXPECT_TRUE(gui.waitWindowGone("^Open System File$"));
}

TEST(Usability, XResourcesFromTheHomeDirectoryAndXrm) {
  struct Case {
    const char* xresources;  // ~/.Xresources, empty for none
    std::vector<std::string> args;
    const char* expectedSize;
  } cases[] = {
      {"", {}, "Geometry: 720x520"},
      {"KRV*mainWindow.width: 640\n", {}, "Geometry: 640x520"},
      // -xrm is stronger than the user's file.
      {"KRV*mainWindow.width: 640\n", {"-xrm", "KRV*mainWindow.width: 580"}, "Geometry: 580x520"},
  };
  for (const Case& c : cases) {
    GuiSession gui("xresources");
    ASSERT_TRUE(gui.ok());
    std::string dir = copyDemo("xresources");
    if (*c.xresources) std::ofstream(dir + "/.Xresources") << c.xresources;
    std::string win = startDemo(gui, dir, c.args);
    ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
    std::string geometry;
    auto end = GuiSession::Clock::now() + GuiSession::kDeadline;
    while (GuiSession::Clock::now() < end && geometry.find(c.expectedSize) == std::string::npos)
      geometry = gui.xdo("getwindowgeometry " + win);
    EXPECT_NE(geometry.find(c.expectedSize), std::string::npos) << c.xresources << geometry;
  }
}

// The picture at the top of the README: the demo with its pages shown and a row selected. The
// file in the repository is replaced only when the window looks different.
TEST(Usability, ReadmeScreenshot) {
  GuiSession gui("readme");
  ASSERT_TRUE(gui.ok());
  // The window shows the files' paths: a place that is the same in every checkout keeps the
  // picture the same.
  const std::string dir = "/tmp/trellisor-demo";
  std::filesystem::remove_all(dir);
  std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", dir,
                        std::filesystem::copy_options::recursive);
  std::string win = startDemo(gui, dir);
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  std::string opened = gui.stableShot(win, "01-opened");
  gui.keys("Down Down Down");
  ASSERT_TRUE(gui.waitPicture(win, opened, "02-selected"));
  std::string shot = gui.stableShot(win, "screenshot");
  std::string kept = KRV_SOURCE_DIR "/docs/screenshot.png";
  if (!std::filesystem::exists(kept) || !GuiSession::samePicture(shot, kept)) {
    // Without the time stamps ImageMagick writes, the same picture is the same file.
    int code = -1;
    shell("convert " + quote(shot) + " -strip " + quote(kept) + " 2>/dev/null", &code);
    EXPECT_EQ(code, 0);
  }
  EXPECT_TRUE(GuiSession::samePicture(shot, kept));
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace krv::test
