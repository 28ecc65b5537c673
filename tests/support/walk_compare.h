// Test support: a batch walk (wvtreenWalk) held against the loop of its
// single step, on twin trees, so that the steps' own refreshes of cached
// positions cannot make one side see a tree the other did not.
#ifndef WVTREEN_TESTS_WALK_COMPARE_H
#define WVTREEN_TESTS_WALK_COMPARE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wvtreen.h"

// The single-step export of a WVTREEN_WALK_* walk, called as the walk calls
// it (the cursor's top and level, the given view).
int32_t single_step(ZoTree *tree, uint32_t walk, uint32_t top, uint32_t level, const ZoTreeView *view,
                    uint32_t node, uint32_t *next);

#if !defined(_WIN32)
// ---- The batch against the steps (native only: the DLL has no batches) ----

struct WalkPlan {
  wvtreenWalkCursor start;     // walk, top, node, level; hints as the caller left them
  const ZoTreeView *view;      // for the view walks
  std::vector<uint32_t> rooms; // batch sizes, used in turn
  uint32_t calls;              // batch calls at most
  uint32_t scrambleSeed;       // not 0: hints overwritten before every other call
};

// Walks plan on single (with single steps, batch by batch) and on batched
// (with wvtreenWalk), calling between(k) after batch k on both sides, until
// the walk ends (and once more after that) or plan.calls batches are done.
// "" when every batch gave the same nodes and status; else the first
// difference.
std::string compare_walk(ZoTree *single, ZoTree *batched, const WalkPlan &plan,
                         const std::function<void(uint32_t)> &between = nullptr);
#endif

#endif
