// Printing a system tree of 10,000 documents to PostScript, against a floor measured in the same
// run: writing the same row texts into memory with no drawing at all. Also reports the
// PostScript written per page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "RatioReporter.h"
#include "SystemFileGenerator.h"
#include "model/KRVSystem.h"
#include "model/SystemFileReader.h"
#include "print/PostScriptDrawable.h"
#include "print/TrellisorPrintDriver.h"

namespace {

// Reads the generated 10,000-document system once; later calls return the same tree.
krv::KRVSystem& benchSystem() {
  static krv::KRVSystem system;
  static bool read = false;
  if (!read) {
    // The file name is set before the read, and no file at that path is opened, since the text
    // comes from the generator.
    system.setSystemFileName("/bench/large.krv");
    krv::KWStringOutputStream log;
    std::string messages;
    (void)krv::readSystemFile(krv::bench::generateSystemFile(10000), system, true, log, &messages);
    read = true;
  }
  return system;
}

const int kIndent[3] = {5, 10, 15};

// The same page area is used for pagination and for printing each page.
krv::PrintArea area() {
  krv::PrintArea a;
  a.width = 1900;
  a.height = 2770;
  a.textHeight = 35;
  return a;
}

void BM_TreeTextFloor(benchmark::State& state) {
  krv::TreePrintServer tree(benchSystem(), "large.krv", kIndent);
  for (auto _ : state) {
    std::string out;
    // Reserving 1 MiB up front keeps the string from regrowing inside the timed loop.
    out.reserve(1 << 20);
    for (const auto& row : tree.rows()) {
      // Two spaces per depth level.
      out.append(static_cast<std::size_t>(row.depth) * 2, ' ');
      out += row.text;
      out += '\n';
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["rows"] = static_cast<double>(tree.rows().size());
}

void BM_TreeToPostScript(benchmark::State& state) {
  krv::TreePrintServer tree(benchSystem(), "large.krv", kIndent);
  std::string err;
  std::size_t bytes = 0;
  int pages = 0;
  for (auto _ : state) {
    krv::PostScriptDrawable out;
    (void)tree.paginate(area(), &err);
    (void)out.beginDocument(krv::DocumentInfo{"large", krv::PaperSetup{}}, &err);
    for (int p = 0; p < tree.pageCount(); ++p) {
      out.beginPage(krv::PageLabel{p + 1, false});
      out.pageFrame(false);
      out.beginArea(0, 0);
      tree.printPage(out, p, area());
      out.endArea();
      out.endPage();
    }
    (void)out.endDocument(&err);
    // The bytes and pages are taken from the last iteration.
    bytes = out.output().size();
    pages = out.pagesWritten();
    benchmark::DoNotOptimize(out.output().data());
  }
  state.counters["pages"] = pages;
  // This guards against dividing by zero when no page was written.
  state.counters["bytes_per_page"] = pages ? static_cast<double>(bytes) / pages : 0;
}

}  // namespace

BENCHMARK(BM_TreeTextFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeToPostScript)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Reading the system here keeps the 10,000-document read out of whichever benchmark would first
  // touch it.
  benchSystem();
  benchmark::Initialize(&argc, argv);
  // The reporter is passed straight to the runner, with the tree's PostScript divided by its text
  // floor.
  krv::bench::RatioReporter reporter({{"BM_TreeToPostScript", "BM_TreeTextFloor", 0}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
