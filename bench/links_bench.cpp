// The link manager's queries on models of 1,000, 10,000 and 100,000 links: the cardinality and
// the links of an endpoint. Each query is set against the floor of one hash look-up of a key as
// long as an endpoint's, measured in the same run; a ratio that grows with the model size would
// mean a query that walks the model.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "links/LinkManager.h"

namespace {

krv::LinkEndpoint endpointAt(int i) {
  krv::LinkEndpoint e;
  e.type = i % 3 == 0 ? "TEXT" : "SDL";
  e.connected = true;
  e.file = "/work/design/doc" + std::to_string(i % 500) + (i % 3 == 0 ? ".txt" : ".ssy");
  if (i % 3 != 0) e.objectReference = "symbol " + std::to_string(i);
  e.text = "Anchor " + std::to_string(i);
  e.identifier = i;
  return e;
}

// A model of n links over n / 2 endpoints, each endpoint with about four links.
struct Model {
  krv::LinkModel model;
  krv::LinkManager manager{model};
  std::vector<krv::LinkEndpoint> probes;
  explicit Model(int n) {
    const int endpoints = n / 2;
    std::vector<krv::LinkEndpoint*> own;
    for (int i = 0; i < endpoints; ++i) own.push_back(manager.getOrAddEndpoint(endpointAt(i)));
    for (int i = 0; i < n; ++i)
      manager.addLink(own[i % endpoints], own[(i * 7 + 1) % endpoints],
                      "link " + std::to_string(i % 10), "");
    for (int i = 0; i < 64; ++i) probes.push_back(endpointAt((i * 7919) % endpoints));
    probes.back().identifier = -1;  // same symbol, other identifier
  }
};

Model& modelOf(int n) {
  static std::map<int, std::unique_ptr<Model>> models;
  auto& m = models[n];
  if (!m) m = std::make_unique<Model>(n);
  return *m;
}

void BM_Cardinality(benchmark::State& state) {
  Model& m = modelOf(static_cast<int>(state.range(0)));
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(m.manager.cardinality(m.probes[i++ % m.probes.size()]));
}

void BM_LinksOfEndpoint(benchmark::State& state) {
  Model& m = modelOf(static_cast<int>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.manager.linksOf(m.probes[i++ % m.probes.size()]));
}

// One hash of a text as long as an endpoint's key: what any look-up costs at least.
void BM_HashFloor(benchmark::State& state) {
  std::vector<std::string> keys;
  for (int i = 0; i < 64; ++i) {
    krv::LinkEndpoint e = endpointAt(i);
    keys.push_back(e.type + e.objectReference + e.file);
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::hash<std::string>{}(keys[i++ % keys.size()]));
}

BENCHMARK(BM_HashFloor);
BENCHMARK(BM_Cardinality)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_LinksOfEndpoint)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
  return krv::bench::runWithRatios(argc, argv,
                                   {{"BM_Cardinality/1000", "BM_HashFloor", 0},
                                    {"BM_Cardinality/10000", "BM_HashFloor", 0},
                                    {"BM_Cardinality/100000", "BM_HashFloor", 0},
                                    {"BM_LinksOfEndpoint/1000", "BM_HashFloor", 0},
                                    {"BM_LinksOfEndpoint/10000", "BM_HashFloor", 0},
                                    {"BM_LinksOfEndpoint/100000", "BM_HashFloor", 0}});
}
