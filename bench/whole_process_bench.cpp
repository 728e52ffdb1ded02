// Whole trellisor processes on a generated 100,000-node system, as a user runs them, against
// floor processes started the same way in the same run: `wc -l`, a process that reads the file
// and counts its lines with memchr (this binary, started with --count-lines), and a process that
// copies the file's bytes with fsync and looks up each document once (--copy-floor). Each run
// reports the child's page faults and its peak resident size per node, taken with wait4.
//
// Run the medians: whole_process_bench --benchmark_repetitions=5
// Set a change against the binary before it: KRV_TRELLISOR=old/trellisor whole_process_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "SystemFileGenerator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr size_t kNodes = 100000;

struct Corpus {
  fs::path dir;
  std::string system;     // the 100,000-node system
  std::string small;      // a one-node system: the start-up cost and size of an empty run
  std::string documents;  // one document path a line, as -files prints them
  std::string trellisor;
  std::string self;
};

std::string selfPath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

struct Child {
  int status = -1;
  double seconds = 0;  // from the spawn to the end of the wait
  long faults = 0;
  long peakKiB = 0;
};

// Runs argv with standard output to outPath, standard error to /dev/null.
Child spawnAndWait(char* const* argv, const char* outPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Child child;
  timespec t0{}, t1{};
  ::clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return child;
  rusage usage{};
  ::wait4(pid, &child.status, 0, &usage);
  ::clock_gettime(CLOCK_MONOTONIC, &t1);
  child.seconds = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  child.faults = usage.ru_minflt + usage.ru_majflt;
  child.peakKiB = usage.ru_maxrss;
  return child;
}

// A child's peak size counts the memory of the process it was started from (Linux keeps the
// larger across exec), and this benchmark holds megabytes of corpus. So every run goes through
// a fresh small launcher, this binary started with --launch, which times the run and reports.
Child run(const std::vector<std::string>& args, const std::string& outPath = "/dev/null") {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> launch = {selfPath(), "--launch", std::to_string(fds[1]), outPath};
  launch.insert(launch.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const std::string& a : launch) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);  // kept open across exec
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  Child child;
  if (rc == 0) {
    if (::read(fds[0], &child, sizeof child) != static_cast<ssize_t>(sizeof child)) child = {};
    ::waitpid(pid, nullptr, 0);
  }
  ::close(fds[0]);
  return child;
}

// --launch FD OUT ARGS...: runs ARGS and writes its Child record to FD.
int launch(char** argv) {
  Child child = spawnAndWait(argv + 4, argv[3]);
  int fd = std::atoi(argv[2]);
  return ::write(fd, &child, sizeof child) == static_cast<ssize_t>(sizeof child) ? 0 : 1;
}

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    out.dir = fs::temp_directory_path() / ("krv-process-bench-" + std::to_string(::getpid()));
    fs::create_directories(out.dir);
    out.self = selfPath();
    // KRV_TRELLISOR names another build's binary, to set a change against the one before it.
    const char* other = std::getenv("KRV_TRELLISOR");
    out.trellisor = other ? fs::absolute(other).string()
                          : (fs::path(out.self).parent_path() / "trellisor").string();
    out.system = (out.dir / "BIG.krv").string();
    writeFile(out.system, krv::bench::generateSystemFile(kNodes));
    out.small = (out.dir / "small.krv").string();
    writeFile(out.small, krv::bench::generateSystemFile(1));
    out.documents = (out.dir / "documents.txt").string();
    ::setenv("HOME", out.dir.c_str(), 1);
    if (::chdir(out.dir.c_str()) != 0) std::exit(1);
    Child listing = run({out.trellisor, "-nographics", "-files", out.system}, out.documents);
    if (!WIFEXITED(listing.status)) {
      std::fprintf(stderr, "%s -files failed\n", out.trellisor.c_str());
      std::exit(1);
    }
    std::atexit([] { fs::remove_all(corpus().dir); });
    return out;
  }();
  return c;
}

// Runs the process once per iteration; the counters are the child's faults and peak size.
void measure(benchmark::State& state, const std::vector<std::string>& args, bool perNode) {
  long faults = 0, peak = 0;
  for (auto _ : state) {
    Child child = run(args);
    if (!WIFEXITED(child.status)) {
      state.SkipWithError(("process failed: " + args[0]).c_str());
      return;
    }
    state.SetIterationTime(child.seconds);
    faults += child.faults;
    peak = std::max(peak, child.peakKiB);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["faults"] = static_cast<double>(faults) / n;
  state.counters["peak_kB"] = static_cast<double>(peak);
  if (perNode) state.counters["B_per_node"] = static_cast<double>(peak) * 1024.0 / kNodes;
}

// Peak size of a one-node run subtracted: what the nodes themselves cost.
void measureNet(benchmark::State& state, std::vector<std::string> args) {
  std::vector<std::string> empty = args;
  empty.back() = corpus().small;
  Child base = run(empty);
  measure(state, args, true);
  state.counters["net_B_per_node"] =
      (state.counters["peak_kB"].value - static_cast<double>(base.peakKiB)) * 1024.0 / kNodes;
}

void BM_WcFloor(benchmark::State& state) { measure(state, {"wc", "-l", corpus().system}, false); }

void BM_CountFloor(benchmark::State& state) {
  measure(state, {corpus().self, "--count-lines", corpus().system}, false);
}

void BM_Files(benchmark::State& state) {
  measureNet(state, {corpus().trellisor, "-nographics", "-files", corpus().system});
}

void BM_ResaveFloor(benchmark::State& state) {
  measure(state, {corpus().self, "--copy-floor", corpus().system, corpus().documents}, false);
}

void BM_Resave(benchmark::State& state) {
  measureNet(state, {corpus().trellisor, "-nographics", "-resave", corpus().system});
}

BENCHMARK(BM_WcFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CountFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Files)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ResaveFloor)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Resave)->Unit(benchmark::kMillisecond)->UseManualTime();

// The read-and-count floor: the least a process must do to look at every line of the file.
int countLines(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  static char buf[1 << 16];
  long lines = 0;
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    for (const char* p = buf; (p = static_cast<const char*>(std::memchr(p, '\n', buf + n - p)));
         ++p)
      ++lines;
  ::close(fd);
  std::printf("%ld\n", lines);
  return 0;
}

// The save floor: the same bytes written to a new file with fsync and renamed over a copy, and
// one stat for each document the system names.
int copyFloor(const char* path, const char* documentList) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string target = std::string(path) + ".floor";
  std::string temp = target + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
    return 1;
  std::ifstream list(documentList);
  struct stat st {};
  long present = 0;
  for (std::string line; std::getline(list, line);) present += ::stat(line.c_str(), &st) == 0;
  std::printf("%ld\n", present);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 4 && std::strcmp(argv[1], "--launch") == 0) return launch(argv);
  if (argc == 3 && std::strcmp(argv[1], "--count-lines") == 0) return countLines(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--copy-floor") == 0) return copyFloor(argv[2], argv[3]);
  return krv::bench::runWithRatios(argc, argv,
                                   {{"BM_Files/manual_time", "BM_WcFloor/manual_time", 0},
                                    {"BM_Files/manual_time", "BM_CountFloor/manual_time", 3.0},
                                    {"BM_Resave/manual_time", "BM_ResaveFloor/manual_time", 2.0}});
}
