// The link window as a user drives it: opened from the main window's View menu on the demo
// system (with one more link, from the demo's symbol to a symbol of io.sbk), its list saved to
// read it, Create Link refusing an empty name and then making a link, Traverse choosing from the
// links of the symbol, the filter hiding a link name, and suspect links reviewed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "gui/GuiSession.h"
#include "integration/Process.h"

namespace krv::test {
namespace {

// A broker in dir/sockets whose tool table starts a script, as the SDL and the text editor, that
// writes its arguments to dir/editor.out.
class BrokerWithRecorder {
 public:
  explicit BrokerWithRecorder(const std::string& dir) : sockets_(dir + "/sockets") {
    std::filesystem::create_directories(sockets_);
    writeText(dir + "/editor.sh", "echo \"$@\" >> " + quote(dir + "/editor.out") + "\n");
    writeText(dir + "/tools", "6000 1 sh " + quote(dir + "/editor.sh") + "\n38000 1 sh " +
                                  quote(dir + "/editor.sh") + "\n");
    ::setenv("krvtmp", sockets_.c_str(), 1);
    for (const char* v : {"POSTPID", "krvpostpid", "POSTPORT", "POSTHOST"}) ::unsetenv(v);
    ok_ = process_.start({binary("virodezadu"), "-config", dir + "/tools"}) &&
          process_.waitForLine("virodezadu ");
  }
  ~BrokerWithRecorder() {
    process_.signal(SIGTERM);
    process_.wait();
    ::unsetenv("krvtmp");
  }
  bool ok() const { return ok_; }
  std::string environment() const { return "krvtmp=" + sockets_; }

 private:
  std::string sockets_;
  Process process_;
  bool ok_ = false;
};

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

std::string dialog(GuiSession& gui, const std::string& title, const std::string& name) {
  std::string win = gui.waitWindow("^" + title + "$");
  if (win.empty()) return win;
  gui.focus(win);
  gui.stableShot(win, name);
  return win;
}

// The list as the window's File > Save List writes it.
std::string savedList(GuiSession& gui, const std::string& window, const std::string& dir,
                      const std::string& name) {
  gui.focus(window);
  if (!gui.keysPostingMenu("F10 f")) return "no File menu";
  gui.keys("s");
  std::string d = gui.waitWindow("^Save Link List$");
  if (d.empty()) return "no Save Link List dialog";
  gui.focus(d);
  gui.type(name);
  gui.keys("Return");
  if (!GuiSession::waitFileContains(dir + "/" + name, "\n")) return "nothing saved";
  gui.waitWindowGone("^Save Link List$");
  return readText(dir + "/" + name);
}

const char* kListed =
    "Demo (demo.ssy)\n"
    "  Entity: \"Ctrl block\" (SDL, demo.ssy) [3]\n"
    "    -> reads: \"Reader\" (SDL, io.sbk)\n"
    "    <- describes: \"Ctrl block\" (TEXT, notes.txt)\n"
    "    <- constrains: \"Start-up requirement\" (TEXT, notes.txt)\n"
    "IO (io.sbk)\n"
    "  Entity: \"Reader\" (SDL, io.sbk) [1]\n"
    "    <- reads: \"Ctrl block\" (SDL, demo.ssy)\n"
    "Notes (notes.txt)\n"
    "  Endpoint: \"Ctrl block\" (TEXT, notes.txt) [1]\n"
    "    -> describes: \"Ctrl block\" (SDL, demo.ssy)\n"
    "  Endpoint: \"Start-up requirement\" (TEXT, notes.txt) [1]\n"
    "    -> constrains: \"Ctrl block\" (SDL, demo.ssy)\n";

TEST(LinkWindow, ListCreateTraverseFilterAndReview) {
  GuiSession gui("link-window");
  ASSERT_TRUE(gui.ok()) << "Xvfb did not start";
  std::string dir = copyDemo("link-window");
  std::string sli = readText(dir + "/demo.sli");
  sli.replace(sli.find("[LINKS]\n"), 8,
              "4 (SDL, io.sbk, 7) \"Reader\" 4\n[LINKS]\n1 4 \"reads\"\n\"\"\n");
  writeText(dir + "/demo.sli", sli);
  BrokerWithRecorder broker(dir);
  ASSERT_TRUE(broker.ok());
  std::filesystem::create_directories(dir + "/tmp");
  ASSERT_TRUE(
      gui.start(dir, "demo.krv", {"-post"}, {broker.environment(), "TMPDIR=" + dir + "/tmp"}));
  std::string win = gui.waitWindow("^Trellisor - demo\\.krv$");
  ASSERT_FALSE(win.empty()) << readText(dir + "/trellisor.out");
  gui.focus(win);
  ASSERT_TRUE(gui.keysPostingMenu("F10 v"));
  gui.keys("k");  // View > Link Manager...
  std::string links = gui.waitWindow("^Link Manager$");
  ASSERT_FALSE(links.empty()) << readText(dir + "/trellisor.out");
  gui.focus(links);
  gui.stableShot(links, "01-listed");
  EXPECT_EQ(savedList(gui, links, dir, "list-1.txt"), kListed);

  // The note's Start-up anchor highlighted, the symbol selected: a link needs a name.
  gui.focus(links);
  gui.keys("Down Down Down Down Down Down Down Down Down Down Down");  // Start-up requirement
  ASSERT_TRUE(gui.keysPostingMenu("F10 e"));
  gui.keys("h");
  gui.keys("Up Up Up Up Up Up Up Up Up Up");  // the symbol's Entity row
  gui.stableShot(links, "02-highlighted");
  ASSERT_TRUE(gui.keysPostingMenu("F10 e"));
  gui.keys("c");
  std::string form = dialog(gui, "Create Link", "03-create-link");
  ASSERT_FALSE(form.empty());
  gui.keys("Return");
  std::string refusal = otherWindow(gui, "^Create Link$", form);
  ASSERT_FALSE(refusal.empty());
  gui.focus(refusal);
  gui.stableShot(refusal, "04-no-name");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Create Link$"));
  gui.focus(links);
  ASSERT_TRUE(gui.keysPostingMenu("F10 e"));
  gui.keys("c");
  form = dialog(gui, "Create Link", "05-create-again");
  ASSERT_FALSE(form.empty());
  gui.type("traces");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Create Link$"));
  std::string listed = savedList(gui, links, dir, "list-2.txt");
  EXPECT_NE(listed.find("  Entity: \"Ctrl block\" (SDL, demo.ssy) [4]\n"), std::string::npos)
      << listed;
  EXPECT_NE(listed.find("    <- traces: \"Start-up requirement\" (TEXT, notes.txt)\n"),
            std::string::npos)
      << listed;
  gui.focus(win);
  gui.keys("ctrl+s");
  EXPECT_TRUE(GuiSession::waitFileContains(dir + "/demo.sli", "\n3 1 \"traces\"\n"))
      << readText(dir + "/demo.sli");

  // Traverse from the symbol: four links to choose from; the first, reads, leads to io.sbk.
  gui.focus(links);
  gui.keys("ctrl+t");
  std::string choose = dialog(gui, "Traverse", "06-traverse");
  ASSERT_FALSE(choose.empty());
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^Traverse$"));
  EXPECT_TRUE(GuiSession::waitFileContains(dir + "/editor.out", "io.sbk"))
      << readText(dir + "/editor.out");

  // The filter hides the links named reads.
  gui.focus(links);
  ASSERT_TRUE(gui.keysPostingMenu("F10 v"));
  gui.keys("f");
  std::string filter = dialog(gui, "LinkFilter", "07-filter");
  ASSERT_FALSE(filter.empty());
  gui.keys("space");  // the first switch: Link reads
  gui.stableShot(filter, "08-filter-checked");
  gui.keys("Return");
  ASSERT_TRUE(gui.waitWindowGone("^LinkFilter$"));
  gui.stableShot(links, "09-filtered");
  listed = savedList(gui, links, dir, "list-3.txt");
  EXPECT_EQ(listed.find("reads"), std::string::npos) << listed;
  EXPECT_NE(listed.find("  Entity: \"Ctrl block\" (SDL, demo.ssy) [4], not shown: (1)\n"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("  Entity: \"Reader\" (SDL, io.sbk) [1], not shown: (1)\n"),
            std::string::npos)
      << listed;

  // An editor saved notes.txt: the links at it are suspect, and Review Link clears the selected
  // one; the state is in the review file beside the link file, which -links reads.
  shell(broker.environment() + " " + quote(binDir() + "/krvmsg") + " broadcast SESAVENOTIFY " +
        quote("1 " + dir + "/notes.txt"));
  for (int i = 0; i < 20 && listed.find("! <- describes") == std::string::npos; ++i)
    listed = savedList(gui, links, dir, "list-4.txt");
  EXPECT_NE(listed.find("    ! <- describes: \"Ctrl block\" (TEXT, notes.txt)\n"),
            std::string::npos)
      << listed;
  gui.stableShot(links, "10-suspect");
  gui.focus(links);
  gui.keys("Down");  // the describes link below the symbol
  ASSERT_TRUE(gui.keysPostingMenu("F10 e"));
  gui.keys("v");
  gui.stableShot(links, "11-reviewed");
  listed = savedList(gui, links, dir, "list-5.txt");
  EXPECT_NE(listed.find("    <- describes: \"Ctrl block\" (TEXT, notes.txt)\n"), std::string::npos)
      << listed;
  EXPECT_NE(listed.find("    ! <- constrains: "), std::string::npos) << listed;
  int code = -1;
  std::string state = shell(
      quote(binDir() + "/trellisor") + " -nographics -links " + quote(dir + "/demo.krv"), &code);
  EXPECT_EQ(code, 0);
  const std::string symbol = "(SDL, demo.ssy, \"symbol 10\") \"Ctrl block\" 1";
  EXPECT_EQ(state, symbol + "\t(SDL, io.sbk, 7) \"Reader\" 4\treads\t0\n" +
                       "(TEXT, notes.txt) \"Ctrl block\" 1\t" + symbol + "\tdescribes\t0\n" +
                       "(TEXT, notes.txt) \"Start-up requirement\" 2\t" + symbol +
                       "\tconstrains\t1\n" + "(TEXT, notes.txt) \"Start-up requirement\" 2\t" +
                       symbol + "\ttraces\t1\n");
  gui.focus(win);
  gui.keys("ctrl+q");
  EXPECT_EQ(gui.waitExit(), 0);
}

}  // namespace
}  // namespace krv::test
