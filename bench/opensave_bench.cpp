// Opening and saving a system of 2,000 connected diagrams (every document checked against its
// file, page nodes rebuilt), against floors measured in the same run: reading the bytes of the
// same files, and writing the bytes the save writes to as many files with fsync.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include "RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/AtomicFile.h"
#include "diagram/DiagramGenerator.h"
#include "project/CurrentSystem.h"

namespace {

namespace fs = std::filesystem;
// Every diagram gets its own .sdl file; with 10 groups, each group holds 2000 / 10 = 200 diagrams.
constexpr int kDiagrams = 2000;
constexpr int kGroups = 10;

// readFiles lists every .sdl, every .krg group file and the system file, while savedFiles lists
// only the 11 group and system files.
struct Corpus {
  fs::path dir;
  std::string systemFile;
  std::vector<std::string> readFiles;   // what an open reads
  std::vector<std::string> savedFiles;  // what a save writes
};

// One system diagram per group of 200, with blocks below it and processes below the blocks.
std::string diagramLine(int i, int* level, int* type) {
  // The position in the group picks the level: i = 0 gives level 1 and type 1, i = 11 (11 % 10 ==
  // 1) gives level 2 and type 2, and i = 12 gives level 3 and type 5, so each group has one
  // level-1, twenty level-2 and 179 level-3 diagrams.
  const int inGroup = i % (kDiagrams / kGroups);
  *level = inGroup == 0 ? 1 : inGroup % 10 == 1 ? 2 : 3;
  *type = *level == 1 ? 1 : *level == 2 ? 2 : 5;
  // The line starts with level - 1 as a single digit, which the caller relies on when it replaces
  // or keeps that first character.
  const std::string name = "D" + std::to_string(i);
  return std::to_string(*level - 1) + " " + std::to_string(*type) + " " + name + " d" +
         std::to_string(i) + ".sdl 0 0 " + name + " \"\"\n";
}

const Corpus& corpus() {
  // Built once, on the first call, and shared by all four benchmarks, so creating the files is
  // never timed.
  static const Corpus c = [] {
    Corpus out;
    // The process id in the name keeps two runs at once from writing into the same directory.
    out.dir = fs::temp_directory_path() / ("krv-opensave-bench-" + std::to_string(getpid()));
    fs::create_directories(out.dir);
    std::string system =
        "KRV-SYSTEM-6.3\n[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n"
        "[MAKEOPTIONS]\n[DIAGRAMS]\n0 23 Design %unconnected% 0 0 1 \"\"\n";
    std::string group;
    for (int i = 0; i < kDiagrams; ++i) {
      int level = 0, type = 0;
      std::string line = diagramLine(i, &level, &type);
      // A level-1 diagram adds a group node for g<i>.krg to the system text, then its own line
      // with the leading 0 turned into 1, and starts a fresh text for the group.
      if (level == 1) {
        const std::string name = "g" + std::to_string(i) + ".krg";
        system += "1 38 G" + std::to_string(i) + " " + name + " 0 0 - \"\"\n";
        system += line.replace(0, 1, "1");
        group = "KRV-SYSTEM-6.3\n[DIAGRAMS]\n";
      } else {
        // level - 1 is the digit the line already carries, so blocks land at 1 and processes at 2
        // inside the group file.
        group += std::to_string(level - 1) + line.substr(1);
      }
      // True on the group's last diagram: for i = 199, i - 200 + 1 = 0, so the top line names D0
      // and the file is g0.krg, matching the name written at i = 0.
      if (i % (kDiagrams / kGroups) == kDiagrams / kGroups - 1) {
        // The group's top line is its first: write the system diagram's line as level 0.
        const std::string top = "0 1 D" + std::to_string(i - kDiagrams / kGroups + 1) + " d" +
                                std::to_string(i - kDiagrams / kGroups + 1) + ".sdl 0 0 D" +
                                std::to_string(i - kDiagrams / kGroups + 1) + " \"\"\n";
        // 11 is the length of "[DIAGRAMS]\n", so the top line goes right after the section header
        // and before the blocks.
        group.insert(group.find("[DIAGRAMS]\n") + 11, top);
        const std::string path =
            (out.dir / ("g" + std::to_string(i - kDiagrams / kGroups + 1) + ".krg")).string();
        std::string err;
        // Without its full corpus no benchmark can run, so any write failure ends the process.
        if (!krv::writeFileAtomically(path, group, &err)) std::exit(1);
        out.readFiles.push_back(path);
        out.savedFiles.push_back(path);
      }
      const std::string path = (out.dir / ("d" + std::to_string(i) + ".sdl")).string();
      // The fourth argument is i and the third cycles from 3 to 10 as i % 8 runs from 0 to 7.
      krv::DiagramDescription d = krv::sampleDiagram("D" + std::to_string(i), type, 3 + i % 8, i);
      std::string err;
      if (!krv::writeDiagramFile(path, d, &err)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), err.c_str());
        std::exit(1);
      }
      out.readFiles.push_back(path);
    }
    // The system file is written last, after every group file it names exists.
    out.systemFile = (out.dir / "big.krv").string();
    std::string err;
    if (!krv::writeFileAtomically(out.systemFile, system, &err)) std::exit(1);
    out.readFiles.push_back(out.systemFile);
    out.savedFiles.push_back(out.systemFile);
    // Removes the whole directory at process exit.
    std::atexit([] { fs::remove_all(corpus().dir); });
    return out;
  }();
  return c;
}

void BM_ReadFloor(benchmark::State& state) {
  const Corpus& c = corpus();
  // One 64 KiB buffer, reused for every file.
  std::vector<char> buf(1 << 16);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& path : c.readFiles) {
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      // A return of 0 at end of file or -1 on error both end the loop.
      for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += size_t(n);
      ::close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
}

int documents(const krv::CurrentSystem& current) {
  int count = 0;
  current.system().walk([&count](krv::KRVNode& node) {
    // The bool adds 0 or 1.
    count += node.isFileNode() && !static_cast<krv::OFileNode&>(node).fileName().empty();
    return true;
  });
  return count;
}

void BM_Open(benchmark::State& state) {
  const Corpus& c = corpus();
  // The log outlives the iterations, and each iteration compares it and then clears it.
  krv::KWStringOutputStream log;
  for (auto _ : state) {
    krv::CurrentSystem current;
    current.setLog(&log);
    std::string err;
    if (!current.openSystem(c.systemFile, false, &err)) {
      state.SkipWithError(err.c_str());
      return;
    }
    // A clean open logs two lines; anything else means the corpus is not what it should be.
    if (log.str() != "+ Opening system " + c.systemFile + "\n\n+ Open complete\n" ||
        current.roots().size() != 1 || documents(current) != kDiagrams) {
      // Only the first 400 characters of the log are reported.
      state.SkipWithError(log.str().substr(0, 400).c_str());
      return;
    }
    // Without this the next iteration's comparison would also see this iteration's lines and skip.
    log.clear();
  }
}

// The contents are read once, before timing, so each iteration writes exactly the bytes that a
// save of the unchanged corpus produces, file by file.
void BM_WriteFloor(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<std::string> contents;
  for (const std::string& path : c.savedFiles) {
    std::string text, err;
    if (!krv::readWholeFile(path, &text, &err)) std::exit(1);
    contents.push_back(std::move(text));
  }
  // The scratch file lives inside the corpus directory, so the exit handler removes it with the
  // rest.
  const std::string scratch = (c.dir / "floor.out").string();
  for (auto _ : state) {
    for (const std::string& text : contents) {
      // All 11 writes go to one truncated scratch file, and each write is followed by fsync as the
      // save's writes are.
      int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
      ::fsync(fd);
      ::close(fd);
    }
  }
}

// The system is opened once, outside the timed loop, so only the saves are measured.
void BM_Save(benchmark::State& state) {
  const Corpus& c = corpus();
  krv::CurrentSystem current;
  krv::KWStringOutputStream log;
  current.setLog(&log);
  std::string err;
  if (!current.openSystem(c.systemFile, false, &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (auto _ : state) {
    if (!current.saveSystem(&err)) {
      state.SkipWithError(err.c_str());
      return;
    }
  }
}

// Real time is used because time spent waiting on disk and fsync does not show in CPU time.
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Each triple pairs a measurement with the floor it is divided by, with a third value of 3.0 for
  // the open and 2.0 for the save.
  return krv::bench::runWithRatios(argc, argv,
                                   {{"BM_Open/real_time", "BM_ReadFloor/real_time", 3.0},
                                    {"BM_Save/real_time", "BM_WriteFloor/real_time", 2.0}});
}
