// The tree model beside QStandardItemModel, the model a Qt developer
// reaches for, holding the same book at 10^4, 10^5 and 10^6 pages:
//
//  - Build: ours is the library tree built in pre-order plus the TreeModel
//    over it; the peer's items are appended under their parents, each
//    part's subtree filled before the part joins the model (so the model
//    signals once per part, the cheapest way to fill it).
//  - Memory: the peak resident growth of building the book, measured in a
//    process of its own (this program run with --measure), per page.
//  - Walk: index, parent and rowCount over every row of the model.
//  - Edit: a row inserted into and removed from the middle section, with a
//    receiver connected to rowsInserted and rowsRemoved.
//
// The book: a root of level 3, parts of 10 sections, sections of 20 pages.
// The peer's items hold their titles ("Page 7"); ours are made on demand
// from the tree.
#include <QStandardItemModel>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "wvtreen.hpp"
#include "wvtreen_deep.h"
#include "wvtreen_qt.hpp"

namespace {

constexpr uint32_t kPagesPerSection = 20;
constexpr uint32_t kSectionsPerPart = 10;

struct Ours {
  wvtreen::tree tree;
  std::unique_ptr<wvtreen::qt::TreeModel> model;
  uint32_t middle = 0; // a page in the middle section, the edits' place
};

// A node of level placed after position in pre-order, which then names it:
// the C interface, as a client fills a tree of strict levels (a branch is
// followed by its first child).
uint32_t append(ZoTree *tree, uint32_t &position, uint32_t level) {
  uint32_t node = 0;
  int32_t made = level == 0 ? ZoTreeNodeNew(tree, 0, &node) : ZoDeepNodeNew(tree, level, &node);
  return made == 0 && ZoTreeInsert(tree, &position, node) == 0 ? node : 0;
}

std::unique_ptr<Ours> buildOurs(uint32_t pages) {
  auto ours = std::make_unique<Ours>();
  std::error_code ec;
  ours->tree = wvtreen::tree::create(3, ec);
  if (ec) return nullptr;
  ZoTree *tree = ours->tree.get();
  const uint32_t sections = pages / kPagesPerSection;
  uint32_t position = 1;
  for (uint32_t s = 0; s < sections; ++s) {
    if (s % kSectionsPerPart == 0 && !append(tree, position, 2)) return nullptr;
    if (!append(tree, position, 1)) return nullptr;
    for (uint32_t p = 0; p < kPagesPerSection; ++p) {
      uint32_t page = append(tree, position, 0);
      if (!page) return nullptr;
      if (s == sections / 2 && p == kPagesPerSection / 2) ours->middle = page;
    }
  }
  ours->model = std::make_unique<wvtreen::qt::TreeModel>(tree);
  return ours;
}

struct Peer {
  std::unique_ptr<QStandardItemModel> model;
  QStandardItem *middle = nullptr; // the middle section
};

Peer buildPeer(uint32_t pages) {
  Peer peer;
  peer.model = std::make_unique<QStandardItemModel>();
  QStandardItem *root = peer.model->invisibleRootItem();
  const uint32_t sections = pages / kPagesPerSection;
  for (uint32_t s = 0; s < sections;) {
    auto *part = new QStandardItem(QStringLiteral("Part %1").arg(s / kSectionsPerPart + 1));
    for (uint32_t k = 0; k < kSectionsPerPart && s < sections; ++k, ++s) {
      auto *section = new QStandardItem(QStringLiteral("Section %1").arg(s + 1));
      for (uint32_t p = 0; p < kPagesPerSection; ++p)
        section->appendRow(new QStandardItem(QStringLiteral("Page %1").arg(s * kPagesPerSection + p + 1)));
      if (s == sections / 2) peer.middle = section;
      part->appendRow(section);
    }
    root->appendRow(part);
  }
  return peer;
}

// Every row below parent, asked as a view asks: index, its parent, its rows.
size_t walk(const QAbstractItemModel &model, const QModelIndex &parent) {
  size_t rows = 0;
  const int count = model.rowCount(parent);
  for (int row = 0; row < count; ++row) {
    QModelIndex at = model.index(row, 0, parent);
    if (model.parent(at) != parent) return 0;
    rows += 1 + walk(model, at);
  }
  return rows;
}

// ---- Build ----

void BM_BuildOurs(benchmark::State &state) {
  for (auto _ : state) {
    std::unique_ptr<Ours> ours = buildOurs(uint32_t(state.range(0)));
    if (!ours) return state.SkipWithError("the tree could not be built");
    benchmark::DoNotOptimize(ours->model->rowCount());
    state.PauseTiming();
    ours.reset();
    state.ResumeTiming();
  }
}

// A saved book opened: the branch stream restored into a new tree, and the
// model over it (what opening a file costs; the peer has no such path).
void BM_OpenOurs(benchmark::State &state) {
  std::unique_ptr<Ours> saved = buildOurs(uint32_t(state.range(0)));
  ZoDeepBuffer stream{};
  if (!saved || ZoTreeSaveBranch(saved->tree.get(), 1, 0, &stream, ZoDeepStreamOps()) != 0)
    return state.SkipWithError("the book could not be saved");
  saved.reset();
  for (auto _ : state) {
    std::error_code ec;
    wvtreen::tree tree = wvtreen::tree::create(ec);
    if (ec || ZoDeepRestoreBytes(tree.get(), stream.bytes, stream.size) != 0)
      return state.SkipWithError("the book could not be restored");
    auto model = std::make_unique<wvtreen::qt::TreeModel>(tree.get());
    benchmark::DoNotOptimize(model->rowCount());
    state.PauseTiming();
    model.reset();
    tree = wvtreen::tree();
    state.ResumeTiming();
  }
  ZoDeepBufferFree(&stream);
}

void BM_BuildPeer(benchmark::State &state) {
  for (auto _ : state) {
    Peer peer = buildPeer(uint32_t(state.range(0)));
    benchmark::DoNotOptimize(peer.model->rowCount());
    state.PauseTiming();
    peer.model.reset();
    state.ResumeTiming();
  }
}

// ---- Memory, in a process of its own ----

// Resident kilobytes of this process: now (VmRSS) or at its peak (VmHWM).
long residentKiB(const char *field) {
  FILE *status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') kib = std::atol(line + length + 1);
  std::fclose(status);
  return kib;
}

// --measure ours|peer PAGES: prints the peak resident growth of the build
// (KiB) and the top rows. The book is left for the process's end to free.
int measure(const char *which, uint32_t pages) {
  const long before = residentKiB("VmRSS");
  std::unique_ptr<Ours> ours;
  Peer peer;
  int rows = 0;
  if (std::strcmp(which, "ours") == 0) {
    ours = buildOurs(pages);
    rows = ours ? ours->model->rowCount() : 0;
  } else {
    peer = buildPeer(pages);
    rows = peer.model->rowCount();
  }
  std::printf("%ld %d\n", residentKiB("VmHWM") - before, rows);
  std::fflush(stdout);
  std::_Exit(rows > 0 ? 0 : 1);
}

std::string selfPath() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, size_t(length)) : std::string();
}

void memoryOf(benchmark::State &state, const char *which) {
  const std::string command = selfPath() + " --measure " + which + " " + std::to_string(state.range(0));
  double kib = 0;
  for (auto _ : state) {
    FILE *child = popen(command.c_str(), "r");
    long grown = -1;
    int rows = 0;
    if (!child || std::fscanf(child, "%ld %d", &grown, &rows) != 2) grown = -1;
    if (child && pclose(child) != 0) grown = -1;
    if (grown < 0 || rows == 0) return state.SkipWithError("the measuring process failed");
    kib = double(grown);
  }
  state.counters["bytes_per_page"] = kib * 1024.0 / double(state.range(0));
  state.counters["peak_growth_MiB"] = kib / 1024.0;
}

void BM_MemoryOurs(benchmark::State &state) { memoryOf(state, "ours"); }
void BM_MemoryPeer(benchmark::State &state) { memoryOf(state, "peer"); }

// ---- Walk ----

void walkModel(benchmark::State &state, const QAbstractItemModel &model) {
  size_t rows = 0;
  for (auto _ : state) {
    rows = walk(model, QModelIndex());
    if (rows == 0) return state.SkipWithError("a parent did not match its index");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows));
}

void BM_WalkOurs(benchmark::State &state) {
  std::unique_ptr<Ours> ours = buildOurs(uint32_t(state.range(0)));
  if (!ours) return state.SkipWithError("the tree could not be built");
  walkModel(state, *ours->model);
}

void BM_WalkPeer(benchmark::State &state) {
  Peer peer = buildPeer(uint32_t(state.range(0)));
  walkModel(state, *peer.model);
}

// ---- Inserting and removing a row ----

// Counts the rows announced, so that the signals reach a receiver.
struct Announced {
  explicit Announced(QAbstractItemModel *model) {
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex &, int first, int last) { rows += last - first + 1; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex &, int first, int last) { rows += last - first + 1; });
  }
  int64_t rows = 0;
};

void BM_EditOurs(benchmark::State &state) {
  std::unique_ptr<Ours> ours = buildOurs(uint32_t(state.range(0)));
  if (!ours) return state.SkipWithError("the tree could not be built");
  Announced announced(ours->model.get());
  for (auto _ : state) {
    std::error_code ec;
    uint32_t page = ours->tree.new_node(0, ec);
    if (ec || ours->model->addNode(ours->middle, page) != 0 || ours->model->deleteNodes(page, 1) != 1)
      return state.SkipWithError("the edit failed");
  }
  if (announced.rows != 2 * int64_t(state.iterations())) state.SkipWithError("rows went unannounced");
}

void BM_EditPeer(benchmark::State &state) {
  Peer peer = buildPeer(uint32_t(state.range(0)));
  Announced announced(peer.model.get());
  for (auto _ : state) {
    peer.middle->insertRow(int(kPagesPerSection / 2 + 1), new QStandardItem(QStringLiteral("Page")));
    peer.middle->removeRow(int(kPagesPerSection / 2 + 1));
  }
  if (announced.rows != 2 * int64_t(state.iterations())) state.SkipWithError("rows went unannounced");
}

void sizes(benchmark::internal::Benchmark *b) { b->Arg(10000)->Arg(100000)->Arg(1000000); }

} // namespace

BENCHMARK(BM_BuildOurs)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOurs)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPeer)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryOurs)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryPeer)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WalkOurs)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkPeer)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditOurs)->Apply(sizes);
BENCHMARK(BM_EditPeer)->Apply(sizes);

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--measure") == 0)
    return measure(argv[2], uint32_t(std::atol(argv[3])));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
