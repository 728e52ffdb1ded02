// The tree display under a private Xvfb: a system of 10,000 nodes attached to the display in one
// update, and collapsing and expanding a node with 1,000 descendants, each including the
// layout and the redraw. The floor, measured in the same run, is a redraw of the same area
// without any change to the rows. The layout alone (no X) is timed against a walk over the
// same shown nodes.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/OutputStreams.h"
#include "model/SystemFileReader.h"
#include "options/ViewOptions.h"
#include "project/TreeLayout.h"
#include "support/Xvfb.h"
#include "ui/TreeArea.h"

namespace {

// 10,000 nodes: nine subtrees under one chapter; the first diagram holds 1,000 descendants.
std::string makeSystem() {
  std::string out = "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 23 Chapter %unconnected% 0 0 1 \"\"\n";
  int n = 1;
  for (int tree = 0; n < 10000; ++tree) {
    int size = tree == 0 ? 1001 : 1111;
    for (int i = 0; i < size && n < 10000; ++i, ++n) {
      int level = i == 0 ? 1 : 2 + ((i - 1) % 3);
      int type = i == 0 ? 1 : level == 2 ? 2 : 5;
      out += std::to_string(level) + " " + std::to_string(type) + " Node" + std::to_string(n) +
             " node" + std::to_string(n) + ".sdl 0 0 Node" + std::to_string(n) + " \"\"\n";
    }
  }
  return out;
}

struct Fixture {
  krv::test::Xvfb xvfb;
  XtAppContext app = nullptr;
  Widget shell = nullptr;
  krv::KRVSystem system;
  krv::ViewOptions view;
  std::unique_ptr<krv::TreeArea> area;

  bool open() {
    if (!xvfb.ok()) return false;
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int argc = 0;
    Display* d =
        XtOpenDisplay(app, xvfb.display().c_str(), "bench", "KRV", nullptr, 0, &argc, nullptr);
    if (!d) return false;
    shell = XtVaAppCreateShell("bench", "KRV", applicationShellWidgetClass, d, XmNwidth, 800,
                               XmNheight, 600, nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, shell, nullptr);
    area = std::make_unique<krv::TreeArea>(form, system, view);
    XtRealizeWidget(shell);
    settle();
    return true;
  }
  // Serves every event the change produced, the redraw included.
  void settle() {
    XSync(XtDisplay(shell), False);
    while (XtAppPending(app)) XtAppProcessEvent(app, XtIMAll);
  }
};

Fixture& fixture() {
  static Fixture f;
  static bool ok = f.open();
  if (!ok) std::abort();
  return f;
}

krv::KRVNode* bigNode(krv::KRVSystem& system) { return system.roots()[0]->child(0); }

void BM_OpenTenThousand(benchmark::State& state) {
  Fixture& f = fixture();
  std::string text = makeSystem();
  for (auto _ : state) {
    f.area->detachAll();
    f.system.clear();
    krv::KWStringOutputStream log;
    std::string messages;
    f.area->setAttachOnAdd(false);
    (void)krv::readSystemFile(text, f.system, true, log, &messages);
    f.area->setAttachOnAdd(true);
    long layouts = f.area->layouts(), built = f.area->rowsBuilt();
    f.area->attachAll();
    f.settle();
    state.counters["rows"] = static_cast<double>(f.area->visibleRows());
    state.counters["rows_built"] = static_cast<double>(f.area->rowsBuilt() - built);
    state.counters["layouts"] = static_cast<double>(f.area->layouts() - layouts);
  }
}

void BM_RedrawFloor(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    f.area->redraw();
    f.settle();
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each collapse and each expand is timed with its layout and redraw; the floor is a redraw of
// the same area without a change, measured in the same run.
void BM_CollapseExpandThousand(benchmark::State& state) {
  Fixture& f = fixture();
  krv::KRVNode* big = bigNode(f.system);
  size_t descendants = 0;
  big->walk([&](krv::KWTreeNode&) { return ++descendants, true; });
  auto floorStart = std::chrono::steady_clock::now();
  constexpr int kFloorRuns = 200;
  for (int i = 0; i < kFloorRuns; ++i) {
    f.area->redraw();
    f.settle();
  }
  double floor = secondsSince(floorStart) / kFloorRuns;
  double worst = 0, total = 0;
  for (auto _ : state) {
    for (bool expanded : {false, true}) {
      auto start = std::chrono::steady_clock::now();
      big->setExpanded(expanded);
      f.settle();
      double took = secondsSince(start);
      worst = std::max(worst, took);
      total += took;
    }
  }
  double mean = total / (2.0 * static_cast<double>(state.iterations()));
  state.counters["descendants"] = static_cast<double>(descendants - 1);
  state.counters["op_ms"] = mean * 1e3;
  state.counters["worst_op_ms"] = worst * 1e3;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["ratio_to_floor"] = mean / floor;
}

// Every text eight pixels a character: the layout's own work, without a font server.
class FixedFont final : public krv::TextMetrics {
 public:
  int width(std::string_view text) const override { return 8 * static_cast<int>(text.size()); }
  int ascent() const override { return 11; }
  int descent() const override { return 2; }
};

// The layout of the 10,000 shown rows from the rows measured already, against a walk that only
// visits the same shown nodes.
void BM_LayoutTenThousand(benchmark::State& state) {
  Fixture& f = fixture();
  f.system.roots()[0]->setExpanded(true);
  bigNode(f.system)->setExpanded(true);
  f.settle();
  FixedFont font;
  krv::MeasuredRowCache rows(f.view, font);
  std::vector<krv::TreeSection> sections;
  for (const auto& root : f.system.roots()) sections.push_back({root.get(), 2, 20});
  krv::TreeMetrics metrics = krv::treeMetrics(100);
  krv::TreeLayout layout;
  layout.layout(sections, f.view, metrics, font, std::ref(rows));
  auto walkStart = std::chrono::steady_clock::now();
  constexpr int kWalks = 50;
  long visited = 0;
  for (int i = 0; i < kWalks; ++i)
    for (const krv::TreeSection& s : sections)
      s.root->walk([&](krv::KWTreeNode& n) {
        if (!static_cast<krv::KRVNode&>(n).rowShown()) return false;
        return ++visited, true;
      });
  double floor = secondsSince(walkStart) / kWalks;
  benchmark::DoNotOptimize(visited);
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    layout.layout(sections, f.view, metrics, font, std::ref(rows));
    total += secondsSince(start);
  }
  double mean = total / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(layout.rows().size());
  state.counters["layout_ms"] = mean * 1e3;
  state.counters["floor_ms"] = floor * 1e3;
  state.counters["ratio_to_floor"] = mean / floor;
}

BENCHMARK(BM_OpenTenThousand)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RedrawFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseExpandThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutTenThousand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
