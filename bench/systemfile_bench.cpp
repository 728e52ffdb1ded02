// Reads a generated 100,000-node system file into the tree and writes it back, against floors
// measured in the same run: splitting the same bytes into lines (read + memchr) and writing the
// same number of bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SystemFileGenerator.h"
#include "app/AtomicFile.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"

namespace {

std::string gPath;
size_t gBytes = 0;
double gReadFloor = 0;   // seconds
double gWriteFloor = 0;  // seconds

// The machine is shared, so floors and measurements use this thread's CPU time, best of runs.
double cpuSeconds() {
  timespec t;
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

size_t splitLines(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buf(gBytes + 1);
  size_t got = 0;
  for (ssize_t n; (n = ::read(fd, buf.data() + got, buf.size() - got)) > 0;)
    got += static_cast<size_t>(n);
  ::close(fd);
  size_t lines = 0;
  const char* p = buf.data();
  const char* end = p + got;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!nl) break;
    ++lines;
    p = nl + 1;
  }
  return lines;
}

void writeBytes(const std::string& path, const std::string& data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  (void)!::write(fd, data.data(), data.size());
  ::close(fd);
}

template <typename F>
double bestOf(int runs, F f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    double t0 = cpuSeconds();
    f();
    best = std::min(best, cpuSeconds() - t0);
  }
  return best;
}

// Heap in use, including blocks the allocator took straight from the system.
double heapMb() {
  struct mallinfo2 m = ::mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1048576.0;
}

long rssKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return 0;
}

// The floors keep the best of every run here as well as of the runs at start-up: on a shared
// machine one short series can be off by a fifth either way.
void BM_ReadFloor(benchmark::State& state) {
  for (auto _ : state)
    gReadFloor =
        std::min(gReadFloor, bestOf(1, [] { benchmark::DoNotOptimize(splitLines(gPath)); }));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gBytes));
  state.counters["best_ms"] = gReadFloor * 1e3;
}

void BM_ReadSystemFile(benchmark::State& state) {
  double best = 1e9;
  for (auto _ : state) {
    state.PauseTiming();
    gReadFloor =
        std::min(gReadFloor, bestOf(1, [] { benchmark::DoNotOptimize(splitLines(gPath)); }));
    state.ResumeTiming();
    double t0 = cpuSeconds();
    krv::KRVSystem system;
    system.setSystemFileName(gPath);
    std::string text;
    std::string err;
    (void)krv::readWholeFile(gPath, &text, &err);
    krv::KWStringOutputStream log;
    std::string messages;
    (void)krv::readSystemFile(text, system, true, log, &messages);
    best = std::min(best, cpuSeconds() - t0);
    state.PauseTiming();
    system.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gBytes));
  state.counters["best_ms"] = best * 1e3;
  state.counters["floor_ms"] = gReadFloor * 1e3;
  state.counters["ratio_to_floor"] = best / gReadFloor;
}

// 10,000 chapters of one label, each holding a document that depends on the next one's: the
// links are resolved at the cost of their own paths, so reading this costs about what the same
// tree without the links does (the floor); a look-up that tried every look-alike chapter would
// make it quadratic.
std::string lookAlikeChapters(bool withLinks) {
  constexpr int kChapters = 10000;
  std::string text = "KRV-SYSTEM-6.3\n[DIAGRAMS]\n";
  for (int i = 0; i < kChapters; ++i) {
    text += "0 23 Design - 0 0 0 ''\n1 5 p" + std::to_string(i) + " - 0 0 P ";
    text += withLinks ? "\"'23 Design/5 p" + std::to_string((i + 1) % kChapters) + "/'\"" : "''";
    text += " ''\n";
  }
  return text;
}

double readSeconds(const std::string& text) {
  double t0 = cpuSeconds();
  krv::KRVSystem system;
  system.setSystemFileName("/bench/look-alike.krv");
  krv::KWStringOutputStream log;
  std::string messages;
  (void)krv::readSystemFile(text, system, true, log, &messages);
  return cpuSeconds() - t0;
}

void BM_ReadLookAlikeChapterLinks(benchmark::State& state) {
  const std::string plain = lookAlikeChapters(false), linked = lookAlikeChapters(true);
  double best = 1e9, floor = 1e9;
  for (auto _ : state) {
    state.PauseTiming();
    floor = std::min(floor, readSeconds(plain));
    state.ResumeTiming();
    best = std::min(best, readSeconds(linked));
  }
  state.counters["best_ms"] = best * 1e3;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["ratio_to_floor"] = best / floor;
}

void BM_WriteFloor(benchmark::State& state) {
  std::string data(gBytes, 'x');
  for (auto _ : state)
    gWriteFloor = std::min(gWriteFloor, bestOf(1, [&] { writeBytes(gPath + ".floor", data); }));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gBytes));
  state.counters["best_ms"] = gWriteFloor * 1e3;
}

void BM_WriteSystemFile(benchmark::State& state) {
  krv::KRVSystem system;
  system.setSystemFileName(gPath);
  krv::KWStringOutputStream log;
  std::string messages;
  std::string text;
  std::string err;
  (void)krv::readWholeFile(gPath, &text, &err);
  (void)krv::readSystemFile(text, system, true, log, &messages);
  double best = 1e9;
  double bestText = 1e9;
  size_t written = 0;
  for (auto _ : state) {
    double t0 = cpuSeconds();
    std::string out = krv::writeSystemFile(system);
    double t1 = cpuSeconds();
    writeBytes(gPath + ".out", out);
    best = std::min(best, cpuSeconds() - t0);
    bestText = std::min(bestText, t1 - t0);
    written = out.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
  state.counters["best_ms"] = best * 1e3;
  state.counters["text_ms"] = bestText * 1e3;  // the text alone, before it is written
  state.counters["floor_ms"] = gWriteFloor * 1e3;
  state.counters["ratio_to_floor"] = best / gWriteFloor;
}

// Loads the system in this (fresh) process and prints the heap it holds and the peak size of
// the process, so that the figures carry none of the benchmark's own buffers.
int loadOnly(const char* path) {
  double before = heapMb();
  krv::KRVSystem system;
  system.setSystemFileName(path);
  {
    std::string text;
    std::string err;
    (void)krv::readWholeFile(path, &text, &err);
    krv::KWStringOutputStream log;
    std::string messages;
    (void)krv::readSystemFile(text, system, true, log, &messages);
  }
  size_t nodes = 0;
  system.walk([&nodes](krv::KRVNode&) {
    ++nodes;
    return true;
  });
  std::printf("%zu %.3f %.3f\n", nodes, heapMb() - before,
              static_cast<double>(rssKb("VmHWM:")) / 1024.0);
  return 0;
}

void BM_LoadedSystemMemory(benchmark::State& state) {
  size_t nodes = 0;
  double heap = 0;
  double peak = 0;
  for (auto _ : state) {
    std::string command =
        "'/proc/" + std::to_string(::getpid()) + "/exe' --load-only '" + gPath + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (!child || std::fscanf(child, "%zu %lf %lf", &nodes, &heap, &peak) != 3) {
      state.SkipWithError("the loading process did not report");
      if (child) ::pclose(child);
      return;
    }
    ::pclose(child);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["loaded_heap_MB"] = heap;
  state.counters["peak_process_MB"] = peak;
}

}  // namespace

BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSystemFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSystemFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLookAlikeChapterLinks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedSystemMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0) return loadOnly(argv[2]);
  char dir[] = "/tmp/krvbenchXXXXXX";
  if (!::mkdtemp(dir)) return 1;
  gPath = std::string(dir) + "/large.krv";
  {
    std::string text = krv::bench::generateSystemFile(100000);
    gBytes = text.size();
    std::ofstream(gPath) << text;
  }
  std::printf("system file: %zu bytes, 100000 nodes\n", gBytes);
  gReadFloor = bestOf(20, [] { benchmark::DoNotOptimize(splitLines(gPath)); });
  {
    std::string data(gBytes, 'x');
    gWriteFloor = bestOf(20, [&] { writeBytes(gPath + ".floor", data); });
  }
  std::printf(
      "floors at start (thread CPU, best of 20): read+memchr %.3f ms, "
      "write %.3f ms\n",
      gReadFloor * 1e3, gWriteFloor * 1e3);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* suffix : {"", ".floor", ".out"}) std::remove((gPath + suffix).c_str());
  ::rmdir(dir);
  return 0;
}
