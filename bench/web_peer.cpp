// The browser demo's work, natively, through the same C calls: building a
// document of 10^6 pages (10 parts, 10 chapters each, 100 sections each,
// 100 pages each) and one screen of rows per scroll frame (a range position
// to its row, then 18 or 50 rows of up to 16 pages by row and column
// steps). Beside the browser's and node's figures in docs/web.md
// (web/bench/screen.mjs does the same work through the JavaScript layer).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "wvtreen.h"
#include "wvtreen_deep.h"
#include "wvtreen_web.h"

namespace {

constexpr uint32_t kShape[] = {10, 10, 100, 100};
constexpr uint32_t kLevels = 4;
constexpr uint32_t kRange = 0x7fffffff;
constexpr uint16_t kPagesPerRow = 16;

struct Document {
  ZoTree *tree = nullptr;
  std::vector<uint32_t> branches;
  uint32_t position = 1;
};

// Adds the nodes of depth and below after doc.position, in pre-order.
bool fill(Document &doc, uint32_t depth) {
  uint32_t level = kLevels - 1 - depth;
  for (uint32_t i = 0; i < kShape[depth]; ++i) {
    uint32_t node = 0;
    if (ZoDeepNodeNew(doc.tree, level, &node) != 0 || ZoTreeInsert(doc.tree, &doc.position, node) != 0) {
      return false;
    }
    if (level == 0) continue;
    doc.branches.push_back(node);
    if (!fill(doc, depth + 1)) return false;
  }
  return true;
}

Document build(benchmark::State &state) {
  Document doc;
  if (ZoDeepTreeNew(&doc.tree, kLevels) != 0 || !fill(doc, 0)) state.SkipWithError("building failed");
  return doc;
}

void build_document(benchmark::State &state) {
  for (auto _ : state) {
    Document doc = build(state);
    benchmark::DoNotOptimize(doc.position);
    ZoTreeDone(doc.tree);
  }
}
BENCHMARK(build_document)->Unit(benchmark::kMillisecond);

// The rows of one screen from top, as the demo's screenRows: each row's
// level, and a page row's pages across. Returns the tiles met.
uint32_t screen_rows(ZoTree *tree, const ZoTreeView *view, uint32_t top, uint32_t rows_shown) {
  uint32_t tiles = 0;
  uint32_t row = top;
  for (uint32_t shown = 0; row != 0 && shown < rows_shown; ++shown) {
    uint8_t level = 0;
    ZoTreeGetLevel(tree, row, &level);
    ++tiles;
    if (level == 0) {
      uint32_t page = row;
      while (ZoTreeNextCol(tree, view, page, &page) == 0 && page != 0) ++tiles;
    }
    if (ZoTreeNextRow(tree, view, row, &row) != 0) row = 0;
  }
  return tiles;
}

void screen_of_rows(benchmark::State &state) {
  Document doc = build(state);
  std::vector<uint8_t> flags(doc.position + 1, 0);
  for (uint32_t branch : doc.branches) flags[branch] = ZOTREE_VIEW_EXPANDED;
  ZoTreeView view{flags.data(), uint32_t(flags.size()), {1, 1, 1, 1, 0, 0, 0, 0}, kPagesPerRow};
  uint32_t seed = 12345; // the demo's sequence of positions
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    uint32_t top = 0;
    ZoTreeNodeFromPos(doc.tree, &view, 0, kRange, seed % kRange, &top);
    benchmark::DoNotOptimize(screen_rows(doc.tree, &view, top, uint32_t(state.range(0))));
  }
  ZoTreeDone(doc.tree);
}
// The browser demo's 18 rows, and node's screen benchmark's 50.
BENCHMARK(screen_of_rows)->Arg(18)->Arg(50)->Unit(benchmark::kMicrosecond);

// The same screen through the web glue's one call (wvWebScreen), as the
// JavaScript layer's tree.screen makes it in the WebAssembly module.
void screen_in_one_call(benchmark::State &state) {
  Document doc = build(state);
  WvWebView *view = nullptr;
  if (wvWebViewNew(0x0F, kPagesPerRow, 1, &view) != 0) state.SkipWithError("no view");
  const uint32_t rows = uint32_t(state.range(0));
  std::vector<uint32_t> words(rows * (2u + kPagesPerRow));
  uint32_t seed = 12345;
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    uint32_t top = 0;
    uint32_t used = 0;
    wvWebNodeFromPos(doc.tree, 1, view, 0, kRange, seed % kRange, &top);
    wvWebScreen(doc.tree, 1, view, top, rows, words.data(), uint32_t(words.size()), &used);
    benchmark::DoNotOptimize(used);
  }
  wvWebViewFree(view);
  ZoTreeDone(doc.tree);
}
BENCHMARK(screen_in_one_call)->Arg(18)->Arg(50)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
