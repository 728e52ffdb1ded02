// The user's menus as a user meets them: another tool adds a menu and its items through the
// broker, the menu shows in the window's menu bar at once, and choosing its items with the
// mouse runs a command and sends a message with the selected document, whose name and file
// hold quotes, blanks, substitutions and separators. The command gets each as one argument and
// nothing else runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/OutputStreams.h"
#include "comm/BodyCodec.h"
#include "gui/GuiSession.h"
#include "gui/Picture.h"
#include "gui/PrivateBroker.h"
#include "integration/Process.h"

namespace krv::test {
namespace {

std::string send(const std::string& message, const std::string& body) {
  Process p;
  if (!p.start({binary("krvmsg"), "send", "trellisor", message, body})) return "(not started)";
  std::string out, line;
  while (p.readLine(&line)) out += line + "\n";
  p.wait();
  return out;
}

// The part of after that differs from before; empty when they are the same.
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

// Whether a child of pid is a zombie (ended and not reaped).
bool hasZombieChild(pid_t pid) {
  std::string out = shell("ps --ppid " + std::to_string(pid) + " -o stat= 2>/dev/null");
  return out.find('Z') != std::string::npos;
}

// The item of SEMENUADDITEM after the menu name: every value in order.
std::string item(const std::string& name, const std::string& confirm, const std::string& action,
                 const std::string& number, const std::string& message, const std::string& block,
                 const std::string& command) {
  return quoteBodyString(name) + " 0 \"\" 0 0 ONE_SELECTED_OBJECT " +
         quoteBodyString(confirm, true) + " " + action + " " + number + " " +
         quoteBodyString(message, true) + " " + block + " " + quoteBodyString(command, true);
}

TEST(DynamicMenusGui, AMenuAddedByAnotherToolRunsItsItemsOnTheSelectedDocument) {
  GuiSession gui("dynamic-menus");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  const std::string dir = KRV_BINARY_DIR "/gui-work/dynamic-menus";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string name = "Design \"draft\" $(touch pwned); notes";
  const std::string file = "it's a $(touch pwned); `touch pwned` draft.txt";
  const std::string path = dir + "/" + file;
  writeText(path, "notes\n");
  writeText(dir + "/menus.krv",
            "KRV-SYSTEM-6.3\n[DIAGRAMS]\n"
            "0 23 Documents %unconnected% 0 0 2 \"\"\n"
            "1 33 " +
                quoteString(name) + " " + quoteString(file) + " 0 0 \"\" \"\"\n");
  Broker broker(dir);
  ASSERT_TRUE(broker.ok());
  ASSERT_TRUE(gui.start(dir, "menus.krv", {"-post"}, {broker.environment()}));
  std::string win = gui.waitWindow("^Trellisor - menus\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  std::string opened = gui.stableShot(win, "01-opened");

  Process listener;
  ASSERT_TRUE(listener.start({binary("krvmsg"), "listen", "-ready", "SESTRUCTURENOTIFY"}));
  ASSERT_TRUE(listener.waitForLine("ready "));
  const std::string recorded = dir + "/recorded";
  EXPECT_EQ(send("SEMENUADD", "\"Demo tools\" x"), "0\n");
  EXPECT_EQ(
      send("SEMENUADDITEM", "\"Demo tools\" " + item("Record", "", "OS_COMMAND", "0", "", "1",
                                                     "printf '[%%s]\\n' %s %f %g > " + recorded)),
      "0\n");
  EXPECT_EQ(send("SEMENUADDITEM", "\"Demo tools\" " + item("Tell", "", "VIRODEZADU_MESSAGE", "5001",
                                                           "%s \"in %f\"", "0", "")),
            "0\n");
  EXPECT_EQ(
      send("SEMENUADDITEM", "\"Demo tools\" " + item("Touch", "Touch the marker?", "OS_COMMAND",
                                                     "0", "", "0", "touch " + dir + "/confirmed")),
      "0\n");

  // The menu is in the menu bar at once: the only change of the window.
  ASSERT_TRUE(gui.waitPicture(win, opened, "02-menu-added"));
  std::string added = gui.stableShot(win, "02-menu-added");
  Box cascade = changed(Picture(opened), Picture(added));
  ASSERT_FALSE(cascade.empty());
  EXPECT_LT(cascade.bottom, 40) << "more than the menu bar changed";
  const std::string at = std::to_string((cascade.left + cascade.right) / 2) + " " +
                         std::to_string((cascade.top + cascade.bottom) / 2);

  // The document row: the second row.
  gui.keys("Down Down");
  ASSERT_TRUE(gui.waitPicture(win, added, "03-selected"));

  // Each item in turn: the menu is posted by a click on its name in the bar, with its first
  // item armed, and the item is chosen with the keys of the posted menu.
  auto choose = [&](const std::string& keys, const std::string& step) {
    gui.focus(win);
    ASSERT_TRUE(gui.postMenu(win, at));
    gui.stableShot("root", step + "-posted");
    gui.keys(keys);
  };
  choose("Return", "04");
  ASSERT_TRUE(GuiSession::waitFileContains(recorded, "]\n"));
  EXPECT_EQ(readText(recorded), "[" + name + "]\n[" + path + "]\n[" + path + "]\n");

  choose("Down Return", "05");
  std::string line;
  ASSERT_TRUE(listener.waitForLine("SESTRUCTURENOTIFY ", &line))
      << readText(dir + "/trellisor.out");
  // "SESTRUCTURENOTIFY <sender> <body>"
  const std::string text = line.substr(line.find(' ', line.find(' ') + 1) + 1);
  BodyReader body(text);
  std::string token;
  ASSERT_EQ(body.next(&token), BodyReader::Token::kOk);
  EXPECT_EQ(token, name);
  ASSERT_EQ(body.next(&token), BodyReader::Token::kOk);
  EXPECT_EQ(token, "in " + path);
  EXPECT_TRUE(body.atEnd());

  // The third asks first; OK runs it, without waiting and without leaving a zombie.
  choose("Down Down Return", "06");
  std::string question = gui.waitWindow("^Confirmation$");
  ASSERT_FALSE(question.empty()) << readText(dir + "/trellisor.out");
  gui.shot(question, "07-confirmation");
  gui.focus(question);
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Confirmation$"));
  auto end = GuiSession::Clock::now() + GuiSession::kDeadline;
  while (!std::filesystem::exists(dir + "/confirmed") && GuiSession::Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(dir + "/confirmed"));
  EXPECT_FALSE(hasZombieChild(gui.pid()));

  // Nothing that the name or the file holds ran anywhere.
  EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
  EXPECT_TRUE(gui.running());
  gui.stableShot(win, "08-done");
}

}  // namespace
}  // namespace krv::test
