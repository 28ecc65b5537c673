// The page grid of the Qt models at 10^4, 10^5 and 10^6 pages: a page
// added to and deleted from a 100-page section in the middle of the book
// (through the tree model, the grid following its signals), and that
// section folded and unfolded in the grid. Each costs by the rows it
// changes and the chunks of the grid's index, not by the pages.
//
// The book: a root of level 3, parts of 10 sections, sections of 100
// pages, four pages a grid row; built once per size, outside the timing.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "wvtreen_qt.hpp"

namespace {

struct Book {
  wvtreen::tree tree;
  std::unique_ptr<wvtreen::qt::TreeModel> model;
  std::unique_ptr<wvtreen::qt::RowModel> rows;
  uint32_t section = 0; // the middle section
  uint32_t page = 0;    // its 50th page
};

Book *book(uint32_t pages) {
  static std::map<uint32_t, std::unique_ptr<Book>> books;
  auto &slot = books[pages];
  if (slot) return slot.get();
  auto made = std::make_unique<Book>();
  std::error_code ec;
  made->tree = wvtreen::tree::create(3, ec);
  const uint32_t sections = pages / 100;
  uint32_t position = 1;
  for (uint32_t s = 0; s < sections && !ec; ++s) {
    if (s % 10 == 0) made->tree.append(position, 2, ec);
    uint32_t section = ec ? 0 : made->tree.append(position, 1, ec);
    for (uint32_t p = 0; p < 100 && !ec; ++p) {
      uint32_t page = made->tree.append(position, 0, ec);
      if (s == sections / 2 && p == 49) made->page = page;
    }
    if (s == sections / 2) made->section = section;
  }
  if (ec) return nullptr;
  made->model = std::make_unique<wvtreen::qt::TreeModel>(made->tree.get());
  made->rows = std::make_unique<wvtreen::qt::RowModel>(made->model.get());
  made->rows->setPagesPerRow(4);
  slot = std::move(made);
  return slot.get();
}

void BM_EditSection(benchmark::State &state) {
  Book *b = book(uint32_t(state.range(0)));
  if (!b) return state.SkipWithError("the book could not be built");
  for (auto _ : state) {
    std::error_code ec;
    uint32_t page = b->tree.new_node(0, ec);
    if (ec || b->model->addNode(b->page, page) != 0 || b->model->deleteNodes(page, 1) != 1)
      return state.SkipWithError("edit failed");
  }
  state.counters["rows"] = double(b->rows->rowCount());
}

void BM_FoldSection(benchmark::State &state) {
  Book *b = book(uint32_t(state.range(0)));
  if (!b) return state.SkipWithError("the book could not be built");
  for (auto _ : state) {
    b->rows->setExpanded(b->section, false);
    b->rows->setExpanded(b->section, true);
  }
  if (b->rows->rowOf(b->page) < 0) state.SkipWithError("the section stayed folded");
}

} // namespace

BENCHMARK(BM_EditSection)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_FoldSection)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK_MAIN();
