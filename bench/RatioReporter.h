// The console report of a benchmark run followed by each measured time against its floor,
// both measured in the same run, so that the figures survive a slower or busier machine. With
// repetitions the ratio is taken between medians, which one disturbed round does not move.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace krv::bench {

struct Ratio {
  const char* name;   // e.g. "BM_Open/real_time"
  const char* floor;  // e.g. "BM_ReadFloor/real_time"
  double target;      // 0 when the run has no target
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      // The median comes after the repetitions and takes their place under the plain name.
      const std::string name = r.run_name.str();
      perIteration_[name] = r.GetAdjustedRealTime();
      units_[name] = benchmark::GetTimeUnitString(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Ratio& r : ratios_) {
      auto it = perIteration_.find(r.name), floor = perIteration_.find(r.floor);
      if (it == perIteration_.end() || floor == perIteration_.end() || floor->second <= 0) continue;
      const char* unit = units_[r.name].c_str();
      std::printf("%s: %.2f %s, floor %.2f %s, ratio %.2f", r.name, it->second, unit, floor->second,
                  unit, it->second / floor->second);
      if (r.target > 0) std::printf(" (target %.1f)", r.target);
      std::printf("\n");
    }
  }

 private:
  std::vector<Ratio> ratios_;
  std::map<std::string, double> perIteration_;
  std::map<std::string, std::string> units_;
};

// Runs the registered benchmarks with the ratio report.
inline int runWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace krv::bench
