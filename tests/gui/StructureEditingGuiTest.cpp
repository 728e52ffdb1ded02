// The Edit menu as a user drives it: Add New, Connect with its warning, Undo, Remove keeping the
// sub documents, Move Up, Group File and the removal of its "CM Group" row, in the real program
// under a private Xvfb. Each step is judged by the system file a save writes; screenshots are
// kept for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/GuiSession.h"

namespace krv::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Saves with Ctrl+S and waits until the system file holds part.
::testing::AssertionResult savedWith(GuiSession& gui, const std::string& dir,
                                     const std::string& part) {
  gui.keys("ctrl+s");
  if (GuiSession::waitFileContains(dir + "/demo.krv", part)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the saved system file lacks \"" << part << "\":\n"
                                       << readText(dir + "/demo.krv");
}

// Opens the Edit menu of win and clicks its entry at height y (in the window's coordinates).
void editMenu(GuiSession& gui, const std::string& win, int y) {
  ASSERT_TRUE(gui.menu(win, "70 15", "90 " + std::to_string(y)));
}
constexpr int kGroupFileEntry = 210;
constexpr int kMoveUpEntry = 275;

// A window titled as pattern other than window; empty when none appeared.
std::string otherWindow(GuiSession& gui, const std::string& pattern, const std::string& window) {
  for (int tries = 0; tries < 300; ++tries) {
    std::string ids = gui.xdo("search --onlyvisible --name " + quote(pattern));
    size_t start = 0;
    for (size_t end; (end = ids.find('\n', start)) != std::string::npos; start = end + 1)
      if (ids.substr(start, end - start) != window) return ids.substr(start, end - start);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// Opens the dialog titled title, screenshots it as name and focuses it; its window.
std::string dialog(GuiSession& gui, const std::string& title, const std::string& name) {
  std::string win = gui.waitWindow("^" + title + "$");
  if (win.empty()) return win;
  gui.focus(win);
  gui.stableShot(win, name);
  return win;
}

TEST(EditMenu, AddNewConnectWithItsWarningAndUndo) {
  GuiSession gui("edit-add");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("edit-add");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  gui.keys("Down Down");  // the Demo system
  gui.stableShot(win, "01-selected");

  // The "Add New" quick button.
  gui.xdo("mousemove --window " + win + " 127 45 click 1");
  ASSERT_FALSE(dialog(gui, "Add New", "03-add-new").empty());
  gui.keys("End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
  gui.type("Timer");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Add New$"));
  gui.stableShot(win, "04-added");
  // The first type of the list, below Demo, selected.
  ASSERT_TRUE(savedWith(gui, dir, "\n2 1 Timer %unconnected% 8 0 ")) << "added and selected";

  // The file holds a process named Controller: the question warns and Return connects.
  gui.keys("ctrl+b");
  std::string form = dialog(gui, "Connect", "05-connect");
  ASSERT_FALSE(form.empty());
  gui.type("controller.spr");
  gui.keys("Return");
  // The question has the form's title; it comes once the form is gone.
  std::string question = otherWindow(gui, "^Connect$", form);
  ASSERT_FALSE(question.empty());
  gui.focus(question);
  gui.stableShot(question, "06-connect-warning");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Connect$"));
  ASSERT_TRUE(savedWith(gui, dir, "\n2 1 Timer controller.spr "));

  gui.keys("ctrl+z");
  gui.stableShot(win, "07-undone");
  ASSERT_TRUE(savedWith(gui, dir, "\n2 1 Timer %unconnected% "));
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
}

TEST(EditMenu, RemoveKeepingSubDocumentsMoveUpAndGroupFile) {
  GuiSession gui("edit-remove");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("edit-remove");
  ASSERT_TRUE(gui.start(dir, "demo.krv"));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  gui.keys("Down Down Down");  // Ctrl, below Demo
  gui.stableShot(win, "01-selected");

  gui.keys("Delete");
  ASSERT_FALSE(dialog(gui, "Remove", "02-remove").empty());
  gui.keys("space");  // Keep sub documents as new roots, the first switch
  gui.stableShot(gui.waitWindow("^Remove$"), "03-keep-checked");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Remove$"));
  gui.stableShot(win, "04-removed");
  std::string text;
  ASSERT_TRUE(savedWith(gui, dir, "\n0 5 Controller controller.spr "));
  text = readText(dir + "/demo.krv");
  EXPECT_FALSE(contains(text, " Ctrl ")) << text;
  EXPECT_TRUE(contains(text, "\n0 6 Compute compute.spd ")) << text;

  // Controller, selected, goes before Design: Edit > Move Up.
  editMenu(gui, win, kMoveUpEntry);
  gui.stableShot(win, "05-moved-up");
  ASSERT_TRUE(savedWith(gui, dir, "[DIAGRAMS]\n0 5 Controller controller.spr "));

  // Controller's subtree into a group file of its own: Edit > Group File.
  editMenu(gui, win, kGroupFileEntry);
  std::string chooser = gui.waitWindow("^Select CM Group File$");
  ASSERT_FALSE(chooser.empty());
  gui.focus(chooser);
  gui.shot(chooser, "06-group-file");
  gui.type("controller.krg");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Select CM Group File$"));
  ASSERT_TRUE(savedWith(gui, dir, "[DIAGRAMS]\n0 38 Controller controller.krg 0 "));
  EXPECT_TRUE(contains(readText(dir + "/controller.krg"), "\n0 5 Controller controller.spr "))
      << readText(dir + "/controller.krg");
  gui.stableShot(win, "07-grouped");

  // The group's row stands right below Controller; removing it ends the group.
  gui.keys("Down Delete");
  ASSERT_FALSE(dialog(gui, "Remove", "08-remove-group").empty());
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Remove$"));
  ASSERT_TRUE(savedWith(gui, dir, "[DIAGRAMS]\n0 5 Controller controller.spr "));
  gui.stableShot(win, "09-group-removed");
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
}

}  // namespace
}  // namespace krv::test
