// How the menus look and read: the check boxes of the toggles in a menu are as large as beside
// a toggle outside one (they follow the font), and the menu texts come from X resources where
// the user gives one (-xrm, ~/.Xresources), the program's own text otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gui/GuiSession.h"
#include "gui/Picture.h"

namespace krv::test {
namespace {

// Time for a menu to go away after Escape (F10 goes to the menu bar, a menu's letter posts it).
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

// The colour most pixels of area have: the menu's background.
unsigned background(const Picture& p, const Box& area) {
  std::map<unsigned, int> count;
  for (int y = area.top; y <= area.bottom; ++y)
    for (int x = area.left; x <= area.right; ++x) ++count[p.pixel(x, y)];
  return std::max_element(count.begin(), count.end(),
                          [](auto& a, auto& b) { return a.second < b.second; })
      ->first;
}

// Whether the line of length pixels from (x, y) going (dx, dy) is all of colour c.
bool line(const Picture& p, int x, int y, int dx, int dy, int length, unsigned c) {
  for (int i = 0; i < length; ++i)
    if (p.pixel(x + i * dx, y + i * dy) != c) return false;
  return true;
}

// The check boxes drawn in area, top to bottom: squares whose top and left sides are one shadow
// colour and whose bottom and right sides are the other (the colours swap when the box is set).
// Neither is the background or the text's black, so letters and separators do not count.
std::vector<Box> checkBoxes(const Picture& p, const Box& area) {
  unsigned ground = background(p, area);
  std::vector<Box> boxes;
  for (int y = area.top + 1; y < area.bottom; ++y)
    for (int x = area.left + 1; x < area.right; ++x) {
      unsigned c = p.pixel(x, y);
      if (c == ground || c == 0 || p.pixel(x - 1, y) == c || p.pixel(x, y - 1) == c) continue;
      int side = 0;
      while (x + side <= area.right && p.pixel(x + side, y) == c) ++side;
      if (side < 4 || y + side - 1 > area.bottom || !line(p, x, y, 0, 1, side - 1, c)) continue;
      unsigned d = p.pixel(x + side - 1, y + side - 1);
      if (d == c || d == ground || d == 0) continue;
      if (!line(p, x + side - 1, y + 1, 0, 1, side - 1, d) ||
          !line(p, x + 1, y + side - 1, 1, 0, side - 1, d))
        continue;
      boxes.push_back({x, y, x + side - 1, y + side - 1});
    }
  return boxes;
}

// The View menu's check boxes as F10 v posts it, after the screenshot of the screen without it.
std::vector<Box> viewMenuBoxes(GuiSession& gui, const std::string& name, Picture* posted) {
  Picture before(gui.stableShot("root", name + "-before"));
  // the View menu: Show Pages, Show Type Names and Tree Representation
  if (!gui.keysPostingMenu("F10 v")) return {};
  *posted = Picture(gui.stableShot("root", name));
  if (!before.ok() || !posted->ok()) return {};
  Box menu = changed(before, *posted);
  if (menu.empty()) return {};
  return checkBoxes(*posted, menu);
}

// The inside of a box, within its shadows.
Box inside(const Box& b) { return {b.left + 3, b.top + 3, b.right - 3, b.bottom - 3}; }

TEST(MenuLook, ToggleCheckBoxesFollowTheFont) {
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
    Picture menu("");
    std::vector<Box> boxes = viewMenuBoxes(gui, "01-view-menu", &menu);
    ASSERT_EQ(boxes.size(), 3U) << "the View menu's three toggles show no check box";
    for (const Box& box : boxes) {
      // Motif draws the box of an indicator of size n about n - 3 pixels wide; its own size in
      // a menu is two thirds of the line.
      EXPECT_GE(box.width(), c.lineHeight * 3 / 4) << "check box smaller than the font";
      EXPECT_LE(box.width(), c.lineHeight) << "check box larger than a line";
      EXPECT_FALSE(menu.darkIn(inside(box))) << "a switch that is off shows a check mark";
    }

    // Show Pages on: its box, the first, shows the check mark at the same size.
    gui.keys("Escape");
    settle();
    gui.keys("ctrl+p");
    ASSERT_FALSE(gui.waitWindow("^Trellisor - demo\\.krv \\*$").empty())
        << "Ctrl+P changed nothing";
    std::vector<Box> set = viewMenuBoxes(gui, "02-view-menu-set", &menu);
    ASSERT_EQ(set.size(), 3U) << "a switch that is on lost its check box";
    EXPECT_EQ(set[0].width(), boxes[0].width());
    EXPECT_TRUE(menu.darkIn(inside(set[0]))) << "Show Pages is on but shows no check mark";
    EXPECT_FALSE(menu.darkIn(inside(set[1]))) << "Show Type Names is off but shows a check mark";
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
  if (!gui.keysPostingMenu("F10 f")) return result;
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
