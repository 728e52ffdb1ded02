// The compare window of -grdiff, driven through the real program under Xvfb: both trees side by
// side with the changed documents marked, and Close ending the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "gui/GuiSession.h"
#include "gui/Picture.h"

namespace krv::test {
namespace {

void edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = readText(path);
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  writeText(path, text);
}

TEST(CompareWindow, ShowsBothTreesWithTheChangesMarked) {
  GuiSession gui("compare");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string left = copyDemo("compare-left");
  std::string right = copyDemo("compare-right");
  // Right: Modes removed, IO renamed, Worker collapsed; an option changed.
  edit(right + "/demo.krv", "1 40 Modes modes.ssc 0 0 - \"\"\n", "");
  edit(right + "/demo.krv", "2 2 IO io.sbk", "2 2 InOut io.sbk");
  edit(right + "/demo.krv", "2 15 Worker worker.spt 0", "2 15 Worker worker.spt 2");
  edit(right + "/demo.krv", "NameFirst=True", "NameFirst=False");
  ASSERT_TRUE(gui.start(left, right + "/demo.krv", {"-grdiff", left + "/demo.krv"}));
  std::string win = gui.waitWindow("^Trellisor Compare: ");
  ASSERT_FALSE(win.empty()) << readText(left + "/trellisor.out");
  std::string shot = gui.stableShot(win, "01-window");
  Picture p(shot);
  ASSERT_TRUE(p.ok());
  // The marked rows are selected, drawn across the list's width: left, IO and Worker (changed)
  // and Modes (removed); right, InOut and Worker. Counted in a column right of every label.
  auto bands = [&p](int x) {
    unsigned plain = p.pixel(x, 40);  // the row of Area Design, not marked
    int count = 0;
    bool inside = false;
    for (int y = 35; y < p.height() * 13 / 20; ++y) {
      bool marked = p.pixel(x, y) != plain;
      if (marked && !inside) ++count;
      inside = marked;
    }
    return count;
  };
  EXPECT_EQ(bands(p.width() / 2 - 60), 3) << shot;
  EXPECT_EQ(bands(p.width() - 70), 2) << shot;
  // Close, which has the keyboard focus, ends the program.
  gui.focus(win);
  gui.keys("Return");
  EXPECT_EQ(gui.waitExit(), 0) << readText(left + "/trellisor.out");
}

}  // namespace
}  // namespace krv::test
