// The window's open of a 200,000-node system under a private Xvfb, measured from outside as a
// person meets it: the time from the start of trellisor to the first rows drawn, and the longest
// time the window took to answer an X event while the system opened. An X client of this binary
// is the probe: it looks at the window's pixels for rows, and asks the window again and again
// whether it answers (_NET_WM_PING, the window manager's question, which trellisor sends back
// as soon as its loop serves it); the longest wait for an answer after the first is the longest
// gap between served X events (first_answer_ms is the wait for the first, the start-up). The open
// is over when the log says "+ Open complete".
//
// The floor, measured in the same run: the same start with a system of 300 nodes, which is read
// in one slice; its time to first rows is the start-up of the window itself.
//
// Run: gui_open_bench --benchmark_repetitions=5
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "SystemFileGenerator.h"
#include "support/Xvfb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr size_t kNodes = 200000;
constexpr size_t kFloorNodes = 300;
constexpr auto kGiveUp = std::chrono::seconds(120);

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Corpus {
  krv::test::Xvfb xvfb;
  fs::path dir;
  std::string big;
  std::string floor;
  std::string trellisor;
};

const Corpus& corpus() {
  static Corpus* c = [] {
    auto* out = new Corpus;
    if (!out->xvfb.ok()) {
      std::fprintf(stderr, "Xvfb did not start\n");
      std::exit(1);
    }
    out->dir = fs::temp_directory_path() / ("krv-gui-bench-" + std::to_string(::getpid()));
    fs::create_directories(out->dir);
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    const char* other = std::getenv("KRV_TRELLISOR");
    out->trellisor = other ? fs::absolute(other).string()
                           : (fs::path(self).parent_path() / "trellisor").string();
    out->big = (out->dir / "BIG.krv").string();
    std::ofstream(out->big, std::ios::binary) << krv::bench::generateSystemFile(kNodes);
    out->floor = (out->dir / "small.krv").string();
    std::ofstream(out->floor, std::ios::binary) << krv::bench::generateSystemFile(kFloorNodes);
    // The Xvfb goes with the corpus: left running it would hold the benchmark's output open
    // for whoever reads it through a pipe.
    std::atexit([] {
      fs::remove_all(corpus().dir);
      delete &corpus();
    });
    return out;
  }();
  return *c;
}

// Windows come and go while the probe looks at them (the window's dialogs and menus, the
// window itself at the end): a request about one that is gone fails, and the call that made it
// says so by its result, instead of Xlib's default handler ending the benchmark.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The probe's own connection to the display.
class Probe {
 public:
  explicit Probe(const std::string& display) {
    XSetErrorHandler(ignoreXError);
    display_ = XOpenDisplay(display.c_str());
    if (!display_) return;
    root_ = DefaultRootWindow(display_);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    // The answers come to the root window, to those who watch its substructure.
    XSelectInput(display_, root_, SubstructureNotifyMask);
  }
  ~Probe() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // The viewable top-level window whose name begins with "Trellisor", or 0.
  Window findWindow() {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      // The title may be set as compound text rather than a plain string; an ASCII title has
      // the same bytes either way.
      XTextProperty name{};
      XWindowAttributes a{};
      if (XGetWMName(display_, children[i], &name) && name.value && name.nitems >= 9 &&
          std::strncmp(reinterpret_cast<const char*>(name.value), "Trellisor", 9) == 0 &&
          XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
        found = children[i];
      if (name.value) XFree(name.value);
    }
    if (children) XFree(children);
    return found;
  }

  // Whether rows are drawn: black text in the middle third of the window, where only the tree
  // draws (the menus and buttons are above it, the status line below).
  bool rowsShown(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, w, &a) || a.width < 30 || a.height < 30) return false;
    XImage* image = XGetImage(display_, w, 0, a.height / 3, static_cast<unsigned>(a.width / 2),
                              static_cast<unsigned>(a.height / 3), AllPlanes, ZPixmap);
    if (!image) return false;
    int black = 0;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x)
        if ((XGetPixel(image, x, y) & 0xffffff) == 0) ++black;
    XDestroyImage(image);
    return black > 20;
  }

  // Sends a ping to w and waits for its answer; the time in milliseconds, or a negative number
  // when none came within timeout.
  double ping(Window w, std::chrono::milliseconds timeout) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = protocols_;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(ping_);
    ev.xclient.data.l[1] = CurrentTime;
    ev.xclient.data.l[2] = static_cast<long>(w);
    ev.xclient.data.l[3] = ++sequence_;
    const Clock::time_point sent = Clock::now();
    XSendEvent(display_, w, False, NoEventMask, &ev);
    XFlush(display_);
    const Clock::time_point end = sent + timeout;
    while (Clock::now() < end) {
      while (XPending(display_)) {
        XEvent in;
        XNextEvent(display_, &in);
        if (in.type == ClientMessage && in.xclient.message_type == protocols_ &&
            static_cast<Atom>(in.xclient.data.l[0]) == ping_ && in.xclient.data.l[3] == sequence_)
          return msSince(sent);
      }
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&fd, 1, 5);
    }
    return -1;
  }

 private:
  Display* display_ = nullptr;
  Window root_ = 0;
  Atom protocols_ = 0;
  Atom ping_ = 0;
  long sequence_ = 0;
};

struct OpenRun {
  bool ok = false;
  const char* failure = "trellisor did not start";
  double firstRowsMs = 0;
  double longestGapMs = 0;
  double firstAnswerMs = 0;
  double openMs = 0;
  long pings = 0;
};

pid_t startTrellisor(const std::string& system, const std::string& logPath) {
  const Corpus& c = corpus();
  std::vector<std::string> env = {"DISPLAY=" + c.xvfb.display(), "HOME=" + c.dir.string(),
                                  "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {c.trellisor, system};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// One start of trellisor on system, watched until its open is complete.
OpenRun watchOpen(Probe& probe, const std::string& system) {
  OpenRun run;
  const std::string log = (corpus().dir / "trellisor.log").string();
  const Clock::time_point start = Clock::now();
  pid_t pid = startTrellisor(system, log);
  if (pid <= 0) return run;
  run.failure = "no window";
  Window w = 0;
  bool rows = false;
  bool complete = false;
  Clock::time_point lastLook = start;
  while (msSince(start) < std::chrono::duration<double, std::milli>(kGiveUp).count()) {
    if (!w) {
      w = probe.findWindow();
      if (!w) {
        ::usleep(500);
        continue;
      }
    }
    if (!rows && (rows = probe.rowsShown(w))) run.firstRowsMs = msSince(start);
    // A small system is open before its rows are first drawn.
    if (complete && rows) {
      run.ok = true;
      break;
    }
    run.failure = rows ? "no \"+ Open complete\" in the log" : "no rows drawn";
    double gap = probe.ping(w, std::chrono::milliseconds(10000));
    if (gap < 0) {
      run.failure = "the window did not answer for 10 s";
      break;
    }
    // The first question waits for the window's start-up (fonts, widgets, the first drawing),
    // which the time to first rows already counts, floor and all; the gaps that follow are
    // the open's.
    if (run.pings == 0)
      run.firstAnswerMs = gap;
    else
      run.longestGapMs = std::max(run.longestGapMs, gap);
    ++run.pings;
    // The log is looked at every 20 ms: reading it is the probe's cost, not the window's.
    if (!complete && Clock::now() - lastLook > std::chrono::milliseconds(20)) {
      lastLook = Clock::now();
      if (readFile(log).find("+ Open complete") != std::string::npos) {
        run.openMs = msSince(start);
        complete = true;
      }
    }
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return run;
}

void measureOpen(benchmark::State& state, const std::string& system) {
  const Corpus& c = corpus();
  Probe probe(c.xvfb.display());
  if (!probe.ok()) {
    state.SkipWithError("the probe cannot open the display");
    return;
  }
  double gap = 0, open = 0, firstAnswer = 0;
  long pings = 0;
  for (auto _ : state) {
    OpenRun run = watchOpen(probe, system);
    if (!run.ok) {
      state.SkipWithError(run.failure);
      return;
    }
    state.SetIterationTime(run.firstRowsMs / 1000.0);
    gap = std::max(gap, run.longestGapMs);
    firstAnswer = std::max(firstAnswer, run.firstAnswerMs);
    open += run.openMs;
    pings += run.pings;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["longest_gap_ms"] = gap;
  state.counters["first_answer_ms"] = firstAnswer;
  state.counters["open_ms"] = open / n;
  state.counters["pings"] = static_cast<double>(pings) / n;
}

void BM_FirstRowsFloor(benchmark::State& state) { measureOpen(state, corpus().floor); }
void BM_FirstRows(benchmark::State& state) { measureOpen(state, corpus().big); }

BENCHMARK(BM_FirstRowsFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FirstRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return krv::bench::runWithRatios(
      argc, argv,
      {{"BM_FirstRows/iterations:3/manual_time", "BM_FirstRowsFloor/iterations:3/manual_time", 0}});
}
