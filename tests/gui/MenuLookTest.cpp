// How the menus look and read: the check boxes of the toggles in a menu are as large as beside
// a toggle outside one (they follow the font), and the menu texts come from X resources where
// the user gives one (-xrm, ~/.Xresources), the program's own text otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gui/GuiSession.h"
#include "gui/Picture.h"

namespace krv::test {
namespace {

// Menus are posted without a window of their own to wait for: F10 goes to the menu bar, a
// menu's letter posts it.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }

std::string startDemo(GuiSession& gui, const std::string& dir,
                      const std::vector<std::string>& args = {}) {
  if (!gui.start(dir, "demo.krv", args)) return {};
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  if (!win.empty()) gui.focus(win);
  return win;
}

// The part of after that differs from before (a posted menu); empty when they are the same.
Box changed(const Picture& before, const Picture& after) {
  Box box{after.width(), after.height(), -1, -1};
  if (before.width() != after.width() || before.height() != after.height()) return {};
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// The sides of the square boxes drawn in area: a line of one colour going right and down
// from the same corner for the same length, closed by a line of another colour at its right.
std::vector<int> checkBoxSides(const Picture& p, const Box& area) {
  std::vector<int> sides;
  for (int y = area.top + 1; y < area.bottom; ++y)
    for (int x = area.left + 1; x < area.right; ++x) {
      unsigned c = p.pixel(x, y);
      if (p.pixel(x - 1, y) == c || p.pixel(x, y - 1) == c) continue;
      int across = 0, down = 0;
      while (x + across <= area.right && p.pixel(x + across, y) == c) ++across;
      while (y + down <= area.bottom && p.pixel(x, y + down) == c) ++down;
      if (across < 4 || std::abs(across - down) > 1) continue;
      int side = std::max(across, down);
      unsigned closing = p.pixel(x + side, y + side - 1);
      if (closing == c || closing != p.pixel(x + side, y + 1)) continue;
      sides.push_back(side + 1);
    }
  return sides;
}

// Not yet true: Motif takes the toggles' XmNindicatorSize (read back as set) but draws the box
// in a menu at its own small size all the same.
TEST(MenuLook, DISABLED_ToggleCheckBoxesFollowTheFont) {
  struct Case {
    const char* font;
    int lineHeight;  // of a line of that font
  } cases[] = {
      {"-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1", 13},
      {"-misc-fixed-medium-r-normal--20-*-*-*-*-*-iso8859-1", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    std::string name = "toggles-" + std::to_string(c.lineHeight);
    GuiSession gui(name);
    ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
    std::string dir = copyDemo(name);
    std::string win = startDemo(gui, dir, {"-xrm", std::string("KRV*fontList: ") + c.font});
    ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
    Picture before(gui.stableShot("root", "01-window"));
    gui.keys("F10 v");  // the View menu: Show Pages and Show Type Names are toggles
    settle();
    Picture after(gui.stableShot("root", "02-view-menu"));
    ASSERT_TRUE(before.ok() && after.ok());
    Box menu = changed(before, after);
    ASSERT_FALSE(menu.empty()) << "F10 v posted no menu";
    std::vector<int> sides = checkBoxSides(after, menu);
    ASSERT_GE(sides.size(), 2U) << "no check boxes in the View menu";
    for (int side : sides) {
      // Motif draws a box of an indicator of size n about n - 3 pixels wide; its own size in a
      // menu is two thirds of the line.
      EXPECT_GE(side, c.lineHeight * 3 / 4) << "check box smaller than the font";
      EXPECT_LE(side, c.lineHeight) << "check box larger than a line";
    }
  }
}

// The File menu as posted with the given arguments: the screenshot of the window before and of
// the screen with the menu, and where the menu is.
struct FileMenu {
  std::string window;
  std::string menu;
  Box where;
};

FileMenu postFileMenu(GuiSession& gui, const std::vector<std::string>& args) {
  FileMenu result;
  // One directory for all, so that the paths the window shows are the same.
  std::string dir = copyDemo("labels");
  std::string win = startDemo(gui, dir, args);
  if (win.empty()) {
    ADD_FAILURE() << readText(dir + "/trellisor.out");
    return result;
  }
  result.window = gui.stableShot(win, "01-window");
  std::string before = gui.stableShot("root", "02-screen");
  gui.keys("F10 f");
  settle();
  result.menu = gui.stableShot("root", "03-file-menu");
  result.where = changed(Picture(before), Picture(result.menu));
  return result;
}

TEST(MenuLook, MenuTextsComeFromXResourcesWhereTheUserGivesThem) {
  GuiSession plain("labels-default");
  ASSERT_TRUE(plain.ok()) << "Xvfb did not start";
  FileMenu reference = postFileMenu(plain, {});
  ASSERT_FALSE(reference.where.empty()) << "F10 f posted no menu";

  enum class Expect { kSame, kOtherEntry, kOtherMenuBar };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Expect expect;
  } cases[] = {
      {"labels-entry",
       {"-xrm", "KRV*fileMenu*open.labelString: Load a Trellisor System..."},
       Expect::kOtherEntry},
      {"labels-name-only",
       {"-xrm", "*open.labelString: Load a Trellisor System..."},
       Expect::kOtherEntry},
      // A text for a widget that is not there changes nothing.
      {"labels-other",
       {"-xrm", "KRV*fileMenu*openAgain.labelString: Load a Trellisor System..."},
       Expect::kSame},
      {"labels-cascade", {"-xrm", "KRV*menuBar.file.labelString: System"}, Expect::kOtherMenuBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuiSession gui(c.name);
    ASSERT_TRUE(gui.ok());
    FileMenu posted = postFileMenu(gui, c.args);
    ASSERT_FALSE(posted.where.empty()) << "F10 f posted no menu";
    switch (c.expect) {
      case Expect::kSame:
        EXPECT_TRUE(GuiSession::samePicture(posted.menu, reference.menu));
        break;
      case Expect::kOtherEntry:
        EXPECT_TRUE(GuiSession::samePicture(posted.window, reference.window))
            << "the window changed, not only the menu";
        EXPECT_FALSE(GuiSession::samePicture(posted.menu, reference.menu))
            << "the entry kept its text";
        break;
      case Expect::kOtherMenuBar:
        EXPECT_FALSE(GuiSession::samePicture(posted.window, reference.window))
            << "the menu bar kept its text";
        break;
    }
    if (c.expect == Expect::kOtherEntry) {
      // The entry keeps its mnemonic and its command.
      gui.keys("o");
      EXPECT_FALSE(gui.waitWindow("^Open System File$").empty()) << "the entry opens nothing";
    }
  }
}

}  // namespace
}  // namespace krv::test
