// Scanning a directory of 2,000 generated diagram files (3 to 10 pages each) for name, type,
// version, heading and page order, against a floor measured in the same run: opening each file,
// reading its header and three blocks with pread, and closing it.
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

#include "diagram/DiagramFileScanner.h"
#include "diagram/DiagramGenerator.h"
#include "diagram/DiagramHeading.h"
#include "diagram/PageOrderReader.h"
#include "diagram/SDLObject.h"

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 2000;
constexpr int kTypes[] = {1, 2, 3, 5, 6, 13, 15};

struct Corpus {
  fs::path dir;
  std::vector<std::string> paths;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    out.dir = fs::temp_directory_path() / ("krv-scan-bench-" + std::to_string(getpid()));
    fs::create_directories(out.dir);
    for (int i = 0; i < kFiles; ++i) {
      const int type = kTypes[i % std::size(kTypes)];
      krv::DiagramDescription d =
          krv::sampleDiagram("Diagram" + std::to_string(i), type, 3 + i % 8, i);
      std::string path = (out.dir / ("d" + std::to_string(i) + ".krvd")).string(), err;
      if (!krv::writeDiagramFile(path, d, &err)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), err.c_str());
        std::exit(1);
      }
      out.paths.push_back(path);
    }
    std::atexit([] { fs::remove_all(corpus().dir); });
    return out;
  }();
  return c;
}

void BM_Floor(benchmark::State& state) {
  const Corpus& c = corpus();
  std::vector<char> buf(264);
  for (auto _ : state) {
    for (const std::string& path : c.paths) {
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      benchmark::DoNotOptimize(::pread(fd, buf.data(), 256, 0));
      for (int block = 0; block < 3; ++block)
        benchmark::DoNotOptimize(::pread(fd, buf.data(), 264, 256 + 264 * block));
      ::close(fd);
    }
  }
}

// The directory scan: name, type, version and heading of every file.
void BM_ScanDirectory(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    std::vector<krv::DiagramFileInfo> files;
    if (krv::scanDiagramFiles(c.dir.string(), {}, nullptr, &files) != krv::kStatusOk ||
        files.size() != kFiles) {
      state.SkipWithError("scan failed");
      return;
    }
    benchmark::DoNotOptimize(files.data());
  }
}

// Listing the directory and reading name, type, version, heading and page order of each file
// with one open, as opening a system does for its diagrams.
void BM_ScanWithPageOrder(benchmark::State& state) {
  const Corpus& c = corpus();
  for (auto _ : state) {
    std::size_t pages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(c.dir)) {
      krv::SDLObject object;
      std::string name, err, heading;
      int type = 0, version = 0;
      bool hasHeading = false;
      std::vector<krv::PageOrderEntry> list;
      if (!object.openForReading(entry.path().string(), &name, &type, &version, &err) ||
          !krv::readHeading(object, &heading, &hasHeading, &err) ||
          !krv::readPageOrder(object, type, &list, &err)) {
        state.SkipWithError(err.c_str());
        return;
      }
      pages += list.size();
    }
    benchmark::DoNotOptimize(pages);
  }
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanWithPageOrder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return krv::bench::runWithRatios(argc, argv,
                                   {{"BM_ScanDirectory/real_time", "BM_Floor/real_time", 3.0},
                                    {"BM_ScanWithPageOrder/real_time", "BM_Floor/real_time", 3.0}});
}
