// Page blocks: long lists of pages in counted blocks. Random put and take
// runs against a plain vector, with every slot, every page's slot, the walk
// and the invariant checker compared after each edit; the list's moves into
// blocks and back; lists that must keep the renumbering path; and
// allocation failures, which must change nothing.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "edit/children.h"
#include "platform/alloc.h"
#include "position/find_count.h"
#include "store/arena.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"
#include "support/test_helpers.h"
#include "support/tree_fixture.h"

namespace {

// Every test ends with no block outstanding: ZoTreeDone frees the blocks.
class PageBlocksTest : public BalancedTreeTest {
protected:
  // A fresh tree whose lists of pages move into blocks from pages on.
  void fresh_tree(uint32_t from) {
    ZoTreeDone(tree);
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    page_blocks_set_from(tree, from);
  }
  bool in_blocks(uint32_t branch) {
    bool v = false;
    poke(branch, [&](uint8_t *r) { v = br_in_blocks(r); });
    return v;
  }
  uint32_t raw_hint(uint32_t node) {
    uint32_t v = 0;
    poke(node, [&](uint8_t *r) { v = rec_slot_hint(r); });
    return v;
  }
  // n pages under the root, in blocks: appended but for the first, which
  // goes in before them (lists move in at an edit before their end).
  std::vector<uint32_t> root_list_in_blocks(uint32_t n) {
    page_blocks_set_from(tree, 2);
    std::vector<uint32_t> model = pages(n);
    EXPECT_EQ(children_put(tree, 1, 0, n - 1, model.data() + 1), 0);
    EXPECT_EQ(children_put(tree, 1, 0, 1, model.data()), 0);
    EXPECT_TRUE(in_blocks(1));
    return model;
  }
  // Puts run at slot of the root's list with allocation n failing; *fired
  // says whether it did.
  int32_t put_failing(uint32_t n, uint32_t slot, const std::vector<uint32_t> &run, bool *fired) {
    fault_arm(n);
    int32_t status = children_put(tree, 1, slot, uint32_t(run.size()), run.data());
    *fired = fault_fired();
    fault_disarm();
    return status;
  }
  // The list of branch, which must be held in blocks.
  PageBlocks *list_of(uint32_t branch) {
    PageBlocks *list = nullptr;
    poke(branch, [&](uint8_t *r) { list = br_in_blocks(r) ? br_page_blocks(r) : nullptr; });
    EXPECT_NE(list, nullptr) << "branch " << branch << " is not in blocks";
    return list;
  }
  // A few slots of the list and the slots of their pages: enough to catch
  // block starts gone wrong after each of many edits.
  void expect_probes(uint32_t branch, const std::vector<uint32_t> &model) {
    auto n = uint32_t(model.size());
    for (uint32_t k : {0u, n / 3, n / 2, n - 1}) {
      uint32_t found = 0, slot = 0;
      ASSERT_EQ(find_node(tree, branch, k, 0, &found), 0) << "slot " << k;
      ASSERT_EQ(found, model[k]) << "slot " << k << " of " << n;
      ASSERT_EQ(node_count(tree, model[k], -1, &slot), 0);
      ASSERT_EQ(slot, k) << "page at slot " << k << " of " << n;
    }
  }
  // The list of branch as the library answers it, slot by slot, and the
  // slot it gives each page.
  void expect_list(uint32_t branch, const std::vector<uint32_t> &model) {
    for (uint32_t k = 0; k < model.size(); ++k) {
      uint32_t found = 0;
      ASSERT_EQ(find_node(tree, branch, k, 0, &found), 0) << "slot " << k;
      ASSERT_EQ(found, model[k]) << "slot " << k;
      uint32_t slot = 0;
      ASSERT_EQ(node_count(tree, model[k], -1, &slot), 0) << "page " << model[k];
      ASSERT_EQ(slot, k) << "page " << model[k];
    }
    uint32_t past = 0;
    EXPECT_EQ(find_node(tree, branch, uint32_t(model.size()), 0, &past), ZOTREE_E_PATH);
  }
};

// Random runs in and out of one list, crossing block bounds, splits and
// merges, for thresholds that put the list into blocks early and late, and
// for lists of several spans of blocks. A few slots are probed after every
// edit (cached places must follow it), the whole list now and then.
TEST_F(PageBlocksTest, RandomEditsMatchAModel) {
  struct Case {
    uint32_t from;   // threshold
    uint32_t runMax; // longest run put or taken
    uint32_t edits;
    uint32_t hover; // list length grown to, then kept about
  };
  const Case cases[] = {{2, 3, 600, 1500},
                        {16, 40, 300, 1500},
                        {300, 300, 200, 1500},
                        {2, 40, 800, 2 * kSpanBlocks * kBlockPages}};
  for (const Case &c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.from));
    fresh_tree(c.from);
    std::mt19937 rng(c.from);
    std::vector<uint32_t> model;
    std::vector<uint32_t> loose;
    for (uint32_t e = 0; e < c.edits; ++e) {
      uint32_t run = 1 + rng() % c.runMax;
      bool put = model.size() < 64 || (model.size() < c.hover ? rng() % 3 != 0 : rng() % 2 == 0);
      if (put) {
        std::vector<uint32_t> nodes = pages(run);
        uint32_t slot = uint32_t(rng() % (model.size() + 1));
        ASSERT_EQ(children_put(tree, 1, slot, run, nodes.data()), 0);
        model.insert(model.begin() + slot, nodes.begin(), nodes.end());
      } else {
        run = std::min<uint32_t>(run, uint32_t(model.size()));
        uint32_t slot = uint32_t(rng() % (model.size() - run + 1));
        std::vector<uint32_t> out(run);
        ASSERT_EQ(children_take(tree, 1, slot, run, out.data()), 0);
        ASSERT_EQ(out, std::vector<uint32_t>(model.begin() + slot, model.begin() + slot + run));
        model.erase(model.begin() + slot, model.begin() + slot + run);
      }
      if (!model.empty()) {
        ASSERT_NO_FATAL_FAILURE(expect_probes(1, model));
      }
      if (e % 25 == 0 || e + 1 == c.edits) {
        ASSERT_TREE_OK(tree);
        expect_list(1, model);
        std::vector<uint32_t> walked = walk(tree);
        walked.erase(walked.begin()); // the root
        ASSERT_EQ(walked, model);
      }
    }
    EXPECT_EQ(in_blocks(1), model.size() >= c.from / 2) << model.size() << " pages";
  }
}

// A list that has reached the threshold moves into blocks at its first edit
// before its end (appends and cuts at the end leave it in its record), by a
// put or a take, and back into its record below half the threshold, every
// page then hinting its real slot.
TEST_F(PageBlocksTest, MovesIntoBlocksAndBack) {
  page_blocks_set_from(tree, 8);
  std::vector<uint32_t> model = pages(12);
  ASSERT_EQ(children_put(tree, 1, 0, 7, model.data()), 0);
  ASSERT_EQ(children_put(tree, 1, 7, 5, model.data() + 7), 0);
  std::vector<uint32_t> out(5);
  ASSERT_EQ(children_take(tree, 1, 10, 2, out.data()), 0);
  model.resize(10);
  EXPECT_FALSE(in_blocks(1)) << "appends and cuts at the end";
  std::vector<uint32_t> one = pages(1);
  ASSERT_EQ(children_put(tree, 1, 3, 1, one.data()), 0);
  model.insert(model.begin() + 3, one[0]);
  EXPECT_TRUE(in_blocks(1)) << "a put before the end";
  // The record keeps room for the pointer to its blocks.
  poke(1, [&](uint8_t *r) {
    EXPECT_GE(node_record_size(r), branch_child_list_offset(1) + sizeof(PageBlocks *));
  });
  EXPECT_TREE_OK(tree);
  expect_list(1, model);
  ASSERT_EQ(children_take(tree, 1, 1, 3, out.data()), 0);
  model.erase(model.begin() + 1, model.begin() + 4);
  EXPECT_TRUE(in_blocks(1)) << "8 pages, not below half the threshold";
  std::vector<uint32_t> taken(5);
  ASSERT_EQ(children_take(tree, 1, 1, 5, taken.data()), 0);
  model.erase(model.begin() + 1, model.begin() + 6);
  EXPECT_FALSE(in_blocks(1));
  size_t bytes = 0, listed = 0;
  page_blocks_footprint(tree, &bytes, &listed);
  EXPECT_EQ(bytes, 0u) << "the blocks are freed";
  for (uint32_t k = 0; k < model.size(); ++k) EXPECT_EQ(raw_hint(model[k]), k);
  // Taken pages keep the slot they had, as a stored value.
  for (uint32_t i = 0; i < taken.size(); ++i) EXPECT_EQ(raw_hint(taken[i]), 1 + i);
  EXPECT_TREE_OK(tree);
  expect_list(1, model);
  // A take before the end moves a long list in as well.
  std::vector<uint32_t> more = pages(8);
  ASSERT_EQ(children_put(tree, 1, uint32_t(model.size()), 8, more.data()), 0);
  model.insert(model.end(), more.begin(), more.end());
  EXPECT_FALSE(in_blocks(1));
  ASSERT_EQ(children_take(tree, 1, 0, 1, out.data()), 0);
  model.erase(model.begin());
  EXPECT_TRUE(in_blocks(1)) << "a take before the end";
  EXPECT_TREE_OK(tree);
  expect_list(1, model);
}

// What node info and the counts text show of a page held in blocks is its
// real slot, never its block's id (saves: the differential test).
TEST_F(PageBlocksTest, StoredSlotsAreRealSlots) {
  std::vector<uint32_t> model = root_list_in_blocks(400);
  for (uint32_t k : {0u, 1u, 127u, 128u, 399u}) {
    ZoTreeNodeInfo info = {};
    ASSERT_EQ(ZoTreeGetInfo(tree, nullptr, model[k], &info, sizeof info), 0);
    EXPECT_EQ(info.slot, k);
    char text[32] = {};
    ASSERT_EQ(ZoTreeStringEx(tree, model[k], text, sizeof text, "COUNTS", nullptr, ""), 0);
    EXPECT_EQ(std::string(text), std::to_string(k));
  }
}

// Lists that are not sound keep the renumbering path, and refusing them
// writes nothing: a page listed twice, a page of another parent, a branch.
TEST_F(PageBlocksTest, UnsoundListsStayInTheirRecord) {
  struct Case {
    const char *what;
    uint32_t slot; // the entry made unsound
    enum { kTwice, kForeign, kMissing } fault;
  };
  const Case cases[] = {{"listed twice", 2, Case::kTwice},
                        {"another parent's page", 2, Case::kForeign},
                        {"another parent's page first", 0, Case::kForeign},
                        {"a page without a record", 3, Case::kMissing}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_tree(6);
    std::vector<uint32_t> model = pages(5);
    ASSERT_EQ(children_put(tree, 1, 0, 5, model.data()), 0);
    uint32_t stranger = make_node(tree, 0);
    const uint32_t kNeverMade = 1u << 20; // an index no record was made for
    uint32_t entry = c.fault == Case::kTwice ? model[4] : c.fault == Case::kForeign ? stranger : kNeverMade;
    poke(1, [&](uint8_t *r) { br_set_child(r, c.slot, entry); });
    std::vector<uint32_t> hints;
    for (uint32_t page : model) hints.push_back(raw_hint(page));
    std::vector<uint32_t> one = pages(1);
    // Before the end, so that the list would move into blocks if it could,
    // and after the first entry, which stays first.
    ASSERT_EQ(children_put(tree, 1, 1, 1, one.data()), 0);
    EXPECT_FALSE(in_blocks(1));
    for (uint32_t i = 0; i < model.size(); ++i) {
      if (model[i] != entry) {
        EXPECT_EQ(raw_hint(model[i]), hints[i]) << "page " << i;
      }
    }
  }
  // Lists of branches are never held in blocks.
  fresh_tree(2);
  build_tree(tree, "2(1 1 1 1)");
  EXPECT_FALSE(in_blocks(1));
}

// Every allocation an edit of blocks makes can fail, and each failure
// leaves the list, its counts and every page as they were.
TEST_F(PageBlocksTest, EveryAllocationFailureIsWhole) {
  std::vector<uint32_t> model = root_list_in_blocks(256);
  uint32_t points = 0;
  for (uint32_t n = 1;; ++n) {
    std::vector<uint32_t> run = pages(300);
    bool fired = false;
    int32_t status = put_failing(n, 100, run, &fired);
    ASSERT_TREE_OK(tree);
    if (!fired) {
      ASSERT_EQ(status, 0);
      model.insert(model.begin() + 100, run.begin(), run.end());
      break;
    }
    ++points;
    EXPECT_EQ(status, ZOTREE_E_NOMEM);
    expect_list(1, model);
    for (uint32_t page : run) {
      poke(page, [&](uint8_t *r) { EXPECT_EQ(rec_parent(r), 0u) << "page " << page; });
    }
  }
  EXPECT_GE(points, 1u) << "a run over several blocks reserves them first";
  expect_list(1, model);
}

// Pages put at the front one by one leave half-full blocks behind, so the
// block index grows (its room doubles) every few thousand pages; the starts
// of the blocks and of their spans must survive each copy into the larger
// arrays, and those arrays must be sized for every span, below one span of
// blocks and above. Probed after every put, and wholly at each growth,
// before a split recounts the starts.
TEST_F(PageBlocksTest, FrontPutsAcrossEveryGrowthOfTheBlockIndex) {
  std::vector<uint32_t> model = root_list_in_blocks(2);
  const uint32_t kLastRoom = 4 * kSpanBlocks; // two growths past a span
  uint32_t room = list_of(1)->room;
  std::vector<uint32_t> rooms = {room};
  while (room < kLastRoom) {
    std::vector<uint32_t> one = pages(1);
    ASSERT_EQ(children_put(tree, 1, 0, 1, one.data()), 0);
    model.insert(model.begin(), one[0]);
    ASSERT_NO_FATAL_FAILURE(expect_probes(1, model));
    PageBlocks *list = list_of(1);
    if (list->room == room) continue;
    room = list->room;
    rooms.push_back(room);
    SCOPED_TRACE("room " + std::to_string(room) + ", " + std::to_string(model.size()) + " pages");
    expect_list(1, model);
    // The index arrays: order and byId pointers, freeIds and blockStart
    // entries for every block of room, and a start for every span.
    size_t bytes = 0, listed = 0;
    page_blocks_footprint(tree, &bytes, &listed);
    size_t index = bytes - sizeof(PageBlocks) - sizeof(PageBlock) * (list->blockCount + list->spareCount) -
                   sizeof(uint32_t) * list->scratchRoom;
    size_t spans = (room + kSpanBlocks - 1) / kSpanBlocks;
    EXPECT_GE(index, room * (2 * sizeof(PageBlock *) + 2 * sizeof(uint32_t)) + spans * sizeof(uint32_t));
    EXPECT_EQ(listed, model.size());
  }
  EXPECT_LT(rooms.front(), kSpanBlocks) << "the first room lies below a span";
  ASSERT_TREE_OK(tree);
  expect_list(1, model);
}

// Ids freed before the block index grows stay free after it: a block
// emptied by a take gives its id back, then a put of many blocks grows the
// index and draws more ids than it added. Each block keeps an id of its
// own, so every page is found in its block.
TEST_F(PageBlocksTest, FreeIdsSurviveTheIndexGrowth) {
  std::vector<uint32_t> model = root_list_in_blocks(4 * kBlockPages);
  std::vector<uint32_t> out(kBlockPages);
  ASSERT_EQ(children_take(tree, 1, 0, kBlockPages, out.data()), 0);
  model.erase(model.begin(), model.begin() + kBlockPages);
  uint32_t room = list_of(1)->room;
  std::vector<uint32_t> run = pages((room + 2) * kBlockPages);
  ASSERT_EQ(children_put(tree, 1, 0, uint32_t(run.size()), run.data()), 0);
  model.insert(model.begin(), run.begin(), run.end());
  ASSERT_GT(list_of(1)->room, room);
  ASSERT_TREE_OK(tree);
  expect_list(1, model);
}

// A lookup leaves the block it found and the page it found as cached
// places; each kind of edit before them (in a block with room, a split, a
// take that leaves the block as it was, a merge) must move or drop them.
TEST_F(PageBlocksTest, CachedPlacesFollowEveryEdit) {
  enum Edit { kPutInPlace, kPutSplit, kTakeInPlace, kTakeMerging };
  for (Edit edit : {kPutInPlace, kPutSplit, kTakeInPlace, kTakeMerging}) {
    SCOPED_TRACE("edit " + std::to_string(edit));
    fresh_tree(2);
    // Full blocks; a page put at the front splits the first into halves.
    std::vector<uint32_t> model = root_list_in_blocks(4 * kBlockPages);
    std::vector<uint32_t> one = pages(1);
    if (edit != kPutSplit) {
      ASSERT_EQ(children_put(tree, 1, 0, 1, one.data()), 0);
      model.insert(model.begin(), one[0]);
    }
    auto last = uint32_t(model.size() - 1);
    uint32_t found = 0, slot = 0;
    ASSERT_EQ(find_node(tree, 1, last, 0, &found), 0);
    ASSERT_EQ(node_count(tree, model[last], -1, &slot), 0);
    std::vector<uint32_t> out(kBlockPages);
    if (edit == kPutInPlace || edit == kPutSplit) {
      std::vector<uint32_t> more = pages(1);
      ASSERT_EQ(children_put(tree, 1, 0, 1, more.data()), 0);
      model.insert(model.begin(), more[0]);
    } else {
      // From the first block, half full after the split: one page leaves
      // it as it is when it stays at half, more merge it with the next.
      uint32_t n = edit == kTakeInPlace ? 1 : kBlockPages / 4;
      ASSERT_EQ(children_take(tree, 1, 0, n, out.data()), 0);
      model.erase(model.begin(), model.begin() + n);
    }
    last = uint32_t(model.size() - 1);
    ASSERT_EQ(node_count(tree, model[last], -1, &slot), 0);
    EXPECT_EQ(slot, last) << "the page found last";
    ASSERT_EQ(find_node(tree, 1, last, 0, &found), 0);
    EXPECT_EQ(found, model[last]) << "the block found last";
    expect_list(1, model);
  }
}

// Appends at the end of a list in blocks fill blocks wholly, as a list built
// by appends is: the last block full, a run spread over new full ones.
TEST_F(PageBlocksTest, AppendsFillWholeBlocks) {
  std::vector<uint32_t> model = root_list_in_blocks(2 * kBlockPages);
  for (uint32_t run : {kBlockPages + 3, 2 * kBlockPages + 1, 1u}) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<uint32_t> more = pages(run);
    ASSERT_EQ(children_put(tree, 1, uint32_t(model.size()), run, more.data()), 0);
    model.insert(model.end(), more.begin(), more.end());
    ASSERT_TREE_OK(tree);
    expect_list(1, model);
    EXPECT_EQ(list_of(1)->blockCount, (model.size() + kBlockPages - 1) / kBlockPages);
  }
}

// A list goes back into its record from several blocks, every page in its
// place with its slot as its hint.
TEST_F(PageBlocksTest, ReleasedFromSeveralBlocks) {
  const uint32_t kFrom = 4 * kBlockPages;
  fresh_tree(kFrom);
  std::vector<uint32_t> model = pages(kFrom + 1);
  ASSERT_EQ(children_put(tree, 1, 0, kFrom + 1, model.data()), 0);
  std::vector<uint32_t> out(kFrom);
  ASSERT_EQ(children_take(tree, 1, 0, 1, out.data()), 0);
  model.erase(model.begin());
  ASSERT_TRUE(in_blocks(1));
  // Down to below half the threshold, from the end: still several blocks.
  uint32_t cut = uint32_t(model.size()) - (kFrom / 2 - 1);
  ASSERT_EQ(children_take(tree, 1, kFrom / 2 - 1, cut, out.data()), 0);
  model.resize(kFrom / 2 - 1);
  ASSERT_FALSE(in_blocks(1));
  ASSERT_TREE_OK(tree);
  expect_list(1, model);
  for (uint32_t k = 0; k < model.size(); ++k) EXPECT_EQ(raw_hint(model[k]), k);
}

// A put whose own record grows past the largest class fails, allocation by
// allocation, as a whole; so does the move of such a list into blocks.
TEST_F(PageBlocksTest, AllocationFailuresOfALargeRecord) {
  const uint32_t kLargePages = kBranchClasses[kBranchClassCount - 1] / 4 + 1;
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    fresh_tree(2);
    std::vector<uint32_t> run = pages(kLargePages);
    std::vector<uint32_t> one = pages(1);
    ASSERT_FALSE(in_blocks(1)); // the root made
    fault_arm(n);
    int32_t status = children_put(tree, 1, 0, kLargePages, run.data());
    if (status == 0) {
      status = children_put(tree, 1, 0, 1, one.data());
      if (status == 0) run.insert(run.begin(), one[0]);
    }
    bool fired = fault_fired();
    fault_disarm();
    ASSERT_TREE_OK(tree);
    if (!fired) break;
    ASSERT_TRUE(status == 0 || status == ZOTREE_E_NOMEM) << status;
  }
}

// A long list moving into blocks makes several allocations (the list, a
// sorted copy, the index, a block per 128 pages, the smaller record); the
// move is best effort, so each failure leaves the put done in the plain list
// or (when the put's own allocation fails) the put undone, and a half-made
// list is freed whole.
TEST_F(PageBlocksTest, AllocationFailuresWhileMovingIntoBlocks) {
  const uint32_t kBlocks = 3;
  uint32_t moveFailures = 0;
  for (uint32_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    fresh_tree(2);
    std::vector<uint32_t> model = pages(kBlocks * kBlockPages);
    ASSERT_EQ(children_put(tree, 1, 0, uint32_t(model.size()), model.data()), 0);
    ASSERT_FALSE(in_blocks(1));
    std::vector<uint32_t> one = pages(1);
    bool fired = false;
    int32_t status = put_failing(n, 0, one, &fired);
    ASSERT_TREE_OK(tree);
    if (status == 0) model.insert(model.begin(), one[0]);
    if (!fired) {
      ASSERT_EQ(status, 0);
      EXPECT_TRUE(in_blocks(1));
      expect_list(1, model);
      break;
    }
    ASSERT_TRUE(status == 0 || status == ZOTREE_E_NOMEM) << status;
    if (status == 0 && !in_blocks(1)) ++moveFailures;
    expect_list(1, model);
  }
  EXPECT_GE(moveFailures, kBlocks + 2) << "the list, its index and each block";
}

// A put that fails for memory may leave the spare blocks it reserved, more
// than an edit keeps. ZoTreeDone frees them at once; or the next put's
// split trims them, keeping live ones only (the splits after it take them).
TEST_F(PageBlocksTest, ReserveLeftByAFailedPutIsFreedOrTrimmed) {
  const uint32_t kRun = 4 * kBlockPages; // a put that reserves four spares
  bool leftSpares = false;
  for (bool doneAtOnce : {true, false}) {
    for (uint32_t n = 1;; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + (doneAtOnce ? ", then done" : ", then edited"));
      fresh_tree(2);
      std::vector<uint32_t> model = root_list_in_blocks(2 * kBlockPages);
      std::vector<uint32_t> run = pages(kRun);
      bool fired = false;
      int32_t status = put_failing(n, kBlockPages, run, &fired);
      if (!fired) break;
      ASSERT_EQ(status, ZOTREE_E_NOMEM);
      leftSpares |= list_of(1)->spareCount >= 2;
      if (doneAtOnce) continue;
      for (uint32_t length : {kRun + kBlockPages, kBlockPages, kBlockPages, kBlockPages}) {
        std::vector<uint32_t> more = pages(length);
        ASSERT_EQ(children_put(tree, 1, 0, length, more.data()), 0);
        model.insert(model.begin(), more.begin(), more.end());
      }
      ASSERT_TREE_OK(tree);
      expect_list(1, model);
    }
  }
  EXPECT_TRUE(leftSpares) << "no failed put left two spares";
}

// Lists of more pages than the largest record class holds sit in blocks of
// their own, linked for ZoTreeDone. Moving such lists into page blocks
// shrinks their records and unlinks their blocks: the middle of the links
// first, then the oldest, then the newest, and the links must hold.
TEST_F(PageBlocksTest, ShrinkingLargeRecordsKeepsTheirLinks) {
  const uint32_t kLargePages = kBranchClasses[kBranchClassCount - 1] / 4 + 1;
  std::vector<uint32_t> nodes = build_tree(tree, "2(1 1 1)");
  std::vector<std::vector<uint32_t>> models;
  for (uint32_t b = 1; b <= 3; ++b) {
    models.push_back(pages(kLargePages));
    ASSERT_EQ(children_put(tree, nodes[b], 0, kLargePages, models.back().data()), 0);
  }
  for (uint32_t b : {2u, 1u, 3u}) {
    std::vector<uint32_t> one = pages(1);
    ASSERT_EQ(children_put(tree, nodes[b], 0, 1, one.data()), 0);
    models[b - 1].insert(models[b - 1].begin(), one[0]);
    ASSERT_TRUE(in_blocks(nodes[b]));
    ASSERT_TREE_OK(tree);
  }
  for (uint32_t b = 1; b <= 3; ++b) expect_list(nodes[b], models[b - 1]);
}

} // namespace
