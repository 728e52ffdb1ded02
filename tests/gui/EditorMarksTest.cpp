// An editor's notifications in the window: its dirty notification marks the document's row as
// edited, its save notification takes the mark away again. The editor is krvedit through a real
// broker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "gui/GuiSession.h"
#include "gui/Picture.h"
#include "integration/Process.h"

namespace krv::test {
namespace {

// How many pixels of the tree area carry drawing, left of x when given; -1 when the picture
// cannot be read.
long drawnPixels(const std::string& shot, int rightOf = -1) {
  Picture p(shot);
  if (!p.ok()) return -1;
  Box area = p.treeArea();
  if (rightOf >= 0) area.right = std::min(area.right, rightOf);
  long drawn = 0;
  for (int y = area.top; y <= area.bottom; ++y)
    for (int x = area.left; x <= area.right; ++x) drawn += p.white(x, y) ? 0 : 1;
  return drawn;
}

TEST(EditorMarks, DirtyMarksTheRowAndSaveClearsIt) {
  GuiSession gui("editor-marks");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("editor-marks");
  EnvVar tmp("krvtmp", dir);
  EnvVar pid("POSTPID"), port("POSTPORT"), krvPid("krvpostpid");
  Process broker;
  ASSERT_TRUE(broker.start({binary("virodezadu")}));
  ASSERT_TRUE(broker.waitForLine("virodezadu "));
  ASSERT_TRUE(gui.start(dir, "demo.krv", {"-post"}, {"krvtmp=" + dir}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  std::string before = gui.stableShot(win, "01-opened");

  Process editor;
  ASSERT_TRUE(
      editor.start({binary("krvedit"), "--type", "sdl", "--load", dir + "/demo.ssy"}, true));
  std::string line;
  ASSERT_TRUE(editor.waitForLine("ready ", &line)) << editor.readStderr(100);
  editor.write("dirty\n");
  ASSERT_TRUE(editor.waitForLine("done dirty"));
  ASSERT_TRUE(gui.waitPicture(win, before, "02-dirty"));
  std::string dirty = gui.stableShot(win, "02-dirty");
  // The mark is a text after the row's name: there is more drawing, and only that.
  EXPECT_GT(drawnPixels(dirty), drawnPixels(before));

  editor.write("save\n");
  ASSERT_TRUE(editor.waitForLine("done save"));
  // The file column keeps the width the marked row gave it, so only the names, left of where
  // the file column started, are compared: as before the mark.
  ASSERT_TRUE(gui.waitPicture(win, dirty, "03-saved"));
  constexpr int kNamesEnd = 280;
  EXPECT_EQ(drawnPixels(gui.stableShot(win, "03-saved"), kNamesEnd),
            drawnPixels(before, kNamesEnd));
  EXPECT_LT(drawnPixels(before, kNamesEnd), drawnPixels(dirty, kNamesEnd));
  editor.write("quit\n");
  EXPECT_EQ(editor.wait(), 0);
  // Nothing is unsaved: another tool's SESTOP ends the window's Trellisor.
  Process stop;
  ASSERT_TRUE(stop.start({binary("krvmsg"), "send", "trellisor", "SESTOP"}));
  ASSERT_TRUE(stop.readLine(&line));
  EXPECT_EQ(line, "0");
  EXPECT_EQ(gui.waitExit(), 0);
  broker.signal(SIGTERM);
  broker.wait();
}

}  // namespace
}  // namespace krv::test
