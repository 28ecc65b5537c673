// Reading and writing the tool's JSON form of a tree: a million pages
// (100 sections of 100 subsections of 100 pages), and one child list of
// 16,000 and of 65,535 pages. Time per node should not grow with the
// length of a child list.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "forms.h"
#include "outline.h"

namespace {

// The outline of a root of level 3 with sections of subsections of pages.
wvtree::Outline nested(int sections, int parts, int pages) {
  wvtree::Outline outline;
  outline.rootTitle = "Root";
  outline.maxDepth = 2;
  for (int s = 0; s < sections; ++s) {
    outline.items.push_back({0, 1, "Section " + std::to_string(s)});
    for (int u = 0; u < parts; ++u) {
      outline.items.push_back({0, 2, "Part " + std::to_string(u)});
      for (int p = 0; p < pages; ++p) outline.items.push_back({0, 0, "Page " + std::to_string(p)});
    }
  }
  return outline;
}

// A root of level 1 holding children pages.
wvtree::Outline flat(int children) {
  wvtree::Outline outline;
  outline.rootTitle = "Root";
  for (int p = 0; p < children; ++p) outline.items.push_back({0, 0, "Page " + std::to_string(p)});
  return outline;
}

wvtree::Outline shape(int which) { return which == 0 ? nested(100, 100, 100) : flat(which); }

void set_counters(benchmark::State &state, size_t nodes) {
  state.counters["nodes"] = double(nodes);
  state.counters["per_node"] = benchmark::Counter(
      double(nodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument: the length of the one child list, or 0 for the million pages.
void BM_ImportJson(benchmark::State &state) {
  const std::string text = wvtree::format_json(shape(int(state.range(0))));
  size_t nodes = 0;
  for (auto _ : state) {
    wvtree::Outline outline;
    std::vector<wvtree::OutlineError> errors;
    if (!wvtree::parse_json(text, outline, errors)) state.SkipWithError("the JSON form does not read back");
    nodes = outline.items.size();
    benchmark::DoNotOptimize(outline.items.data());
  }
  set_counters(state, nodes);
}

void BM_ExportJson(benchmark::State &state) {
  const wvtree::Outline outline = shape(int(state.range(0)));
  for (auto _ : state) {
    std::string text = wvtree::format_json(outline);
    benchmark::DoNotOptimize(text.data());
  }
  set_counters(state, outline.items.size());
}

BENCHMARK(BM_ImportJson)->Arg(16000)->Arg(65535)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportJson)->Arg(16000)->Arg(65535)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
