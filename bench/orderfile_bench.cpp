// Writes the order file of an Analyzer job over a generated system of 10,000 documents, against
// the floor of writing the same system's file in the same run: both walk the same tree and put
// about as many bytes on disk, so their ratio should stay near 1.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RatioReporter.h"
#include "SystemFileGenerator.h"
#include "model/SystemFileWriter.h"
#include "project/AnalyzerJob.h"
#include "project/CurrentSystem.h"
#include "project/HeadlessUserInterface.h"

namespace {

class NoAnalyzer final : public krv::AnalyzerLink {
 public:
  bool ensureRunning(std::string*) override { return true; }
  bool sendOrder(const std::string&, std::string*) override { return false; }
};

struct Loaded {
  Loaded() {
    char tmpl[] = "/tmp/krvorderbenchXXXXXX";
    dir = ::mkdtemp(tmpl);
    std::ofstream(dir + "/big.krv") << krv::bench::generateSystemFile(10000);
    std::string err;
    if (!current.openSystem(dir + "/big.krv", false, &err))
      std::fprintf(stderr, "%s\n", err.c_str());
    job.setTemporaryDirectory(dir);
  }
  ~Loaded() { std::filesystem::remove_all(dir); }
  std::string dir;
  krv::CurrentSystem current;
  krv::HeadlessUserInterface ui;
  krv::KWStringOutputStream log;
  NoAnalyzer link;
  krv::AnalyzerJob job{current, ui, log, link};
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

void writeBytes(const std::string& path, const std::string& data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  (void)!::write(fd, data.data(), data.size());
  ::close(fd);
}

void BM_WriteSystemFile(benchmark::State& state) {
  Loaded& l = loaded();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = krv::writeSystemFile(l.current.system());
    writeBytes(l.dir + "/copy.krv", text);
    bytes = text.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_WriteOrderFile(benchmark::State& state) {
  Loaded& l = loaded();
  for (auto _ : state) {
    bool sent = false;
    if (!l.job.RunAnalyzer(nullptr, "", false, &sent)) state.SkipWithError("no order file");
    state.PauseTiming();
    ::unlink(l.job.orderFile().c_str());
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_WriteSystemFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteOrderFile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return krv::bench::runWithRatios(argc, argv, {{"BM_WriteOrderFile", "BM_WriteSystemFile", 1.0}});
}
