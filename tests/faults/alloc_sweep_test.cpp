// Allocation sweeps: each scenario runs once per allocation it makes, with
// allocation N made to fail (N = 1, 2, ... until a run completes without the
// fault firing). After every failure the call has returned its documented
// status, the tree is sound and still answers walks and counts, an
// all-or-nothing edit has changed nothing, and once the tree is done every
// block has come back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/node_table.h"
#include "store/record.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"

namespace {

// ---- Checks run after every failure ----

std::vector<uint32_t> walk(ZoTree *tree) {
  std::vector<uint32_t> order{1};
  uint32_t node = 1;
  while (ZoTreeNextEx(tree, 1, node, &node) == 0) order.push_back(node);
  return order;
}

// "" when the tree is sound and the library's walks and counts agree with
// its records.
std::string walk_and_counts_fault(ZoTree *tree) {
  uint8_t rootLevel = 0;
  // Answers even when the failure came before the root was made.
  if (ZoTreeGetLevel(tree, 1, &rootLevel) != 0) return "no root";
  std::string fault = check_tree(tree);
  if (!fault.empty()) return fault;
  std::vector<uint32_t> model = preorder_model(tree);
  if (walk(tree) != model) return "walk differs from the records";
  std::vector<uint32_t> perLevel(rootLevel + 1u, 0);
  for (uint32_t node : model) {
    uint8_t level = 0;
    if (ZoTreeGetLevel(tree, node, &level) != 0) return "level unreadable";
    ++perLevel[level];
  }
  for (uint32_t l = 0; l < rootLevel; ++l) {
    uint32_t total = 0;
    if (ZoTreeTotalCounts(tree, 1, int32_t(l), &total) != 0 || total != perLevel[l])
      return "level " + std::to_string(l) + " counts " + std::to_string(total);
  }
  for (uint32_t node : model) {
    if (node == 1) continue;
    uint8_t level = 0;
    uint32_t pos = 0, found = 0;
    ZoTreeGetLevel(tree, node, &level);
    if (ZoTreeNodeCount(tree, node, rootLevel, &pos) != 0) return "count failed";
    if (ZoTreeFindNode(tree, 1, pos, level, &found) != 0 || found != node)
      return "node " + std::to_string(node) + " not found at its position";
  }
  return "";
}

// ---- The sweep ----

struct Scenario {
  const char *name = "";
  // Builds the tree before the fault is armed; null: the scenario makes its
  // own handle, under the fault.
  std::function<void(ZoTree *)> setup = nullptr;
  std::function<int32_t(ZoTree **)> act = nullptr;
  // What the call gives when nothing fails.
  int32_t clean = 0;
  // Statuses a failure may give besides the unfaulted one.
  std::vector<int32_t> failures = {};
  // An all-or-nothing call: a failure leaves the shape as it was.
  bool unchanged = false;
  // The records form a tree that walks can judge (a restore's may not).
  bool structural = true;
  // Further checks after each run; fired tells whether the fault did.
  std::function<void(ZoTree *, int32_t status, bool fired)> after = nullptr;
  // The failure points the sweep must reach at least (arena slabs, table
  // levels and pool entries among them), so that a scenario whose
  // allocations went elsewhere does not pass untested; 0: exactly none, for
  // a call that must not allocate.
  uint32_t points = 1;
};

struct SweepResult {
  uint32_t points = 0; // allocations made to fail
  uint32_t failed = 0; // of them, failures the call reported
};

SweepResult sweep(const Scenario &sc) {
  SweepResult result;
  // The unfaulted run: the status and shape that an absorbed failure (a
  // growth that can wait, a partial pool refill) must still give.
  int32_t cleanStatus = 0;
  std::string cleanShape;
  {
    ZoTree *tree = nullptr;
    if (sc.setup) {
      EXPECT_EQ(ZoTreeNew(&tree), 0);
      sc.setup(tree);
    }
    cleanStatus = sc.act(&tree);
    EXPECT_EQ(cleanStatus, sc.clean) << sc.name << ", nothing failing";
    cleanShape = sc.structural && tree ? shape(tree) : "";
    if (sc.after) sc.after(tree, cleanStatus, false);
    ZoTreeDone(tree);
  }
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE(std::string(sc.name) + ", allocation " + std::to_string(n));
    int64_t baseline = alloc_outstanding();
    ZoTree *tree = nullptr;
    std::string before;
    if (sc.setup) {
      EXPECT_EQ(ZoTreeNew(&tree), 0);
      sc.setup(tree);
      before = shape(tree);
    }
    fault_arm(n);
    int32_t status = sc.act(&tree);
    bool fired = fault_fired();
    fault_disarm();
    if (sc.after) sc.after(tree, status, fired);
    if (!fired) {
      EXPECT_EQ(status, cleanStatus);
      ZoTreeDone(tree);
      EXPECT_EQ(alloc_outstanding(), baseline);
      break;
    }
    ++result.points;
    if (status == cleanStatus) {
      if (sc.structural && tree) {
        EXPECT_EQ(shape(tree), cleanShape) << "absorbed failure changed the tree";
      }
    } else {
      ++result.failed;
      bool documented = false;
      for (int32_t s : sc.failures) documented |= s == status;
      EXPECT_TRUE(documented) << "status " << status;
      if (sc.unchanged && tree) {
        EXPECT_EQ(shape(tree), before);
      }
    }
    if (sc.structural && tree) {
      EXPECT_EQ(walk_and_counts_fault(tree), "");
    }
    ZoTreeDone(tree);
    EXPECT_EQ(alloc_outstanding(), baseline);
    if (testing::Test::HasFailure() || n > 100000) break;
  }
  std::printf("[ sweep    ] %s: %u allocation failure points, %u reported\n", sc.name, result.points,
              result.failed);
  return result;
}

// ---- Scenario pieces ----

int32_t new_node(ZoTree *tree, uint32_t level, uint32_t *node) { return ZoTreeNodeNew(tree, level, node); }

// A new node of level added after reference.
int32_t add_new(ZoTree *tree, uint32_t reference, uint32_t level) {
  uint32_t node = 0;
  int32_t status = new_node(tree, level, &node);
  if (status != 0) return status;
  return ZoTreeNodeAdd(tree, reference, node, nullptr);
}

// A whole tree saved once, to restore in the restore scenarios.
ZoDeepBuffer saved_stream(const char *outline) {
  ZoTree *source = nullptr;
  EXPECT_EQ(ZoTreeNew(&source), 0);
  build_tree(source, outline);
  ZoDeepBuffer stream = ZODEEP_BUFFER_INIT;
  EXPECT_EQ(ZoTreeSaveBranch(source, 1, 0, &stream, ZoDeepStreamOps()), 0);
  ZoTreeDone(source);
  return stream;
}

// The indices of a stream's records, in stream order.
std::vector<uint32_t> stream_indices(const ZoDeepBuffer &stream) {
  std::vector<uint32_t> out;
  for (uint32_t at = 0; at + 4 < stream.size;) {
    const uint8_t *r = stream.bytes + at;
    uint32_t level = r[4];
    out.push_back(get_u32(r + 6));
    at += level == 0 ? 14 : 18 + 12 * level + 4 * (get_u32(r + 10) & 0xFFFF);
  }
  return out;
}

// The records a restore left: a prefix of the stream complete and in use,
// then at most one record marked freed, then nothing.
void expect_restored_prefix(ZoTree *tree, const std::vector<uint32_t> &indices, bool complete) {
  size_t i = 0;
  auto state = [&](uint32_t index) {
    uint8_t *rec = nullptr;
    if (!tree || node_pin_quiet(tree, index, &rec) != 0) return 0; // absent
    bool freed = rec_is_detached(rec) && rec_parent(rec) == 0 && rec_slot_hint(rec) == 0 &&
                 (!rec_is_branch(rec) || br_child_count(rec) == 0);
    node_release(tree, index);
    return freed ? 1 : 2; // 2: restored (the saved records are all in use)
  };
  while (i < indices.size() && state(indices[i]) == 2) ++i;
  if (complete) {
    EXPECT_EQ(i, indices.size());
    return;
  }
  EXPECT_LT(i, indices.size()) << "a failed restore restored everything";
  if (i < indices.size() && state(indices[i]) == 1) ++i;
  for (; i < indices.size(); ++i)
    EXPECT_EQ(state(indices[i]), 0) << "record " << indices[i] << " after the failure";
}

const char *kBuildOutline = "4(3(2(1(0 0 0) 1(0 0) 1(0)) 2(1(0))))";
// 1 2(3(4(5 6 7) 8(9 10) 11(12)) 13(14(15)))

std::vector<Scenario> scenarios() {
  std::vector<Scenario> list;

  list.push_back({.name = "first node of a new handle",
                  .setup = nullptr,
                  .act =
                      [](ZoTree **tree) {
                        int32_t status = ZoTreeNew(tree);
                        if (status != 0) return status;
                        uint32_t page = 0, position = 1;
                        status = new_node(*tree, 0, &page);
                        if (status != 0) return status;
                        return ZoTreeInsert(*tree, &position, page);
                      },
                  .failures = {ZOTREE_E_NOMEM},
                  .points = 15});

  list.push_back({.name = "adds with intermediates and splits",
                  .setup =
                      [](ZoTree *tree) {
                        build_tree(tree, kBuildOutline);
                        make_node(tree, 1); // 16, unplaced
                      },
                  .act =
                      [](ZoTree **t) {
                        ZoTree *tree = *t;
                        // Below the root: intermediates of levels 3 and 2.
                        int32_t status = ZoTreeNodeAdd(tree, 1, 16, nullptr);
                        // Pages one by one: the list grows several times.
                        for (int i = 0; i < 6 && status == 0; ++i) status = add_new(tree, 16, 0);
                        // A level-2 node after page 7 takes 4's later peers along.
                        if (status == 0) status = add_new(tree, 7, 2);
                        // A level-3 node after page 10: an intermediate, two splits.
                        if (status == 0) status = add_new(tree, 10, 3);
                        return status;
                      },
                  .failures = {ZOTREE_E_NOMEM},
                  .points = 27});

  list.push_back({.name = "move a run of pages",
                  .setup = [](ZoTree *tree) { build_tree(tree, "3(2(1(0 0 0 0 0) 1(0)) 2(1(0)))"); },
                  // Pages 4..7 to the front of branch 12: its list grows.
                  .act = [](ZoTree **tree) { return ZoTreeNodeMoveEx(*tree, 12, 4, 4); },
                  .clean = 4,
                  .failures = {ZOTREE_E_NOMEM},
                  .unchanged = true,
                  .points = 2});

  list.push_back({.name = "move a run of branches",
                  .setup = [](ZoTree *tree) { build_tree(tree, "3(2(1(0) 1(0) 1(0 0) 1) 2(1(0)))"); },
                  // Three level-1 nodes right after branch 12, their equal.
                  .act = [](ZoTree **tree) { return ZoTreeNodeMoveEx(*tree, 12, 5, 3); },
                  .clean = 3,
                  .failures = {ZOTREE_E_NOMEM},
                  .unchanged = true,
                  .points = 2});

  list.push_back({.name = "extract",
                  .setup = [](ZoTree *tree) { build_tree(tree, "2(1(0 0) 1(0 0 0))"); },
                  .act = [](ZoTree **tree) { return ZoTreeNodeExtract(*tree, 5); },
                  .failures = {ZOTREE_E_NOMEM},
                  .unchanged = true,
                  .points = 2});

  list.push_back({.name = "delete a run",
                  .setup = [](ZoTree *tree) { build_tree(tree, "2(1(0 0) 1(0 0 0) 1(0))"); },
                  .act = [](ZoTree **tree) { return ZoTreeNodeDelete(*tree, 2, 2); },
                  .clean = 2,
                  .failures = {ZOTREE_E_NOMEM},
                  .unchanged = true,
                  .points = 1});

  // Taking a childless branch out of its list, and then its parent that
  // became empty, allocates nothing: the sweep has no point to fail, and
  // both branches are gone.
  list.push_back({.name = "delete if barren",
                  .setup = [](ZoTree *tree) { build_tree(tree, "3(2(1(0)) 2(1))"); },
                  .act = [](ZoTree **tree) { return ZoTreeNodeDelIfBarren(*tree, 6); },
                  .failures = {},
                  .unchanged = true,
                  .after =
                      [](ZoTree *tree, int32_t status, bool) {
                        EXPECT_EQ(status, 0);
                        EXPECT_EQ(shape(tree), "1(2(3(4)))");
                      },
                  .points = 0});

  static ZoDeepBuffer saveOut = ZODEEP_BUFFER_INIT;
  list.push_back(
      {.name = "save",
       .setup = [](ZoTree *tree) { build_tree(tree, kBuildOutline); },
       .act = [](ZoTree **tree) { return ZoTreeSaveBranch(*tree, 1, 0, &saveOut, ZoDeepStreamOps()); },
       .failures = {ZOTREE_E_NOMEM},
       .unchanged = true,
       .after =
           [](ZoTree *, int32_t status, bool) {
             // A failed save leaves no stream behind.
             if (status != 0) {
               EXPECT_EQ(saveOut.bytes, nullptr);
             }
             if (status == 0) {
               EXPECT_GT(saveOut.size, 4u);
             }
             ZoDeepBufferFree(&saveOut);
           },
       .points = 1});

  static ZoDeepBuffer restoreIn = saved_stream(kBuildOutline);
  static std::vector<uint32_t> restoreIndices = stream_indices(restoreIn);
  list.push_back(
      {.name = "restore",
       .setup = [](ZoTree *) {},
       .act = [](ZoTree **tree) { return ZoTreeRestoreBranch(*tree, &restoreIn, ZoDeepStreamOps()); },
       .failures = {ZOTREE_E_NOMEM},
       .structural = false,
       .after =
           [](ZoTree *tree, int32_t status, bool) {
             expect_restored_prefix(tree, restoreIndices, status == 0);
             if (status == 0) {
               EXPECT_EQ(walk_and_counts_fault(tree), "");
             }
           },
       .points = 20});

  static char text[64];
  list.push_back({.name = "text with a size",
                  .setup = [](ZoTree *tree) { build_tree(tree, kBuildOutline); },
                  .act =
                      [](ZoTree **tree) {
                        std::memset(text, 'x', sizeof text);
                        return ZoTreeStringEx(*tree, 10, text, 40, "@0 of @10, @2 TreeVersion @N", nullptr,
                                              "");
                      },
                  .failures = {ZOTREE_E_NOMEM},
                  .unchanged = true,
                  .after =
                      [](ZoTree *, int32_t status, bool) {
                        if (status != 0) {
                          EXPECT_STREQ(text, "");
                        }
                        if (status == 0) {
                          EXPECT_STREQ(text, "2 of 2, 1 0 10");
                        }
                      },
                  .points = 1});

  list.push_back({.name = "text without a size",
                  .setup = [](ZoTree *tree) { build_tree(tree, kBuildOutline); },
                  .act =
                      [](ZoTree **tree) {
                        std::memset(text, 'x', sizeof text);
                        return ZoTreeString(*tree, 10, text, "@04 @N");
                      },
                  .failures = {ZOTREE_E_NOMEM},
                  .unchanged = true,
                  .after =
                      [](ZoTree *, int32_t status, bool) {
                        if (status != 0) {
                          EXPECT_STREQ(text, "");
                        }
                        if (status == 0) {
                          EXPECT_STREQ(text, "5 10");
                        }
                      },
                  .points = 1});

  list.push_back({.name = "node creation with pool refills",
                  .setup = [](ZoTree *tree) { build_tree(tree, "2(1(0))"); },
                  .act =
                      [](ZoTree **tree) {
                        for (int i = 0; i < 20; ++i) {
                          uint32_t node = 0;
                          int32_t status = new_node(*tree, i % 3 == 2 ? 2 : 0, &node);
                          if (status != 0) return status;
                        }
                        return 0;
                      },
                  .failures = {ZOTREE_E_NOMEM},
                  .unchanged = true,
                  .after =
                      [](ZoTree *tree, int32_t, bool) {
                        // No index is handed out twice: the next one drawn
                        // never had a record.
                        for (int i = 0; i < 8; ++i) {
                          uint32_t next =
                              tree->pool.next != &tree->pool ? tree->pool.next->poolIndex : tree->nextIndex;
                          uint8_t *rec = nullptr;
                          EXPECT_NE(node_pin_quiet(tree, next, &rec), 0) << "index " << next << " in use";
                          if (rec) node_release(tree, next);
                          uint32_t node = 0;
                          ASSERT_EQ(ZoTreeNodeNew(tree, 0, &node), 0);
                          EXPECT_EQ(node, next);
                        }
                      },
                  .points = 26});

  // Index 256 opens the table's second leaf; index 2^20 its second mid level.
  list.push_back({.name = "new levels of the table",
                  .setup =
                      [](ZoTree *tree) {
                        build_tree(tree, "2(1(0))");
                        uint32_t node = 0;
                        while (node < 250) ASSERT_EQ(ZoTreeNodeNew(tree, 0, &node), 0);
                      },
                  .act =
                      [](ZoTree **tree) {
                        uint32_t node = 0;
                        for (int i = 0; i < 12; ++i) {
                          int32_t status = ZoTreeNodeNew(*tree, 0, &node);
                          if (status == 0) status = ZoTreeNodeAdd(*tree, 3, node, nullptr);
                          if (status != 0) return status;
                        }
                        return record_allocate(*tree, 1u << 20, 0, 1);
                      },
                  .failures = {ZOTREE_E_NOMEM},
                  .after =
                      [](ZoTree *tree, int32_t status, bool fired) {
                        // Whatever failed, every record made is found.
                        uint32_t found = 0;
                        for (uint32_t i = 250; i < 270; ++i) {
                          uint8_t *r = nullptr;
                          if (node_pin_quiet(tree, i, &r) != 0) continue;
                          EXPECT_EQ(rec_index(r), i);
                          node_release(tree, i);
                          ++found;
                        }
                        if (status == 0 && !fired) {
                          EXPECT_GE(found, 12u);
                          uint8_t *r = nullptr;
                          ASSERT_EQ(node_pin_quiet(tree, 1u << 20, &r), 0);
                          EXPECT_EQ(rec_index(r), 1u << 20);
                          node_release(tree, 1u << 20);
                        }
                      },
                  .points = 19});

  list.push_back({.name = "bad-node message",
                  .setup = [](ZoTree *tree) { build_tree(tree, "2(1(0))"); },
                  .act =
                      [](ZoTree **tree) {
                        uint8_t level = 0;
                        testing::internal::CaptureStderr();
                        int32_t status = ZoTreeGetLevel(*tree, 999, &level);
                        std::string shown = testing::internal::GetCapturedStderr();
    // The scratch for a translation is only a nicety.
#if !defined(_WIN32) // there the message went to a message box
                        EXPECT_EQ(shown, "ZoTreeNodeLock: Bad node! (index 999).\n");
#endif
                        return status;
                      },
                  .clean = ZOTREE_E_PARAM,
                  .failures = {},
                  .unchanged = true,
                  .points = 1});
  return list;
}

TEST(SweepAlloc, EveryAllocationOfEveryScenarioFailsCleanly) {
  uint32_t total = 0;
  for (const Scenario &sc : scenarios()) {
    SweepResult r = sweep(sc);
    total += r.points;
    if (sc.points == 0) {
      EXPECT_EQ(r.points, 0u) << sc.name << " allocates";
    } else {
      EXPECT_GE(r.points, sc.points) << sc.name << ": too few allocations reached";
    }
    if (testing::Test::HasFailure()) break;
  }
  std::printf("[ sweep    ] %u allocation failure points in all\n", total);
}

// ---- A long session ----

// A deterministic mix of every edit, a save and restore into a second
// handle, and text, on nodes picked pseudo-randomly from the records. Each
// call that is refused for its arguments is refused the same way in every
// run; only "not enough memory" ends the session early.
int32_t edit_session(ZoTree *tree, uint32_t ops) {
  uint32_t seed = 12345;
  auto next = [&](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  auto any_node = [&]() {
    std::vector<uint32_t> nodes = preorder_model(tree);
    return nodes[next(uint32_t(nodes.size()))];
  };
  for (uint32_t i = 0; i < ops; ++i) {
    int32_t status = 0;
    switch (next(8)) {
    case 0:
    case 1:
      status = add_new(tree, any_node(), 0);
      break;
    case 2: {
      // Levels 1 and 2: level 1 through a restored record, as clients must.
      uint32_t node = 0;
      status = i % 2 ? ZoDeepNodeNew(tree, 1, &node) : ZoTreeNodeNew(tree, 2, &node);
      if (status == 0) status = ZoTreeNodeAdd(tree, any_node(), node, nullptr);
      break;
    }
    case 3:
      status = ZoTreeNodeMoveEx(tree, any_node(), any_node(), 1 + next(3));
      break;
    case 4:
      status = ZoTreeNodeExtract(tree, any_node());
      break;
    case 5:
      if (preorder_model(tree).size() > 40) status = ZoTreeNodeDelete(tree, any_node(), 1 + next(2));
      break;
    case 6: {
      ZoDeepBuffer stream = ZODEEP_BUFFER_INIT;
      status = ZoTreeSaveBranch(tree, 1, 0, &stream, ZoDeepStreamOps());
      if (status == 0) {
        ZoTree *copy = nullptr;
        status = ZoTreeNew(&copy);
        if (status == 0) status = ZoTreeRestoreBranch(copy, &stream, ZoDeepStreamOps());
        ZoTreeDone(copy);
      }
      ZoDeepBufferFree(&stream);
      break;
    }
    default: {
      char text[48];
      status = ZoTreeStringEx(tree, any_node(), text, i % 2 ? 0 : 24, "@0/@10 @N", nullptr, "");
      break;
    }
    }
    if (status == ZOTREE_E_NOMEM) return status;
  }
  return 0;
}

// Every allocation of a session of a few hundred calls; long, so it runs
// under its own label.
TEST(SweepAllocSlow, EveryAllocationOfALongEditSession) {
  Scenario sc{.name = "long edit session",
              .setup = [](ZoTree *tree) { build_tree(tree, "3(2(1(0 0) 1(0)) 2(1(0 0 0)))"); },
              .act = [](ZoTree **tree) { return edit_session(*tree, 300); },
              .failures = {ZOTREE_E_NOMEM}};
  EXPECT_GT(sweep(sc).points, 100u);
}

} // namespace
