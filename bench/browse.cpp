// A key's work in `wvtree browse` on a tree of 10^6 pages: the model's
// step, then the screen's new rows, status and scroll bar (all a key
// costs but the drawing). The tree: 100 sections of 100 subsections of
// 100 pages, titled; the screen: 50 rows of 120 columns.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <sstream>

#include "browse_view.h"
#include "common.h"
#include "display.h"
#include "outline.h"

namespace {

using wvtree::BrowseModel;

struct Fixture {
  wvtree::Stream stream;
  std::unique_ptr<BrowseModel> model;
};

// Built once: a million inserts take some seconds.
Fixture &fixture() {
  static Fixture *f = [] {
    auto *made = new Fixture;
    std::string text = "= Million\n";
    for (int s = 0; s < 100; ++s) {
      text += "# Section " + std::to_string(s) + "\n";
      for (int u = 0; u < 100; ++u) {
        text += "## Part " + std::to_string(s) + "." + std::to_string(u) + "\n";
        for (int p = 0; p < 100; ++p) text += "- Page " + std::to_string(s * 10000 + u * 100 + p) + "\n";
      }
    }
    wvtree::Outline outline;
    std::vector<wvtree::OutlineError> errors;
    wvtree::Titles titles;
    std::ostringstream err;
    if (!wvtree::parse_outline(text, "million", outline, errors) ||
        wvtree::build_stream(outline, made->stream.bytes, titles) != 0 ||
        wvtree::decode_loaded(made->stream, err) != 0)
      std::abort();
    made->stream.titles.insert(titles.begin(), titles.end());
    if (wvtree::restore_loaded(made->stream, err) != 0) std::abort();
    wvtree::ViewOptions options;
    made->model = std::make_unique<BrowseModel>(made->stream, options, 1, false);
    made->model->resize(50, 120);
    made->model->go_to_page(500000);
    return made;
  }();
  return *f;
}

// Runs key, then the opposite key when given, each followed by a screen.
void run_keys(benchmark::State &state, void (BrowseModel::*key)(), void (BrowseModel::*back)()) {
  BrowseModel &model = *fixture().model;
  model.go_to_page(500000);
  bool forth = true;
  for (auto _ : state) {
    (model.*(forth || !back ? key : back))();
    benchmark::DoNotOptimize(model.screen());
    forth = !forth;
  }
  if (!model.failure().empty()) state.SkipWithError(model.failure().c_str());
}

void BM_DownUp(benchmark::State &state) { run_keys(state, &BrowseModel::down, &BrowseModel::up); }
void BM_RightLeft(benchmark::State &state) { run_keys(state, &BrowseModel::right, &BrowseModel::left); }
void BM_PageDownUp(benchmark::State &state) {
  run_keys(state, &BrowseModel::page_down, &BrowseModel::page_up);
}
void BM_HomeEnd(benchmark::State &state) { run_keys(state, &BrowseModel::home, &BrowseModel::end); }
// Folds and unfolds the subsection of the selected page.
void BM_Toggle(benchmark::State &state) { run_keys(state, &BrowseModel::toggle, nullptr); }

void BM_GoToPage(benchmark::State &state) {
  BrowseModel &model = *fixture().model;
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> page(1, 1000000);
  for (auto _ : state) {
    model.go_to_page(page(random));
    benchmark::DoNotOptimize(model.screen());
  }
}

void BM_Resize(benchmark::State &state) {
  BrowseModel &model = *fixture().model;
  bool wide = false;
  for (auto _ : state) {
    model.resize(50, (wide = !wide) ? 160 : 120);
    benchmark::DoNotOptimize(model.screen());
  }
}

// A search reads titles until one matches: the next page's title is near,
// a title that no node holds costs a pass over all of them.
void BM_SearchNear(benchmark::State &state) {
  BrowseModel &model = *fixture().model;
  model.go_to_page(500000);
  for (auto _ : state) {
    model.search("page 5"); // the next title holding it follows soon
    benchmark::DoNotOptimize(model.screen());
  }
}

void BM_SearchMissing(benchmark::State &state) {
  BrowseModel &model = *fixture().model;
  for (auto _ : state) {
    model.search("turnip");
    benchmark::DoNotOptimize(model.screen());
  }
}

BENCHMARK(BM_DownUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RightLeft)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDownUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomeEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Toggle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoToPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchNear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMissing)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
