// Drives the real trellisor program in a private Xvfb with synthetic X events (xdotool) and
// keeps screenshots under build/gui-artifacts for a person to look at.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Programs.h"
#include "support/TestFiles.h"
#include "support/Xvfb.h"

namespace krv::test {

// A fresh copy of the demo system in a directory of its own under the build's gui-work,
// kept after the test for a person to look at.
inline std::string copyDemo(const std::string& name) {
  std::string dir = KRV_BINARY_DIR "/gui-work/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy(KRV_SOURCE_DIR "/examples/demo", dir,
                        std::filesystem::copy_options::recursive);
  return dir;
}

// Runs a shell command line; its standard output and exit code.
inline std::string shell(const std::string& command, int* code = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  if (code) *code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class GuiSession {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kDeadline{30};

  explicit GuiSession(std::string artefactPrefix) : prefix_(std::move(artefactPrefix)) {
    std::filesystem::create_directories(artefactDir());
  }
  ~GuiSession() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool ok() const { return xvfb_.ok(); }
  static std::string artefactDir() { return KRV_BINARY_DIR "/gui-artifacts"; }
  static std::string bin() { return binDir(); }

  // extraArgs go before the system file (none when empty); extraEnv ("NAME=value") joins the
  // clean environment.
  bool start(const std::string& dir, const std::string& systemFile,
             const std::vector<std::string>& extraArgs = {},
             const std::vector<std::string>& extraEnv = {}) {
    std::string program = bin() + "/trellisor";
    std::string display = "DISPLAY=" + xvfb_.display();
    std::string home = "HOME=" + dir;
    std::vector<const char*> argv = {program.c_str()};
    for (const std::string& a : extraArgs) argv.push_back(a.c_str());
    if (!systemFile.empty()) argv.push_back(systemFile.c_str());
    argv.push_back(nullptr);
    // A clean environment (no user preferences), but the sanitizers keep their settings.
    std::vector<std::string> env = {display, home, "PATH=/usr/bin:/bin"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<const char*> envp;
    for (const std::string& e : env) envp.push_back(e.c_str());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/trellisor.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv.data()),
                         const_cast<char**>(envp.data()));
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) pid_ = 0;
    out_ = dir + "/trellisor.out";
    opened_ = false;
    return rc == 0;
  }

  std::string xdo(const std::string& args, int* code = nullptr) {
    return shell("DISPLAY=" + xvfb_.display() + " xdotool " + args + " 2>/dev/null", code);
  }

  // The id of the window whose name matches pattern (xdotool's regular expression), polled
  // until the deadline; empty when none appeared.
  std::string waitWindow(const std::string& pattern) {
    auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
      int code = 0;
      std::string out = xdo("search --onlyvisible --name " + quote(pattern), &code);
      if (code == 0 && !out.empty()) {
        // The main window takes commands once its system is read and checked, which a slow
        // (sanitized, loaded) build may not have done by the time the title shows; keys and
        // menus sent before then are dropped. A window left untitled opened nothing.
        if (!opened_ && pattern.starts_with("^Trellisor - ")) {
          opened_ = true;
          while (pattern.find("untitled") == std::string::npos && Clock::now() < end && running()) {
            std::string log = readText(out_);
            if (log.find("+ Open complete") != std::string::npos ||
                log.find("+ Open cancelled") != std::string::npos)
              break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          waitIdle(end);
        }
        return out.substr(0, out.find('\n'));
      }
      if (!running()) return {};
    }
    return {};
  }

  // Waits until the program sleeps with no CPU time gone between three looks. A window that
  // shows is not yet one that takes keys: at the end of an open the program builds its menus
  // again, and a key that reaches the server before their key grabs do is lost. A program
  // blocked for its next event has flushed every request it made. Not for a window shown
  // while the program works on (an open to cancel, a job to abort): it waits the deadline out.
  void settle() { waitIdle(Clock::now() + kDeadline); }

  void waitIdle(Clock::time_point end) {
    if (pid_ <= 0) return;
    const std::string stat = "/proc/" + std::to_string(pid_) + "/stat";
    int quiet = 0;
    long last = -1;
    while (quiet < 3 && Clock::now() < end && running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      std::string text = readText(stat);
      size_t close = text.rfind(')');
      if (close == std::string::npos) return;
      std::istringstream fields(text.substr(close + 2));
      std::string state, skip;
      long utime = 0, stime = 0;
      fields >> state;
      for (int i = 4; i <= 13; ++i) fields >> skip;
      fields >> utime >> stime;
      const bool sleeping = state == "S" && utime + stime == last;
      quiet = sleeping ? quiet + 1 : 0;
      last = utime + stime;
    }
  }

  // Whether the file at path comes to hold text before the deadline; looked at every 20 ms.
  static bool waitFileContains(const std::string& path, const std::string& text) {
    auto end = Clock::now() + kDeadline;
    while (readText(path).find(text) == std::string::npos) {
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  bool waitWindowGone(const std::string& pattern) {
    auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
      int code = 0;
      std::string out = xdo("search --onlyvisible --name " + quote(pattern), &code);
      if (out.empty()) return true;
    }
    return false;
  }

  // Posts the menu whose title sits at titleAt ("x y" in window) and waits for its pane: a pick
  // sent before a slow program has mapped the pane lands on the window beneath. False when no
  // pane appeared before the deadline.
  bool postMenu(const std::string& window, const std::string& titleAt) {
    return postMenuBy("mousemove --window " + window + " " + titleAt + " click 1");
  }

  // Presses keys that post a menu (F10 and a menu's letter, shift+F10) and waits for its pane.
  bool keysPostingMenu(const std::string& keys) {
    return postMenuBy("key --clearmodifiers " + keys);
  }

  // Picks the entry at entryAt of the menu whose title sits at titleAt.
  bool menu(const std::string& window, const std::string& titleAt, const std::string& entryAt) {
    if (!postMenu(window, titleAt)) return false;
    xdo("mousemove --window " + window + " " + entryAt + " click 1");
    return true;
  }

  void focus(const std::string& window) { xdo("windowfocus --sync " + window); }
  void keys(const std::string& keys) { xdo("key --clearmodifiers " + keys); }
  void type(const std::string& text) { xdo("type --delay 10 " + quote(text)); }

  // A screenshot of window kept as <prefix>-<name>.png; its path.
  std::string shot(const std::string& window, const std::string& name) {
    std::string path = artefactDir() + "/" + prefix_ + "-" + name + ".png";
    shell("import -display " + xvfb_.display() + " -window " + window + " " + quote(path) +
          " 2>/dev/null");
    return path;
  }

  static bool samePicture(const std::string& a, const std::string& b) {
    int code = 0;
    shell("compare -metric AE " + quote(a) + " " + quote(b) + " null: 2>/dev/null", &code);
    return code == 0;
  }

  // Screenshots window until the picture differs from (or, with same, equals) reference; the
  // last screenshot is kept as name. False when the deadline passed first.
  bool waitPicture(const std::string& window, const std::string& reference, const std::string& name,
                   bool same = false) {
    auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
      std::string now = shot(window, name);
      if (samePicture(now, reference) == same) return true;
    }
    return false;
  }

  // A screenshot of window once two in a row are the same, so that no drawing is under way;
  // its path (the last one when the deadline passed first).
  std::string stableShot(const std::string& window, const std::string& name) {
    std::string previous = shot(window, name + "-previous");
    std::string now = shot(window, name);
    auto end = Clock::now() + kDeadline;
    while (Clock::now() < end && !samePicture(now, previous)) {
      std::filesystem::rename(now, previous);
      now = shot(window, name);
    }
    std::filesystem::remove(previous);
    return now;
  }

  pid_t pid() const { return pid_; }

  bool running() {
    if (pid_ <= 0) return false;
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == 0) return true;
    exitCode_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    pid_ = 0;
    return false;
  }

  // Waits for the program to end; its exit code, -2 when it still runs at the deadline.
  int waitExit() {
    auto end = Clock::now() + kDeadline;
    while (Clock::now() < end)
      if (!running()) return exitCode_;
    return -2;
  }

 private:
  // A menu pane is a top-level window of its own, mapped when the menu is posted.
  bool postMenuBy(const std::string& xdoArgs) {
    std::string before = "\n" + xdo("search --onlyvisible --maxdepth 1 --name ''");
    xdo(xdoArgs);
    auto end = Clock::now() + kDeadline;
    for (;;) {
      std::istringstream now(xdo("search --onlyvisible --maxdepth 1 --name ''"));
      for (std::string id; std::getline(now, id);)
        if (!id.empty() && before.find("\n" + id + "\n") == std::string::npos) return true;
      if (Clock::now() >= end || !running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  Xvfb xvfb_;
  std::string prefix_;
  pid_t pid_ = 0;
  std::string out_;      // the started program's output
  bool opened_ = false;  // its first open was waited for
  int exitCode_ = -1;
};

}  // namespace krv::test
