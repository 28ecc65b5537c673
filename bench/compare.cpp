// The library against the structures a client would otherwise pick, in one
// program so that every figure can be read as a ratio from the same run:
//
//  - ours_deep: a root of level 3 with about cbrt(N) branches of level 2,
//    each with about cbrt(N) sections of level 1 (the skeleton, restored
//    from a branch stream written here), and N pages added with ZoTreeInsert;
//  - ours_flat: a fresh tree, its level-1 root holding every page;
//  - ours_renumber: the flat tree on the renumbering path everywhere
//    (page_blocks_set_from(tree, kPageBlocksNever)), beside ours at the
//    default page blocks threshold in the long-list groups (held_*,
//    threshold/*, long_move/*);
//  - pbds: the order-statistic red-black tree that ships with g++;
//  - vector: child lists (std::vector<uint32_t>) indexed by node id, built in
//    pre-order, the same shape as ours_deep: the floor for walks and memory;
//  - pointer: a tree of nodes with a parent pointer and a std::vector of
//    children, answering positions by counting walks (and, for the node at a
//    position, a flat array index, the floor).
//
// Every benchmark reports items_per_second; an item is one operation, one
// node visited by a walk, or one page saved or restored, so the time per
// item is comparable across structures. bench/compare_table.py runs it and turns a JSON
// run into the table of docs/performance.md.
//
// `bench_compare --memory` builds each structure at each size in a process of
// its own and prints heap bytes and the growth of peak resident memory
// (VmHWM) per page.
#include <benchmark/benchmark.h>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "store/list_form.h"
#include "store/node_access.h"
#include "wvtreen.h"
#include "wvtreen.hpp"
#include "wvtreen_deep.h"
#include "wvtreen_stream.h"

extern char **environ;

namespace {

using Ost = __gnu_pbds::tree<uint64_t, __gnu_pbds::null_type, std::less<uint64_t>, __gnu_pbds::rb_tree_tag,
                             __gnu_pbds::tree_order_statistics_node_update>;

// pb_ds keys are spaced 2^32 apart, so that a key between two existing ones
// can always be found: random inserts and moves fall at random positions
// without ever running out of room.
constexpr uint64_t kKeySpacing = uint64_t(1) << 32;

void fill_pbds(uint32_t pages, Ost *out) {
  for (uint32_t i = 0; i < pages; ++i) out->insert(uint64_t(i) * kKeySpacing);
}

// ---- Random draws, made before timing ----

constexpr size_t kDraws = size_t(1) << 16;

std::vector<uint32_t> draws(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> out(kDraws);
  for (uint32_t &v : out) v = rng();
  return out;
}

// ---- The deep shape ----

struct Shape {
  uint32_t fan;      // children of the root, and of each level-2 branch
  uint32_t sections; // fan * fan level-1 branches
};

Shape deep_shape(uint32_t pages) {
  uint32_t fan = uint32_t(std::lround(std::cbrt(double(pages))));
  if (fan < 2) fan = 2;
  return {fan, fan * fan};
}

// Pages of section s when pages are spread evenly over the sections.
uint32_t section_pages(uint32_t pages, uint32_t sections, uint32_t s) {
  return uint32_t(uint64_t(pages) * (s + 1) / sections - uint64_t(pages) * s / sections);
}

// ---- Our trees ----

// Appends one branch record of the stream: flags 0, level group l holding
// (leadIns[l], counts[l], validUpTo 0), then slot and the children. The
// bytes not written stay as resize leaves them, 0.
void put_branch(std::vector<uint8_t> &out, uint32_t parent, uint8_t level, uint32_t index,
                const std::vector<uint32_t> &children, const uint32_t *counts, const uint32_t *leadIns,
                uint32_t slot) {
  const uint32_t entries = uint32_t(children.size());
  const size_t at = out.size();
  out.resize(at + ZOTREE_STREAM_BRANCH_SIZE(level, entries));
  uint8_t *r = out.data() + at;
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_PARENT, parent);
  r[ZOTREE_STREAM_OFFSET_LEVEL] = level;
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_INDEX, index);
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_CHILD_COUNT, entries);
  for (uint32_t l = 0; l < level; ++l) {
    uint8_t *group = r + ZOTREE_STREAM_OFFSET_GROUP(l);
    zotree_stream_put_u32(group + ZOTREE_STREAM_GROUP_LEAD_IN, leadIns[l]);
    zotree_stream_put_u32(group + ZOTREE_STREAM_GROUP_LEVEL_COUNT, counts[l]);
  }
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_BRANCH_SLOT_HINT(level), slot);
  uint8_t *list = r + ZOTREE_STREAM_OFFSET_CHILDREN(level);
  for (uint32_t k = 0; k < entries; ++k)
    zotree_stream_put_u32(list + ZOTREE_STREAM_CHILD_ENTRY_SIZE * k, children[k]);
}

// Appends a page record: parent, level 0, flags 0, index, slot.
void put_page(std::vector<uint8_t> &out, uint32_t parent, uint32_t index, uint32_t slot) {
  const size_t at = out.size();
  out.resize(at + ZOTREE_STREAM_PAGE_SIZE);
  uint8_t *r = out.data() + at;
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_PARENT, parent);
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_INDEX, index);
  zotree_stream_put_u32(r + ZOTREE_STREAM_OFFSET_PAGE_SLOT_HINT, slot);
}

// Appends the end mark.
void put_end_mark(std::vector<uint8_t> &out) {
  out.resize(out.size() + ZOTREE_STREAM_END_MARK_SIZE);
  zotree_stream_put_u32(out.data() + out.size() - ZOTREE_STREAM_END_MARK_SIZE, ZOTREE_STREAM_END_MARK);
}

// The skeleton stream of the deep shape: the root (index 1, level 3), its
// level-2 branches and their level-1 sections, no pages. The sections'
// indices go to *sections in tree order.
std::vector<uint8_t> skeleton_stream(Shape shape, std::vector<uint32_t> *sections) {
  const uint32_t fan = shape.fan;
  auto branch_index = [&](uint32_t b) { return 2 + b * (fan + 1); };
  std::vector<uint8_t> out;
  std::vector<uint32_t> kids;
  for (uint32_t b = 0; b < fan; ++b) kids.push_back(branch_index(b));
  const uint32_t rootCounts[3] = {0, fan * fan, fan};
  const uint32_t zero[3] = {0, 0, 0};
  put_branch(out, 0, 3, 1, kids, rootCounts, zero, 0);
  sections->clear();
  for (uint32_t b = 0; b < fan; ++b) {
    kids.clear();
    for (uint32_t c = 0; c < fan; ++c) kids.push_back(branch_index(b) + 1 + c);
    const uint32_t counts[2] = {0, fan};
    const uint32_t leadIns[2] = {0, b * fan};
    put_branch(out, 1, 2, branch_index(b), kids, counts, leadIns, b);
    for (uint32_t c = 0; c < fan; ++c) {
      const uint32_t sectionLeadIn[1] = {0};
      put_branch(out, branch_index(b), 1, kids[c], {}, zero, sectionLeadIn, c);
      sections->push_back(kids[c]);
    }
  }
  put_end_mark(out);
  return out;
}

// The whole deep shape of pages pages as one stream, the pages numbered
// after the skeleton's indices: what a save of the built tree holds, made
// without building it (for the memory of a tree restored whole).
std::vector<uint8_t> deep_stream(uint32_t pages) {
  const Shape shape = deep_shape(pages);
  const uint32_t fan = shape.fan;
  auto branch_index = [&](uint32_t b) { return 2 + b * (fan + 1); };
  uint32_t nextPage = branch_index(fan);
  std::vector<uint8_t> out;
  // Room for it all at once: a page is its record and its list entry. The
  // room not written is never touched, so it adds no resident memory.
  out.reserve(size_t(pages) * (ZOTREE_STREAM_PAGE_SIZE + 4) + size_t(shape.sections + fan + 1) * 256);
  std::vector<uint32_t> kids;
  for (uint32_t b = 0; b < fan; ++b) kids.push_back(branch_index(b));
  const uint32_t rootCounts[3] = {pages, fan * fan, fan};
  const uint32_t zero[3] = {0, 0, 0};
  put_branch(out, 0, 3, 1, kids, rootCounts, zero, 0);
  uint32_t before = 0; // pages before the current level-2 branch
  for (uint32_t b = 0; b < fan; ++b) {
    kids.clear();
    uint32_t under = 0;
    for (uint32_t c = 0; c < fan; ++c) {
      kids.push_back(branch_index(b) + 1 + c);
      under += section_pages(pages, shape.sections, b * fan + c);
    }
    const uint32_t counts[2] = {under, fan};
    const uint32_t leadIns[2] = {before, b * fan};
    put_branch(out, 1, 2, branch_index(b), kids, counts, leadIns, b);
    uint32_t inBranch = 0;
    for (uint32_t c = 0; c < fan; ++c) {
      const uint32_t n = section_pages(pages, shape.sections, b * fan + c);
      std::vector<uint32_t> list(n);
      for (uint32_t i = 0; i < n; ++i) list[i] = nextPage + i;
      const uint32_t sectionCounts[1] = {n};
      const uint32_t sectionLeadIn[1] = {inBranch};
      put_branch(out, branch_index(b), 1, kids[c], list, sectionCounts, sectionLeadIn, c);
      for (uint32_t i = 0; i < n; ++i) put_page(out, kids[c], nextPage + i, i);
      nextPage += n;
      inBranch += n;
    }
    before += under;
  }
  put_end_mark(out);
  return out;
}

struct Ours {
  ZoTree *tree = nullptr;
  std::vector<uint32_t> pages; // in tree order as built
  uint32_t maxIndex = 0;
  ~Ours() {
    if (tree) ZoTreeDone(tree);
  }
};

// Restores the skeleton into a fresh tree and appends the pages in order, a
// section at a time, through ZoTreeInsert with a running position. Page
// indices go to out->pages when keep is set. blocksFrom is the tree's page
// blocks threshold (page_blocks_set_from; 0 the default), set before any page
// is added. False on any failure.
bool build_ours_deep(uint32_t pages, const std::vector<uint8_t> &skeleton,
                     const std::vector<uint32_t> &sections, Ours *out, bool keep, uint32_t blocksFrom = 0) {
  if (ZoTreeNew(&out->tree) != 0) return false;
  page_blocks_set_from(out->tree, blocksFrom);
  if (ZoDeepRestoreBytes(out->tree, skeleton.data(), uint32_t(skeleton.size())) != 0) return false;
  if (keep) out->pages.reserve(pages);
  const uint32_t count = uint32_t(sections.size());
  uint32_t page = 0;
  for (uint32_t s = 0; s < count; ++s) {
    uint32_t position = sections[s];
    for (uint32_t i = section_pages(pages, count, s); i > 0; --i) {
      if (ZoTreeNodeNew(out->tree, 0, &page) != 0) return false;
      if (ZoTreeInsert(out->tree, &position, page) != 0) return false;
      if (keep) out->pages.push_back(page);
    }
  }
  out->maxIndex = page;
  return true;
}

// A fresh tree whose level-1 root takes every page.
bool build_ours_flat(uint32_t pages, Ours *out, bool keep, uint32_t blocksFrom = 0) {
  if (ZoTreeNew(&out->tree) != 0) return false;
  page_blocks_set_from(out->tree, blocksFrom);
  if (keep) out->pages.reserve(pages);
  uint32_t position = 1;
  uint32_t page = 0;
  for (uint32_t i = 0; i < pages; ++i) {
    if (ZoTreeNodeNew(out->tree, 0, &page) != 0) return false;
    if (ZoTreeInsert(out->tree, &position, page) != 0) return false;
    if (keep) out->pages.push_back(page);
  }
  out->maxIndex = page;
  return true;
}

// The deep shape (skeleton restored, then the pages), or with flat set the
// flat one.
bool make_ours(uint32_t pages, bool flat, Ours *out, bool keep) {
  if (flat) return build_ours_flat(pages, out, keep);
  std::vector<uint32_t> sections;
  std::vector<uint8_t> skeleton = skeleton_stream(deep_shape(pages), &sections);
  return build_ours_deep(pages, skeleton, sections, out, keep);
}

// ---- The vector tree ----

struct VNode {
  VNode *parent;
  std::vector<VNode *> kids;
  uint8_t level;
};

void vt_free(VNode *node) {
  for (VNode *kid : node->kids) vt_free(kid);
  delete node;
}

struct VTree {
  VNode *root = nullptr;
  std::vector<VNode *> sections; // level-1 branches in tree order
  std::vector<VNode *> pages;    // the pages in order: the array-index floor
  ~VTree() {
    if (root) vt_free(root);
  }
};

// The deep shape, or with flat set a single level-1 root; then the pages.
void build_vector(uint32_t pages, bool flat, VTree *out, bool keep) {
  out->root = new VNode{nullptr, {}, uint8_t(flat ? 1 : 3)};
  if (flat) {
    out->sections.push_back(out->root);
  } else {
    Shape shape = deep_shape(pages);
    for (uint32_t b = 0; b < shape.fan; ++b) {
      VNode *branch = new VNode{out->root, {}, 2};
      out->root->kids.push_back(branch);
      for (uint32_t c = 0; c < shape.fan; ++c) {
        VNode *section = new VNode{branch, {}, 1};
        branch->kids.push_back(section);
        out->sections.push_back(section);
      }
    }
  }
  if (keep) out->pages.reserve(pages);
  const uint32_t count = uint32_t(out->sections.size());
  for (uint32_t s = 0; s < count; ++s) {
    VNode *section = out->sections[s];
    for (uint32_t i = section_pages(pages, count, s); i > 0; --i) {
      VNode *page = new VNode{section, {}, 0};
      section->kids.push_back(page);
      if (keep) out->pages.push_back(page);
    }
  }
}

uint32_t vt_pages_under(const VNode *node) {
  if (node->level == 0) return 1;
  if (node->level == 1) return uint32_t(node->kids.size());
  uint32_t sum = 0;
  for (const VNode *kid : node->kids) sum += vt_pages_under(kid);
  return sum;
}

// Position of a page among all pages: climb, adding the pages under every
// earlier peer on the way.
uint32_t vt_position(const VNode *node) {
  uint32_t position = 0;
  for (const VNode *parent = node->parent; parent; node = parent, parent = parent->parent) {
    for (const VNode *kid : parent->kids) {
      if (kid == node) break;
      position += vt_pages_under(kid);
    }
  }
  return position;
}

// The section holding page k and k's slot in it, by a counting descent.
VNode *vt_locate(VNode *root, uint32_t k, uint32_t *slot) {
  VNode *node = root;
  while (node->level > 1) {
    VNode *next = node->kids.back();
    for (VNode *kid : node->kids) {
      uint32_t under = vt_pages_under(kid);
      if (k < under) {
        next = kid;
        break;
      }
      k -= under;
    }
    node = next;
  }
  *slot = k;
  return node;
}

// ---- The vector tree: child lists indexed by node id ----
//
// The floor for walks and memory: node ids given in pre-order, each node's
// children in a std::vector<uint32_t> at its id, the deep shape. A walk is a
// recursive pre-order visit of every node that counts the items the step it
// stands beside would give: every node (ZoTreeNext), every page
// (ZoTreeNextPage), every branch and every 4th page of a section
// (ZoTreeNextRow, 4 pages a row).

struct IdTree {
  std::vector<std::vector<uint32_t>> kids; // at each id; id 0 is the root
};

void build_id_tree(uint32_t pages, IdTree *out) {
  Shape shape = deep_shape(pages);
  const uint32_t sections = shape.sections;
  out->kids.clear();
  out->kids.emplace_back(); // the root
  uint32_t s = 0;
  for (uint32_t b = 0; b < shape.fan; ++b) {
    uint32_t branch = uint32_t(out->kids.size());
    out->kids[0].push_back(branch);
    out->kids.emplace_back();
    for (uint32_t c = 0; c < shape.fan; ++c, ++s) {
      uint32_t section = uint32_t(out->kids.size());
      out->kids[branch].push_back(section);
      out->kids.emplace_back();
      for (uint32_t i = section_pages(pages, sections, s); i > 0; --i) {
        uint32_t page = uint32_t(out->kids.size());
        out->kids[section].push_back(page);
        out->kids.emplace_back();
      }
    }
  }
}

void id_walk_nodes(const IdTree &t, uint32_t id, uint64_t *items) {
  ++*items;
  for (uint32_t kid : t.kids[id]) id_walk_nodes(t, kid, items);
}

// Pages stand at depth 3.
void id_walk_pages(const IdTree &t, uint32_t id, uint32_t depth, uint64_t *items) {
  if (depth == 3) ++*items;
  for (uint32_t kid : t.kids[id]) id_walk_pages(t, kid, depth + 1, items);
}

void id_walk_rows(const IdTree &t, uint32_t id, uint32_t depth, uint32_t slot, uint64_t *items) {
  if (depth < 3 || slot % 4 == 0) ++*items;
  const std::vector<uint32_t> &kids = t.kids[id];
  for (uint32_t k = 0; k < uint32_t(kids.size()); ++k) id_walk_rows(t, kids[k], depth + 1, k, items);
}

// ---- Fixtures shared by the benchmarks that leave a structure unchanged ----

struct Fixtures {
  std::map<uint32_t, std::unique_ptr<Ours>> deep, flat;
  std::map<uint32_t, std::unique_ptr<Ost>> pbds;
  std::map<uint32_t, std::unique_ptr<VTree>> vec;
  std::map<uint32_t, std::unique_ptr<IdTree>> ids;
};

Fixtures &fixtures() {
  static Fixtures all;
  return all;
}

Ours *ours_fixture(uint32_t pages, bool flat) {
  auto &slot = (flat ? fixtures().flat : fixtures().deep)[pages];
  if (!slot) {
    slot = std::make_unique<Ours>();
    if (!make_ours(pages, flat, slot.get(), true)) slot.reset();
  }
  return slot.get();
}

Ost *pbds_fixture(uint32_t pages) {
  auto &slot = fixtures().pbds[pages];
  if (!slot) {
    slot = std::make_unique<Ost>();
    fill_pbds(pages, slot.get());
  }
  return slot.get();
}

VTree *vector_fixture(uint32_t pages) {
  auto &slot = fixtures().vec[pages];
  if (!slot) {
    slot = std::make_unique<VTree>();
    build_vector(pages, false, slot.get(), true);
  }
  return slot.get();
}

IdTree *id_tree_fixture(uint32_t pages) {
  auto &slot = fixtures().ids[pages];
  if (!slot) {
    slot = std::make_unique<IdTree>();
    build_id_tree(pages, slot.get());
  }
  return slot.get();
}

bool have(benchmark::State &state, const void *fixture) {
  if (fixture) return true;
  state.SkipWithError("building the structure failed");
  return false;
}

void per_item(benchmark::State &state, int64_t itemsPerIteration) {
  state.SetItemsProcessed(int64_t(state.iterations()) * itemsPerIteration);
}

// ---- The timed loops ----

// Calls f with args; false only when f returns false (an f that cannot fail
// returns nothing).
template <typename F, typename... Args> bool succeeds(F &f, Args... args) {
  if constexpr (std::is_void_v<std::invoke_result_t<F &, Args...>>) {
    f(args...);
    return true;
  } else {
    return f(args...);
  }
}

// Each iteration builds a fresh T of range(0) pages with build(pages, tree)
// and destroys it untimed; a failed build stops the run. One item a page.
template <typename T, typename Build> void run_builds(benchmark::State &state, Build build) {
  const uint32_t n = uint32_t(state.range(0));
  for (auto _ : state) {
    auto tree = std::make_unique<T>();
    if (!succeeds(build, n, tree.get())) {
      state.SkipWithError("build failed");
      break;
    }
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  per_item(state, n);
}

// Each iteration calls body with the next of the draws of seed, or the next
// two when body takes two, wrapping after kDraws; the first call that returns
// false stops the run with failure. One item an iteration.
template <typename Body>
void run_draws(benchmark::State &state, uint32_t seed, const char *failure, Body body) {
  constexpr bool kPair = std::is_invocable_v<Body &, uint32_t, uint32_t>;
  const std::vector<uint32_t> r = draws(seed);
  size_t i = 0;
  for (auto _ : state) {
    bool ok = false;
    if constexpr (kPair) {
      ok = succeeds(body, r[i], r[i + 1]);
    } else {
      ok = succeeds(body, r[i]);
    }
    if (!ok) {
      state.SkipWithError(failure);
      break;
    }
    i = (i + (kPair ? 2 : 1)) & (kDraws - 1);
  }
  per_item(state, 1);
}

// ---- Build by appending in order ----

void build_ours(benchmark::State &state, bool flat) {
  const uint32_t n = uint32_t(state.range(0));
  std::vector<uint32_t> sections;
  std::vector<uint8_t> skeleton;
  if (!flat) skeleton = skeleton_stream(deep_shape(n), &sections);
  run_builds<Ours>(state, [&](uint32_t pages, Ours *tree) {
    return flat ? build_ours_flat(pages, tree, false)
                : build_ours_deep(pages, skeleton, sections, tree, false);
  });
}

void build_pbds(benchmark::State &state) { run_builds<Ost>(state, fill_pbds); }

void build_vec(benchmark::State &state) {
  run_builds<VTree>(state, [](uint32_t pages, VTree *tree) { build_vector(pages, false, tree, false); });
}

// ---- Node at position ----

void find_ours(benchmark::State &state, bool flat) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, flat);
  if (!have(state, t)) return;
  run_draws(state, 1, "find failed", [&](uint32_t d) {
    uint32_t node = 0;
    if (ZoTreeFindNode(t->tree, 1, d % n, 0, &node) != 0) return false;
    benchmark::DoNotOptimize(node);
    return true;
  });
}

void find_pbds(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ost *t = pbds_fixture(n);
  run_draws(state, 1, "find failed", [&](uint32_t d) { benchmark::DoNotOptimize(*t->find_by_order(d % n)); });
}

void find_floor(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  VTree *t = vector_fixture(n);
  run_draws(state, 1, "find failed", [&](uint32_t d) { benchmark::DoNotOptimize(t->pages[d % n]); });
}

// ---- Position of node ----

void count_ours(benchmark::State &state, bool flat) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, flat);
  if (!have(state, t)) return;
  run_draws(state, 2, "count failed", [&](uint32_t d) {
    uint32_t position = 0;
    if (ZoTreeNodeCount(t->tree, t->pages[d % n], 255, &position) != 0) return false;
    benchmark::DoNotOptimize(position);
    return true;
  });
}

void count_pbds(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ost *t = pbds_fixture(n);
  run_draws(state, 2, "count failed",
            [&](uint32_t d) { benchmark::DoNotOptimize(t->order_of_key(uint64_t(d % n) * kKeySpacing)); });
}

void count_vec(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  VTree *t = vector_fixture(n);
  run_draws(state, 2, "count failed",
            [&](uint32_t d) { benchmark::DoNotOptimize(vt_position(t->pages[d % n])); });
}

// ---- Pin and release of random pages (the cost under every operation) ----

void pin_ours(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, false);
  if (!have(state, t)) return;
  run_draws(state, 3, "pin failed", [&](uint32_t d) {
    uint32_t page = t->pages[d % n];
    uint8_t *record = nullptr;
    if (node_pin(t->tree, page, &record) != 0) return false;
    benchmark::DoNotOptimize(record);
    node_release(t->tree, page);
    return true;
  });
}

// ---- Full walks, timed per step ----

// The step is a template argument, so each walk calls its export directly,
// as a client would, with no call through a std::function between.
template <typename Step> void walk_ours(benchmark::State &state, bool flat, const Step &step) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, flat);
  if (!have(state, t)) return;
  uint64_t steps = 0;
  for (auto _ : state) {
    uint32_t cur = 1;
    uint64_t taken = 0;
    int32_t status = 0;
    while ((status = step(t->tree, cur, &cur)) == 0) ++taken;
    if (status != ZOTREE_E_PATH) {
      state.SkipWithError("walk failed");
      break;
    }
    steps = taken;
  }
  state.counters["steps"] = double(steps);
  per_item(state, int64_t(steps));
}

void walk_next(benchmark::State &state, bool flat) {
  walk_ours(state, flat,
            [](ZoTree *tree, uint32_t node, uint32_t *out) { return ZoTreeNext(tree, node, out); });
}

void walk_next_page(benchmark::State &state) {
  walk_ours(state, false,
            [](ZoTree *tree, uint32_t node, uint32_t *out) { return ZoTreeNextPage(tree, node, out); });
}

// The view of the row walks: rows of 4 pages, every level shown and every
// branch expanded.
ZoTreeView rows_view(const Ours &t, std::vector<uint8_t> *flags) {
  flags->assign(size_t(t.maxIndex) + 1, ZOTREE_VIEW_EXPANDED);
  ZoTreeView view = {};
  view.nodeFlags = flags->data();
  view.nodeFlagCount = uint32_t(flags->size());
  std::memset(view.levelShown, 1, sizeof view.levelShown);
  view.pagesPerRow = 4;
  return view;
}

// Rows of 4 pages, every level shown and every branch expanded.
void walk_next_row(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, false);
  if (!have(state, t)) return;
  std::vector<uint8_t> flags;
  ZoTreeView view = rows_view(*t, &flags);
  walk_ours(state, false, [&view](ZoTree *tree, uint32_t node, uint32_t *out) {
    return ZoTreeNextRow(tree, &view, node, out);
  });
}

// Batch walks (wvtreenWalk) from the root, kBatch nodes a call, each node
// read as a client reads it (summed).
constexpr uint32_t kBatch = 256;

void walk_batch(benchmark::State &state, uint32_t walk, bool flat = false) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, flat);
  if (!have(state, t)) return;
  std::vector<uint8_t> flags;
  ZoTreeView view = rows_view(*t, &flags);
  std::vector<uint32_t> nodes(kBatch);
  uint64_t steps = 0;
  for (auto _ : state) {
    wvtreenWalkCursor cursor = {walk, 1, 1, 0, 0, 0};
    uint64_t taken = 0, sum = 0;
    uint32_t filled = 0;
    int32_t status = 0;
    do {
      status = wvtreenWalk(t->tree, &cursor, &view, nodes.data(), kBatch, &filled);
      for (uint32_t i = 0; i < filled; ++i) sum += nodes[i];
      taken += filled;
    } while (status == 0 && filled == kBatch);
    if (status != ZOTREE_E_PATH) {
      state.SkipWithError("walk failed");
      break;
    }
    benchmark::DoNotOptimize(sum);
    steps = taken;
  }
  state.counters["steps"] = double(steps);
  per_item(state, int64_t(steps));
}

// Range-for over the C++ layer's pages(), preorder() and rows() of the
// fixture (borrowed for the run), each node summed.
void walk_range(benchmark::State &state, int kind) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, false);
  if (!have(state, t)) return;
  wvtreen::tree tree(t->tree);
  wvtreen::view view;
  view.pages_per_row(4);
  uint64_t steps = 0;
  for (auto _ : state) {
    uint64_t taken = 0, sum = 0;
    std::error_code ec;
    auto visit = [&](auto &&range) {
      for (uint32_t node : range) {
        sum += node;
        ++taken;
      }
    };
    if (kind == 0) visit(tree.preorder(1, ec));
    if (kind == 1) visit(tree.pages(1, ec));
    if (kind == 2) visit(tree.rows(view, 1, ec));
    if (ec) {
      state.SkipWithError("walk failed");
      break;
    }
    benchmark::DoNotOptimize(sum);
    steps = taken;
  }
  tree.release();
  state.counters["steps"] = double(steps);
  per_item(state, int64_t(steps));
}

// kind: 0 every node, 1 every page, 2 branches and every 4th page.
void walk_ids(benchmark::State &state, int kind) {
  const uint32_t n = uint32_t(state.range(0));
  IdTree *t = id_tree_fixture(n);
  uint64_t items = 0;
  for (auto _ : state) {
    items = 0;
    if (kind == 0) id_walk_nodes(*t, 0, &items);
    if (kind == 1) id_walk_pages(*t, 0, 0, &items);
    if (kind == 2) id_walk_rows(*t, 0, 0, 0, &items);
    benchmark::DoNotOptimize(items);
  }
  state.counters["steps"] = double(items);
  per_item(state, int64_t(items));
}

// ---- Random inserts at random positions ----
// Each starts from a fresh structure and makes a fixed number of inserts.

uint32_t edit_count(uint32_t pages) { return std::min<uint32_t>(pages, 10000); }

// A new page after the page at position k of the root's pages.
bool insert_after_position(ZoTree *tree, uint32_t k) {
  uint32_t ref = 0, page = 0;
  return ZoTreeFindNode(tree, 1, k, 0, &ref) == 0 && ZoTreeNodeNew(tree, 0, &page) == 0 &&
         ZoTreeNodeAdd(tree, ref, page, nullptr) == 0;
}

void insert_ours(benchmark::State &state, bool flat) {
  const uint32_t n = uint32_t(state.range(0));
  Ours t;
  if (!have(state, make_ours(n, flat, &t, false) ? &t : nullptr)) return;
  uint32_t count = n;
  run_draws(state, 4, "insert failed",
            [&](uint32_t d) { return insert_after_position(t.tree, d % count++); });
}

void insert_pbds(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ost t;
  fill_pbds(n, &t);
  run_draws(state, 4, "insert failed",
            [&](uint32_t d) { benchmark::DoNotOptimize(t.insert(uint64_t(d % n) * kKeySpacing + (d | 1))); });
}

void insert_vec(benchmark::State &state, bool flat) {
  const uint32_t n = uint32_t(state.range(0));
  VTree t;
  build_vector(n, flat, &t, false);
  uint32_t count = n;
  run_draws(state, 4, "insert failed", [&](uint32_t d) {
    uint32_t slot = 0;
    VNode *section = vt_locate(t.root, d % count, &slot);
    section->kids.insert(section->kids.begin() + slot + 1, new VNode{section, {}, 0});
    ++count;
  });
}

// ---- Random run moves: up to 4 peers moved after a random page ----

constexpr uint32_t kRun = 4;

void move_ours(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ours t;
  if (!have(state, make_ours(n, false, &t, false) ? &t : nullptr)) return;
  run_draws(state, 5, "move failed", [&](uint32_t a, uint32_t b) {
    uint32_t from = a % (n - kRun);
    uint32_t to = b % (n - kRun);
    if (to >= from) to += kRun; // never inside the run
    uint32_t src = 0, dest = 0;
    return ZoTreeFindNode(t.tree, 1, from, 0, &src) == 0 && ZoTreeFindNode(t.tree, 1, to, 0, &dest) == 0 &&
           ZoTreeNodeMoveEx(t.tree, dest, src, kRun) >= 0;
  });
}

void move_pbds(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ost t;
  fill_pbds(n, &t);
  // A key-ordered tree moves elements by taking them out and keying them
  // in again after the destination.
  run_draws(state, 5, "move failed", [&](uint32_t a, uint32_t b) {
    uint32_t size = uint32_t(t.size());
    uint32_t from = a % (size - kRun);
    for (uint32_t k = 0; k < kRun; ++k) t.erase(t.find_by_order(from));
    uint64_t dest = *t.find_by_order(b % (size - kRun));
    auto next = t.upper_bound(dest);
    uint64_t limit = next == t.end() ? dest + 4 * kKeySpacing : *next;
    for (uint32_t k = 0; k < kRun; ++k) t.insert(dest + (limit - dest) / (kRun + 1) * (k + 1));
  });
}

void move_vec(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  VTree t;
  build_vector(n, false, &t, false);
  std::vector<VNode *> run;
  run_draws(state, 5, "move failed", [&](uint32_t a, uint32_t b) {
    uint32_t slot = 0;
    VNode *from = vt_locate(t.root, a % (n - kRun), &slot);
    uint32_t taken = std::min<uint32_t>(kRun, uint32_t(from->kids.size()) - slot);
    run.assign(from->kids.begin() + slot, from->kids.begin() + slot + taken);
    from->kids.erase(from->kids.begin() + slot, from->kids.begin() + slot + taken);
    uint32_t destSlot = 0;
    VNode *to = vt_locate(t.root, b % (n - taken), &destSlot);
    for (VNode *page : run) page->parent = to;
    to->kids.insert(to->kids.begin() + destSlot + 1, run.begin(), run.end());
  });
}

// ---- Random run deletes: up to 4 peers from a random page ----

uint32_t delete_count(uint32_t pages) { return std::min<uint32_t>(pages / 8, 10000); }

void delete_ours(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ours t;
  if (!have(state, make_ours(n, false, &t, false) ? &t : nullptr)) return;
  uint32_t count = n;
  run_draws(state, 6, "delete failed", [&](uint32_t d) {
    uint32_t node = 0;
    int32_t deleted = ZoTreeFindNode(t.tree, 1, d % count, 0, &node);
    if (deleted == 0) deleted = ZoTreeNodeDelete(t.tree, node, kRun);
    if (deleted <= 0) return false;
    count -= uint32_t(deleted);
    return true;
  });
}

void delete_pbds(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  Ost t;
  fill_pbds(n, &t);
  run_draws(state, 6, "delete failed", [&](uint32_t d) {
    uint32_t from = d % uint32_t(t.size());
    auto it = t.find_by_order(from);
    for (uint32_t k = 0; k < kRun && it != t.end(); ++k) it = t.erase(it);
  });
}

void delete_vec(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  VTree t;
  build_vector(n, false, &t, false);
  uint32_t count = n;
  run_draws(state, 6, "delete failed", [&](uint32_t d) {
    uint32_t slot = 0;
    VNode *section = vt_locate(t.root, d % count, &slot);
    uint32_t taken = std::min<uint32_t>(kRun, uint32_t(section->kids.size()) - slot);
    for (uint32_t k = 0; k < taken; ++k) delete section->kids[slot + k];
    section->kids.erase(section->kids.begin() + slot, section->kids.begin() + slot + taken);
    count -= taken;
  });
}

// ---- Edits in one long list, its length held near N ----
//
// A flat list (ours: a fresh tree whose level-1 root holds the pages; pb_ds:
// keys 2^32 apart) edited at random places while its length stays near n.
// One body per edit serves every structure: ours at the default page blocks
// threshold (ours), ours on the renumbering path everywhere (ours_renumber,
// kPageBlocksNever), ours with blocks from 2 pages (the threshold sweep), and
// pb_ds. A draw d gives a place from its low 28 bits and a run of 1 to 16
// pages from its top 4.

uint32_t edit_place(uint32_t d, uint32_t range) { return (d & 0x0FFFFFFF) % range; }
uint32_t edit_run(uint32_t d) { return 1 + (d >> 28); }

// A move: a run (fixedRun, or drawn from a when 0) from position from, put
// after the page at position to, which the draw never puts inside the run.
struct MoveDraw {
  uint32_t from, run, to;
};

MoveDraw draw_move(uint32_t a, uint32_t b, uint32_t count, uint32_t fixedRun) {
  const uint32_t run = fixedRun ? fixedRun : edit_run(a);
  const uint32_t from = edit_place(a, count - run + 1);
  uint32_t to = b % (count - run);
  if (to >= from) to += run;
  return {from, run, to};
}

// FNV-1a of the page indices in page order: equal on two trees made by the
// same calls only when both ended with the same list.
uint64_t page_order(ZoTree *tree) {
  uint64_t h = 14695981039346656037ull;
  uint32_t page = 1;
  int32_t status = 0;
  while ((status = ZoTreeNextPage(tree, page, &page)) == 0) h = (h ^ page) * 1099511628211ull;
  return status == ZOTREE_E_PATH ? h : 0;
}

struct OursList {
  Ours t;
  uint32_t count = 0;

  bool make(uint32_t n, uint32_t blocksFrom) {
    count = n;
    return build_ours_flat(n, &t, false, blocksFrom);
  }
  uint32_t size() const { return count; }
  // A new page after the page at a random position.
  bool insert(uint32_t d) {
    if (!insert_after_position(t.tree, d % count)) return false;
    ++count;
    return true;
  }
  // The run of up to run pages from position k; false when none went.
  bool erase_run(uint32_t k, uint32_t run) {
    uint32_t node = 0;
    int32_t deleted = ZoTreeFindNode(t.tree, 1, k, 0, &node);
    if (deleted == 0) deleted = ZoTreeNodeDelete(t.tree, node, run);
    if (deleted <= 0) return false;
    count -= uint32_t(deleted);
    return true;
  }
  bool erase(uint32_t d) { return erase_run(edit_place(d, count), edit_run(d)); }
  bool move(MoveDraw m) {
    uint32_t src = 0, dest = 0;
    return ZoTreeFindNode(t.tree, 1, m.from, 0, &src) == 0 &&
           ZoTreeFindNode(t.tree, 1, m.to, 0, &dest) == 0 &&
           ZoTreeNodeMoveEx(t.tree, dest, src, m.run) == int32_t(m.run);
  }
  // Untimed: pages new pages in a row after a random page.
  bool grow(uint32_t d, uint32_t pages) {
    uint32_t at = 0, page = 0;
    if (ZoTreeFindNode(t.tree, 1, d % count, 0, &at) != 0) return false;
    for (uint32_t i = 0; i < pages; ++i)
      if (ZoTreeNodeNew(t.tree, 0, &page) != 0 || ZoTreeInsert(t.tree, &at, page) != 0) return false;
    count += pages;
    return true;
  }
  // Untimed: a run of pages from a random place.
  bool shrink(uint32_t d, uint32_t pages) {
    const uint32_t before = count;
    return erase_run(d % (count - pages + 1), pages) && before - count == pages;
  }
  void counters(benchmark::State &state) {
    state.counters["pages"] = double(count);
    state.counters["order"] = double(page_order(t.tree) & 0xFFFFFFFFu);
  }
};

struct PbdsList {
  Ost t;
  uint32_t respaced = 0;

  bool make(uint32_t n, uint32_t) {
    fill_pbds(n, &t);
    return true;
  }
  uint32_t size() const { return uint32_t(t.size()); }
  // pages keys spread evenly between *it and the next key; when the gap has
  // no room, every key is spaced 2^32 apart again first (counted in
  // "respaced").
  void put_after(Ost::iterator it, uint32_t pages) {
    for (;;) {
      const uint64_t a = *it;
      auto next = it;
      ++next;
      const uint64_t step = ((next == t.end() ? a + kKeySpacing : *next) - a) / (pages + 1);
      if (step > 0) {
        for (uint32_t i = 1; i <= pages; ++i) t.insert(a + step * i);
        return;
      }
      const uint32_t k = uint32_t(t.order_of_key(a));
      const uint32_t n = size();
      t.clear();
      fill_pbds(n, &t);
      ++respaced;
      it = t.find_by_order(k);
    }
  }
  void erase_run(uint32_t k, uint32_t run) {
    auto it = t.find_by_order(k);
    for (uint32_t i = 0; i < run && it != t.end(); ++i) it = t.erase(it);
  }
  bool insert(uint32_t d) {
    put_after(t.find_by_order(d % size()), 1);
    return true;
  }
  bool erase(uint32_t d) {
    erase_run(edit_place(d, size()), edit_run(d));
    return true;
  }
  // Erase the run, then key it in again after the destination (its
  // iterator stays valid through the erase).
  bool move(MoveDraw m) {
    auto dest = t.find_by_order(m.to);
    erase_run(m.from, m.run);
    put_after(dest, m.run);
    return true;
  }
  bool grow(uint32_t d, uint32_t pages) {
    put_after(t.find_by_order(d % size()), pages);
    return true;
  }
  bool shrink(uint32_t d, uint32_t pages) {
    erase_run(d % (size() - pages + 1), pages);
    return true;
  }
  void counters(benchmark::State &state) {
    state.counters["pages"] = double(size());
    state.counters["respaced"] = double(respaced);
  }
};

using Clock = std::chrono::steady_clock;

// Two back-to-back readings of Clock apart (median of many): taken off each
// timed batch.
double clock_overhead() {
  static const double overhead = [] {
    std::vector<double> d(1001);
    for (double &x : d) {
      const auto a = Clock::now();
      x = std::chrono::duration<double>(Clock::now() - a).count();
    }
    std::nth_element(d.begin(), d.begin() + 500, d.end());
    return d[500];
  }();
  return overhead;
}

// Calls per timed batch: inserts add a sixteenth of n pages (2 to 64);
// deletes, about 8.5 pages a call, an eighth as many calls (at least one).
uint32_t held_batch(uint32_t n, bool inserts) {
  const uint32_t window = std::clamp<uint32_t>(n / 16, 2, 64);
  return inserts ? window : std::max<uint32_t>(1, window / 8);
}

// Calls per run of the held loops and moves: the same on every structure, so
// that runs on the same draws end with the same list.
constexpr uint32_t kHeldCalls = 16384;
constexpr uint32_t kHeldDeletes = 8192;
constexpr uint32_t kLongMoves = 2000;

// Each iteration is one batch of held_batch calls of insert (or erase) on the
// next draws, timed on its own (UseManualTime, the clock's own cost taken
// off); then, untimed, one grow or shrink at a random place brings the list
// back to n pages. One item a call.
template <typename List, bool kInsert> void held_edit(benchmark::State &state, uint32_t blocksFrom) {
  const uint32_t n = uint32_t(state.range(0));
  List list;
  if (!have(state, list.make(n, blocksFrom) ? &list : nullptr)) return;
  const uint32_t batch = held_batch(n, kInsert);
  const std::vector<uint32_t> r = draws(kInsert ? 7 : 8);
  const double overhead = clock_overhead();
  size_t i = 0;
  for (auto _ : state) {
    bool ok = true;
    const auto start = Clock::now();
    for (uint32_t c = 0; c < batch; ++c, i = (i + 1) & (kDraws - 1))
      ok = (kInsert ? list.insert(r[i]) : list.erase(r[i])) && ok;
    state.SetIterationTime(
        std::max(0.0, std::chrono::duration<double>(Clock::now() - start).count() - overhead));
    const uint32_t at = r[i], size = list.size();
    i = (i + 1) & (kDraws - 1);
    if (ok && size > n) ok = list.shrink(at, size - n);
    if (ok && size < n) ok = list.grow(at, n - size);
    if (!ok) {
      state.SkipWithError("edit failed");
      break;
    }
  }
  per_item(state, batch);
  list.counters(state);
}

// Moves keep the length: one move an iteration, a run of fixedRun pages (1
// to 16 drawn when 0) after a page outside it.
template <typename List> void list_move(benchmark::State &state, uint32_t blocksFrom, uint32_t fixedRun) {
  const uint32_t n = uint32_t(state.range(0));
  List list;
  if (!have(state, list.make(n, blocksFrom) ? &list : nullptr)) return;
  run_draws(state, 9, "move failed",
            [&](uint32_t a, uint32_t b) { return list.move(draw_move(a, b, n, fixedRun)); });
  list.counters(state);
}

// ---- Long runs: 1000 pages taken out and put back at a random place ----
//
// Flat, list_move with a run of kLongRun. Deep: the deep shape made by the
// ours_deep builder, but with kLongFan x kLongFan sections (10^4 pages each at
// 10^6): the default shape's sections of about cbrt(N) pages are too short for
// the run. The sections' lengths are mirrored here so that every run is whole
// within its section; the destination is any page outside the run.

constexpr uint32_t kLongRun = 1000;
constexpr uint32_t kLongFan = 10;

void long_move_deep(benchmark::State &state, uint32_t blocksFrom) {
  const uint32_t n = uint32_t(state.range(0));
  std::vector<uint32_t> sections;
  std::vector<uint8_t> skeleton = skeleton_stream({kLongFan, kLongFan * kLongFan}, &sections);
  Ours t;
  if (!have(state, build_ours_deep(n, skeleton, sections, &t, false, blocksFrom) ? &t : nullptr)) return;
  const uint32_t count = uint32_t(sections.size());
  std::vector<uint32_t> sizes(count);
  for (uint32_t s = 0; s < count; ++s) sizes[s] = section_pages(n, count, s);
  run_draws(state, 10, "long move failed", [&](uint32_t a, uint32_t b) {
    uint32_t s = a % count, from = 0, d = 0;
    while (sizes[s] < kLongRun) s = (s + 1) % count;
    for (uint32_t k = 0; k < s; ++k) from += sizes[k];
    from += edit_place(a / count, sizes[s] - kLongRun + 1);
    uint32_t to = b % (n - kLongRun);
    if (to >= from) to += kLongRun;
    uint32_t src = 0, dest = 0;
    if (ZoTreeFindNode(t.tree, 1, from, 0, &src) != 0 || ZoTreeFindNode(t.tree, 1, to, 0, &dest) != 0 ||
        ZoTreeNodeMoveEx(t.tree, dest, src, kLongRun) != int32_t(kLongRun))
      return false;
    for (uint32_t at = to; at >= sizes[d]; ++d) at -= sizes[d];
    sizes[s] -= kLongRun;
    sizes[d] += kLongRun;
    return true;
  });
  state.counters["order"] = double(page_order(t.tree) & 0xFFFFFFFFu);
}

// ---- Save and restore of the whole tree ----

std::string stream_path() {
  const char *dir = std::getenv("WVTREEN_BENCH_TMP");
  std::filesystem::path base =
      dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
  return (base / ("wvtreen_compare_" + std::to_string(getpid()) + ".bin")).string();
}

// The saved bytes of the deep fixture of n pages.
const std::vector<uint8_t> *saved_bytes(uint32_t n) {
  static std::map<uint32_t, std::vector<uint8_t>> saved;
  auto found = saved.find(n);
  if (found != saved.end()) return &found->second;
  Ours *t = ours_fixture(n, false);
  if (!t) return nullptr;
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  if (ZoTreeSaveBranch(t->tree, 1, 0, &buffer, ZoDeepStreamOps()) != 0) return nullptr;
  std::vector<uint8_t> &bytes = saved[n];
  bytes.assign(buffer.bytes, buffer.bytes + buffer.size);
  ZoDeepBufferFree(&buffer);
  return &bytes;
}

// Saves into memory: the C call into a buffer kept between saves
// (wvtreenSaveBranchToMemory), or tree::save into a std::vector.
void save_direct(benchmark::State &state, bool vector) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, false);
  if (!have(state, t)) return;
  wvtreen::tree tree(t->tree);
  std::vector<uint8_t> room;
  wvtreenMemoryStream stream = {nullptr, 0, 0, nullptr, &room};
  stream.grow = [](wvtreenMemoryStream *s, size_t needed) -> int32_t {
    auto *bytes = static_cast<std::vector<uint8_t> *>(s->context);
    bytes->resize(needed);
    s->bytes = bytes->data();
    s->capacity = bytes->size();
    return 0;
  };
  std::vector<std::byte> out;
  for (auto _ : state) {
    stream.size = 0;
    std::error_code ec;
    if (vector) {
      out.clear();
      ec = tree.save(1, 0, out);
    } else {
      ec = wvtreen::from_status(wvtreenSaveBranchToMemory(t->tree, 1, 0, &stream));
    }
    if (ec) {
      state.SkipWithError("save failed");
      break;
    }
    benchmark::DoNotOptimize(vector ? static_cast<void *>(out.data()) : static_cast<void *>(stream.bytes));
  }
  tree.release();
  per_item(state, n);
}

// Restores from memory into a fresh tree each time: the C call, or
// tree::restore; making and destroying the handle is not timed.
void restore_direct(benchmark::State &state, bool vector) {
  const uint32_t n = uint32_t(state.range(0));
  const std::vector<uint8_t> *bytes = saved_bytes(n);
  if (!have(state, bytes)) return;
  for (auto _ : state) {
    state.PauseTiming();
    std::error_code made;
    wvtreen::tree tree = wvtreen::tree::create(made);
    state.ResumeTiming();
    std::error_code ec =
        vector
            ? tree.restore(reinterpret_cast<const std::byte *>(bytes->data()), bytes->size())
            : wvtreen::from_status(wvtreenRestoreBranchFromMemory(tree.get(), bytes->data(), bytes->size()));
    state.PauseTiming();
    if (ec) {
      state.SkipWithError("restore failed");
      break;
    }
    tree.reset();
    state.ResumeTiming();
  }
  per_item(state, n);
}

void save_ours(benchmark::State &state, bool memory) {
  const uint32_t n = uint32_t(state.range(0));
  Ours *t = ours_fixture(n, false);
  if (!have(state, t)) return;
  std::string path = stream_path();
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  for (auto _ : state) {
    int32_t status = memory ? ZoTreeSaveBranch(t->tree, 1, 0, &buffer, ZoDeepStreamOps())
                            : ZoTreeSaveBranch(t->tree, 1, 0, path.c_str(), nullptr);
    if (status != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
  ZoDeepBufferFree(&buffer);
  std::remove(path.c_str());
  per_item(state, n);
}

// Restores into a fresh tree each time; making and destroying the handle is
// not timed.
void restore_ours(benchmark::State &state, bool memory) {
  const uint32_t n = uint32_t(state.range(0));
  const std::vector<uint8_t> *bytes = saved_bytes(n);
  if (!have(state, bytes)) return;
  ZoDeepBuffer borrowed = {const_cast<uint8_t *>(bytes->data()), uint32_t(bytes->size()), 0};
  std::string path = stream_path();
  if (!memory) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes->data(), 1, bytes->size(), f) != bytes->size()) {
      if (f) std::fclose(f);
      state.SkipWithError("writing the stream file failed");
      return;
    }
    std::fclose(f);
  }
  for (auto _ : state) {
    state.PauseTiming();
    ZoTree *tree = nullptr;
    ZoTreeNew(&tree);
    state.ResumeTiming();
    int32_t status = memory ? ZoTreeRestoreBranch(tree, &borrowed, ZoDeepStreamOps())
                            : ZoTreeRestoreBranch(tree, path.c_str(), nullptr);
    state.PauseTiming();
    ZoTreeDone(tree);
    state.ResumeTiming();
    if (status != 0) {
      state.SkipWithError("restore failed");
      break;
    }
  }
  std::remove(path.c_str());
  per_item(state, n);
}

// The floors for the same bytes: a memcpy, and one plain write or read.
void copy_floor(benchmark::State &state) {
  const uint32_t n = uint32_t(state.range(0));
  const std::vector<uint8_t> *bytes = saved_bytes(n);
  if (!have(state, bytes)) return;
  std::vector<uint8_t> copy(bytes->size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes->data(), copy.size());
    benchmark::ClobberMemory();
  }
  state.counters["stream_bytes"] = double(bytes->size());
  per_item(state, n);
}

// The stream calls alone: the lengths a save (write) or restore (read) of
// the deep fixture passes to its stream, logged once, then replayed through
// the same in-memory stream table with no tree behind them. What a save or
// restore costs beyond this is the library's own work per record.
std::vector<uint32_t> *g_call_log = nullptr;

int32_t ZOTREE_CALL logged_write(int32_t handle, const void *bytes, uint32_t length) {
  g_call_log->push_back(length);
  return ZoDeepStreamOps()->write(handle, bytes, length);
}

int32_t ZOTREE_CALL logged_read(int32_t handle, void *bytes, uint32_t length) {
  g_call_log->push_back(length);
  return ZoDeepStreamOps()->read(handle, bytes, length);
}

// The lengths of every write (or read) call of a save (restore) of n pages.
const std::vector<uint32_t> *stream_calls(uint32_t n, bool write) {
  static std::map<std::pair<uint32_t, bool>, std::vector<uint32_t>> logs;
  auto key = std::make_pair(n, write);
  auto found = logs.find(key);
  if (found != logs.end()) return &found->second;
  const std::vector<uint8_t> *bytes = saved_bytes(n);
  Ours *t = ours_fixture(n, false);
  if (!bytes || !t) return nullptr;
  std::vector<uint32_t> &log = logs[key];
  g_call_log = &log;
  ZoTreeStreamOps ops = *ZoDeepStreamOps();
  int32_t status = 0;
  if (write) {
    ops.write = logged_write;
    ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
    status = ZoTreeSaveBranch(t->tree, 1, 0, &buffer, &ops);
    ZoDeepBufferFree(&buffer);
  } else {
    ops.read = logged_read;
    ZoDeepBuffer borrowed = {const_cast<uint8_t *>(bytes->data()), uint32_t(bytes->size()), 0};
    ZoTree *tree = nullptr;
    ZoTreeNew(&tree);
    status = ZoTreeRestoreBranch(tree, &borrowed, &ops);
    ZoTreeDone(tree);
  }
  g_call_log = nullptr;
  if (status != 0) {
    logs.erase(key);
    return nullptr;
  }
  return &log;
}

void stream_calls_floor(benchmark::State &state, bool write) {
  const uint32_t n = uint32_t(state.range(0));
  const std::vector<uint32_t> *calls = stream_calls(n, write);
  const std::vector<uint8_t> *bytes = saved_bytes(n);
  if (!have(state, calls) || !have(state, bytes)) return;
  const ZoTreeStreamOps *ops = ZoDeepStreamOps();
  // Called through a pointer the compiler cannot see through, as the
  // library calls its stream table.
  benchmark::DoNotOptimize(ops);
  std::vector<uint8_t> scratch(64 * 1024);
  ZoDeepBuffer borrowed = {const_cast<uint8_t *>(bytes->data()), uint32_t(bytes->size()), 0};
  for (auto _ : state) {
    ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
    int32_t handle = write ? ops->create(&buffer, 0, 0, 0, 0) : ops->open(&borrowed, 0, 0, 0, 0);
    size_t at = 0;
    for (uint32_t length : *calls) {
      if (write) {
        ops->write(handle, bytes->data() + at, length);
      } else {
        ops->read(handle, scratch.data(), length);
      }
      at += length;
    }
    ops->close(handle);
    if (write) ZoDeepBufferFree(&buffer);
  }
  state.counters["calls"] = double(calls->size());
  per_item(state, n);
}

void file_floor(benchmark::State &state, bool write) {
  const uint32_t n = uint32_t(state.range(0));
  const std::vector<uint8_t> *bytes = saved_bytes(n);
  if (!have(state, bytes)) return;
  std::string path = stream_path();
  std::vector<uint8_t> in(bytes->size());
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    f = std::fopen(path.c_str(), write ? "wb" : "rb");
    size_t done = 0;
    if (f) {
      done = write ? std::fwrite(bytes->data(), 1, bytes->size(), f) : std::fread(in.data(), 1, in.size(), f);
      std::fclose(f);
    }
    if (done != bytes->size()) {
      state.SkipWithError("file floor failed");
      break;
    }
  }
  std::remove(path.c_str());
  per_item(state, n);
}

// ---- Registration ----

const std::vector<int64_t> kDeepSizes = {1000, 10000, 100000, 1000000};
const std::vector<int64_t> kFlatSizes = {1000, 10000, 50000};
// The other structures are measured at every size either of ours has.
const std::vector<int64_t> kAllSizes = {1000, 10000, 50000, 100000, 1000000};

using Body = std::function<void(benchmark::State &)>;

// Registers name/size for each size. Functions that change their structure
// get a fixed iteration count (they start from a fresh structure per run);
// the others run for a minimum time, shorter at the big sizes whose fixtures
// are slow to make. manualTime: the body times itself (SetIterationTime).
void add(const std::string &name, const std::vector<int64_t> &sizes, Body body,
         const std::function<int64_t(uint32_t)> &iterations = nullptr, double minTime = 0.2,
         bool manualTime = false) {
  for (int64_t n : sizes) {
    auto *b = benchmark::RegisterBenchmark(name.c_str(), body)->Arg(n);
    b->Unit(benchmark::kNanosecond);
    if (manualTime) b->UseManualTime();
    if (iterations) {
      b->Iterations(iterations(uint32_t(n)));
    } else {
      b->MinTime(minTime);
    }
  }
}

// Whole-structure benchmarks (builds, walks, saves) repeat a few times only.
int64_t whole_runs(uint32_t n) { return n >= 1000000 ? 3 : n >= 100000 ? 10 : n >= 10000 ? 50 : 300; }

template <typename List, bool kInsert> Body held_body(uint32_t from) {
  return [from](benchmark::State &s) { held_edit<List, kInsert>(s, from); };
}

// One long list held near N: ours (default page blocks threshold),
// ours_renumber (kPageBlocksNever) and pb_ds; the threshold sweep, blocks from
// 2 pages against never; the long runs. The structures compared stand side
// by side at each size, so that they run close together in time.
void register_held() {
  const uint32_t never = kPageBlocksNever;
  auto calls = [](uint32_t count) { return [count](uint32_t) { return int64_t(count); }; };
  auto batches = [](bool inserts) {
    return [inserts](uint32_t n) {
      return int64_t((inserts ? kHeldCalls : kHeldDeletes) / held_batch(n, inserts));
    };
  };
  for (int64_t n : kFlatSizes) {
    const std::vector<std::pair<std::string, uint32_t>> ours = {{"ours", 0}, {"ours_renumber", never}};
    for (const auto &[kind, from] : ours)
      add("held_insert/" + kind, {n}, held_body<OursList, true>(from), batches(true), 0, true);
    add("held_insert/pbds", {n}, held_body<PbdsList, true>(0), batches(true), 0, true);
    for (const auto &[kind, from] : ours)
      add("held_delete/" + kind, {n}, held_body<OursList, false>(from), batches(false), 0, true);
    add("held_delete/pbds", {n}, held_body<PbdsList, false>(0), batches(false), 0, true);
    for (const auto &[kind, from] : ours)
      add(
          "held_move/" + kind, {n}, [from = from](benchmark::State &s) { list_move<OursList>(s, from, 0); },
          calls(kHeldCalls));
    add(
        "held_move/pbds", {n}, [](benchmark::State &s) { list_move<PbdsList>(s, 0, 0); }, calls(kHeldCalls));
  }
  for (int64_t n : {32, 64, 128, 256, 512, 1024, 2048, 4096}) {
    add("threshold/insert/blocks", {n}, held_body<OursList, true>(2), batches(true), 0, true);
    add("threshold/insert/renumber", {n}, held_body<OursList, true>(never), batches(true), 0, true);
    add("threshold/delete/blocks", {n}, held_body<OursList, false>(2), batches(false), 0, true);
    add("threshold/delete/renumber", {n}, held_body<OursList, false>(never), batches(false), 0, true);
  }
  for (uint32_t from : {0u, never})
    add(
        from == never ? "long_move/ours_flat_renumber" : "long_move/ours_flat", {50000},
        [from](benchmark::State &s) { list_move<OursList>(s, from, kLongRun); }, calls(kLongMoves));
  add(
      "long_move/pbds", {50000}, [](benchmark::State &s) { list_move<PbdsList>(s, 0, kLongRun); },
      calls(kLongMoves));
  for (uint32_t from : {0u, never})
    add(
        from == never ? "long_move/ours_deep_renumber" : "long_move/ours_deep", {1000000},
        [from](benchmark::State &s) { long_move_deep(s, from); }, calls(kLongMoves));
}

void register_all() {
  add(
      "build/ours_deep", kDeepSizes, [](benchmark::State &s) { build_ours(s, false); }, whole_runs);
  add(
      "build/ours_flat", kFlatSizes, [](benchmark::State &s) { build_ours(s, true); }, whole_runs);
  add("build/pbds", kAllSizes, build_pbds, whole_runs);
  add("build/pointer", kAllSizes, build_vec, whole_runs);

  auto edits = [](uint32_t n) { return int64_t(edit_count(n)); };
  add(
      "insert/ours_deep", kDeepSizes, [](benchmark::State &s) { insert_ours(s, false); }, edits);
  add(
      "insert/ours_flat", kFlatSizes, [](benchmark::State &s) { insert_ours(s, true); }, edits);
  add("insert/pbds", kAllSizes, insert_pbds, edits);
  add(
      "insert/pointer", kDeepSizes, [](benchmark::State &s) { insert_vec(s, false); }, edits);
  add(
      "insert/pointer_flat", kFlatSizes, [](benchmark::State &s) { insert_vec(s, true); }, edits);

  add("find/ours_deep", kDeepSizes, [](benchmark::State &s) { find_ours(s, false); });
  add("find/ours_flat", kFlatSizes, [](benchmark::State &s) { find_ours(s, true); });
  add("find/pbds", kAllSizes, find_pbds);
  add("find/array", kAllSizes, find_floor);

  add("count/ours_deep", kDeepSizes, [](benchmark::State &s) { count_ours(s, false); });
  add("count/ours_flat", kFlatSizes, [](benchmark::State &s) { count_ours(s, true); });
  add("count/pbds", kAllSizes, count_pbds);
  add("count/pointer", kAllSizes, count_vec);

  add("pin/ours_deep", kDeepSizes, pin_ours);

  add(
      "walk_next/ours_deep", kDeepSizes, [](benchmark::State &s) { walk_next(s, false); }, whole_runs);
  add(
      "walk_next/ours_flat", kFlatSizes, [](benchmark::State &s) { walk_next(s, true); }, whole_runs);
  add("walk_next_page/ours_deep", kDeepSizes, walk_next_page, whole_runs);
  add("walk_next_row/ours_deep", kDeepSizes, walk_next_row, whole_runs);
  add(
      "walk_batch_next/ours_deep", kDeepSizes, [](benchmark::State &s) { walk_batch(s, WVTREEN_WALK_NEXT); },
      whole_runs);
  add(
      "walk_batch_next/ours_flat", kFlatSizes,
      [](benchmark::State &s) { walk_batch(s, WVTREEN_WALK_NEXT, true); }, whole_runs);
  add(
      "walk_batch_page/ours_deep", kDeepSizes,
      [](benchmark::State &s) { walk_batch(s, WVTREEN_WALK_NEXT_PAGE); }, whole_runs);
  add(
      "walk_batch_row/ours_deep", kDeepSizes,
      [](benchmark::State &s) { walk_batch(s, WVTREEN_WALK_NEXT_ROW); }, whole_runs);
  add(
      "walk_range_preorder/ours_deep", kDeepSizes, [](benchmark::State &s) { walk_range(s, 0); }, whole_runs);
  add(
      "walk_range_pages/ours_deep", kDeepSizes, [](benchmark::State &s) { walk_range(s, 1); }, whole_runs);
  add(
      "walk_range_rows/ours_deep", kDeepSizes, [](benchmark::State &s) { walk_range(s, 2); }, whole_runs);
  add(
      "walk_next/vector", kDeepSizes, [](benchmark::State &s) { walk_ids(s, 0); }, whole_runs);
  add(
      "walk_next_page/vector", kDeepSizes, [](benchmark::State &s) { walk_ids(s, 1); }, whole_runs);
  add(
      "walk_next_row/vector", kDeepSizes, [](benchmark::State &s) { walk_ids(s, 2); }, whole_runs);

  add("move/ours_deep", kDeepSizes, move_ours, edits);
  add("move/pbds", kDeepSizes, move_pbds, edits);
  add("move/pointer", kDeepSizes, move_vec, edits);

  auto deletes = [](uint32_t n) { return int64_t(delete_count(n)); };
  add("delete/ours_deep", kDeepSizes, delete_ours, deletes);
  add("delete/pbds", kDeepSizes, delete_pbds, deletes);
  add("delete/pointer", kDeepSizes, delete_vec, deletes);

  add(
      "save_memory/ours_deep", kDeepSizes, [](benchmark::State &s) { save_ours(s, true); }, whole_runs);
  add(
      "restore_memory/ours_deep", kDeepSizes, [](benchmark::State &s) { restore_ours(s, true); }, whole_runs);
  add(
      "save_file/ours_deep", kDeepSizes, [](benchmark::State &s) { save_ours(s, false); }, whole_runs);
  add(
      "restore_file/ours_deep", kDeepSizes, [](benchmark::State &s) { restore_ours(s, false); }, whole_runs);
  add(
      "save_direct/ours_deep", kDeepSizes, [](benchmark::State &s) { save_direct(s, false); }, whole_runs);
  add(
      "save_vector/ours_deep", kDeepSizes, [](benchmark::State &s) { save_direct(s, true); }, whole_runs);
  add(
      "restore_direct/ours_deep", kDeepSizes, [](benchmark::State &s) { restore_direct(s, false); },
      whole_runs);
  add(
      "restore_vector/ours_deep", kDeepSizes, [](benchmark::State &s) { restore_direct(s, true); },
      whole_runs);
  add("memcpy/floor", kDeepSizes, copy_floor, whole_runs);
  add(
      "save_calls/floor", kDeepSizes, [](benchmark::State &s) { stream_calls_floor(s, true); }, whole_runs);
  add(
      "restore_calls/floor", kDeepSizes, [](benchmark::State &s) { stream_calls_floor(s, false); },
      whole_runs);
  add(
      "fwrite/floor", kDeepSizes, [](benchmark::State &s) { file_floor(s, true); }, whole_runs);
  add(
      "fread/floor", kDeepSizes, [](benchmark::State &s) { file_floor(s, false); }, whole_runs);

  register_held();
}

// ---- Memory: one structure at one size per process ----

// Peak resident memory of the process (VmHWM), in bytes; -1 when unknown.
long long peak_resident() {
  FILE *f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atoll(line + 6);
  }
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

struct Usage {
  size_t heap;         // bytes malloc holds for the program
  long long peakBytes; // VmHWM
};

Usage usage_now() {
  struct mallinfo2 mi = mallinfo2();
  return {mi.uordblks + mi.hblkhd, peak_resident()};
}

// A flat list of pages built by appends, then held there through 2 * pages
// random edits (an insert after a random page, then a delete of a random
// page), as a list that has lived a while looks.
bool edit_at_random(OursList *list, uint32_t pages, uint32_t blocksFrom) {
  if (!list->make(pages, blocksFrom)) return false;
  std::mt19937 rng(7);
  for (uint32_t i = 0; i < pages; ++i) {
    if (!list->insert(rng()) || !list->erase_run(rng() % list->size(), 1)) return false;
  }
  return true;
}

// Builds kind at pages and prints "kind pages heapBytesPerPage
// peakBytesPerPage". The structure is kept alive until the figures are taken.
int memory_one(const std::string &kind, uint32_t pages) {
  Usage before = usage_now();
  Ours ours;
  Ost pbds;
  IdTree vec;
  bool ok = true;
  OursList edited;
  bool isEdited = kind == "flat_edited" || kind == "flat_edited_renumber";
  // The stream of a tree restored whole is made before the first reading.
  std::vector<uint8_t> whole;
  if (kind == "ours_restored") {
    whole = deep_stream(pages);
    before = usage_now();
  }
  if (kind == "ours_restored") {
    ok = ZoTreeNew(&ours.tree) == 0 &&
         wvtreenRestoreBranchFromMemory(ours.tree, whole.data(), whole.size()) == 0;
  } else if (kind == "ours_deep" || kind == "ours_flat") {
    ok = make_ours(pages, kind == "ours_flat", &ours, false);
  } else if (isEdited) {
    ok = edit_at_random(&edited, pages, kind == "flat_edited" ? 0 : kPageBlocksNever);
  } else if (kind == "pbds") {
    fill_pbds(pages, &pbds);
  } else if (kind == "vector") {
    build_id_tree(pages, &vec);
  } else {
    ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "building %s at %u failed\n", kind.c_str(), pages);
    return 1;
  }
  Usage after = usage_now();
  std::printf("%-10s %8u %8.1f %8.1f", kind.c_str(), pages, double(after.heap - before.heap) / pages,
              double(after.peakBytes - before.peakBytes) / pages);
  if (isEdited) {
    size_t bytes = 0, listed = 0;
    page_blocks_footprint(edited.t.tree, &bytes, &listed);
    if (listed != 0) std::printf(" %8.2f", double(bytes) / double(listed));
  }
  std::printf("\n");
  return 0;
}

// Runs memory_one for every structure and size, each in a new process.
int memory_all(const char *self) {
  std::printf("%-10s %8s %8s %8s %8s\n", "structure", "pages", "heap/pg", "peak/pg", "blocks/pg");
  std::fflush(stdout);
  const std::vector<std::pair<std::string, std::vector<int64_t>>> runs = {
      {"ours_deep", kDeepSizes},   {"ours_restored", kDeepSizes},        {"ours_flat", kFlatSizes},
      {"flat_edited", kFlatSizes}, {"flat_edited_renumber", kFlatSizes}, {"pbds", kAllSizes},
      {"vector", kDeepSizes}};
  for (const auto &[kind, sizes] : runs) {
    for (int64_t n : sizes) {
      std::string arg = "--memory-one=" + kind + ":" + std::to_string(n);
      char *argv[] = {const_cast<char *>(self), arg.data(), nullptr};
      pid_t pid = 0;
      if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return 1;
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--memory") return memory_all("/proc/self/exe");
    if (arg.rfind("--memory-one=", 0) == 0) {
      std::string what = arg.substr(13);
      size_t colon = what.find(':');
      if (colon == std::string::npos) return 2;
      return memory_one(what.substr(0, colon), uint32_t(std::stoul(what.substr(colon + 1))));
    }
  }
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
