// The deep-tree helper header: roots of any level, level-1 branches, and
// the in-memory streams they travel through.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "store/node_access.h"
#include "store/record.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"

namespace {

// File-scope because the C notifications below are plain functions with no context of their own; a
// test that reads these lists must clear them first.
std::vector<uint32_t> highWaterMarks;
std::vector<uint32_t> createdNodes;

int32_t ZOTREE_CALL record_high_water(ZoTree *, uint32_t mark) {
  highWaterMarks.push_back(mark);
  return 0;
}
// Returning 0 accepts the node. A nonzero return would become the status of the call that creates
// it, as HppNotify shows with -77.
int32_t ZOTREE_CALL record_created(ZoTree *, uint32_t index, uint32_t) {
  createdNodes.push_back(index);
  return 0;
}

// The level in node's record, read quietly.
uint32_t level_of(ZoTree *tree, uint32_t node) {
  // Starts null so that a failed pin can be told from a good one. EXPECT is used since ASSERT
  // cannot return from a function with a result; 999 lies beyond the highest level, 255, so the
  // caller's comparison fails too.
  uint8_t *record = nullptr;
  EXPECT_EQ(node_pin_quiet(tree, node, &record), 0) << node;
  if (!record) return 999;
  uint32_t level = rec_level(record);
  // The level is copied out first, since the record pointer is held only for as long as the pin.
  node_release(tree, node);
  return level;
}

// Destroys the tree at the end of a test, on ASSERT paths too.
struct TreeDone {
  // A reference to the caller's pointer, not a copy: the guard is declared while the pointer is
  // still null and must destroy whatever tree is stored there later.
  ZoTree *&tree;
  ~TreeDone() { ZoTreeDone(tree); }
};

uint32_t total(ZoTree *tree, uint32_t node, int32_t level) {
  // A failed call and an empty tree can both leave 0 here, so the status is checked as well as the
  // count.
  uint32_t count = 0;
  EXPECT_EQ(ZoTreeTotalCounts(tree, node, level, &count), 0);
  return count;
}

TEST(DeepRoot, RootsOfAnyLevel) {
  // Level 1 is what a plain tree gets by itself, and 255 is the highest level accepted, since 256
  // is refused below.
  for (uint32_t level : {1u, 2u, 5u, 255u}) {
    // Without these clears the second level would find {26, 26} in the marks and fail.
    highWaterMarks.clear();
    createdNodes.clear();
    ZoTree *tree = nullptr;
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    // Both notifications go in before the root is set, because the high-water mark is reported
    // during that call.
    ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, uintptr_t(&record_high_water));
    ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC, uintptr_t(&record_created));
    ASSERT_EQ(ZoDeepSetRoot(tree, level), 0) << level;
    EXPECT_EQ(level_of(tree, 1), level);
    EXPECT_EQ(total(tree, 1, 0), 0u);
    EXPECT_EQ(highWaterMarks, std::vector<uint32_t>{26});
    // A root made on first use does announce itself ("created 1 1" in HppNotify), so the empty
    // list tells the two routes apart.
    EXPECT_TRUE(createdNodes.empty()) << "the root came from a stream";
    EXPECT_TREE_OK(tree);
    ZoTreeDone(tree);
  }
}

TEST(DeepRoot, Refusals) {
  ZoTree *tree = nullptr;
  EXPECT_EQ(ZoDeepSetRoot(nullptr, 2), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoDeepTreeNew(nullptr, 2), ZOTREE_E_PARAM);
  // Level 0 is the level of pages, so it cannot be a root; together with 256 below, this pins the
  // accepted range to 1..255.
  EXPECT_EQ(ZoDeepTreeNew(&tree, 0), ZOTREE_E_PARAM);
  // A refused call must leave the caller's pointer null, so there is nothing to destroy here.
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(ZoDeepTreeNew(&tree, 256), ZOTREE_E_PARAM);
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  uint32_t page = 0;
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &page), 0);
  // A record exists already: the root must not be replaced under it.
  EXPECT_EQ(ZoDeepSetRoot(tree, 3), ZOTREE_E_PARAM);
  uint32_t count = 0;
  // Read through the counts: a level-3 root would accept a count of level 2, as the next test
  // does, while a level-1 root has nothing that high to count.
  EXPECT_EQ(ZoTreeTotalCounts(tree, 1, 2, &count), ZOTREE_E_PARAM) << "the root kept level 1";
  ZoTreeDone(tree);
}

// A client builds root(3) > section(2) > chapter(1) > pages with ZoTreeNodeAdd
// once the helper has made the level-1 branches.
TEST(DeepBranch, LevelOneBranchesArePlacedLikeAnyNode) {
  ZoTree *tree = nullptr;
  // Set up before the first ASSERT, which returns from the test at once and would skip a
  // ZoTreeDone written at the end.
  TreeDone done{tree};
  ASSERT_EQ(ZoDeepTreeNew(&tree, 3), 0);
  uint32_t chapter = 0, p1 = 0, p2 = 0, chapter2 = 0, p3 = 0;
  ASSERT_EQ(ZoDeepNodeNew(tree, 1, &chapter), 0);
  EXPECT_EQ(level_of(tree, chapter), 1u) << "the branch hides the drawn page";
  uint32_t added = 0, section = 0;
  // Adding after the root puts a level-1 node under a level-3 one, so a level-2 section has to be
  // made between them. The call still reports the chapter as the added node, which is why the
  // section is looked up as its parent.
  ASSERT_EQ(ZoTreeNodeAdd(tree, 1, chapter, &added), 0);
  EXPECT_EQ(added, chapter);
  ASSERT_EQ(ZoTreeParent(tree, chapter, &section), 0);
  EXPECT_EQ(level_of(tree, section), 2u) << "an intermediate section was made";
  ASSERT_EQ(ZoDeepNodeNew(tree, 0, &p1), 0);
  // Each add names the node to follow in pre-order. After the chapter, p1 becomes its first child;
  // after p1, a page of the same level, p2 becomes a peer.
  ASSERT_EQ(ZoTreeNodeAdd(tree, chapter, p1, nullptr), 0);
  ASSERT_EQ(ZoDeepNodeNew(tree, 0, &p2), 0);
  ASSERT_EQ(ZoTreeNodeAdd(tree, p1, p2, nullptr), 0);
  ASSERT_EQ(ZoDeepNodeNew(tree, 1, &chapter2), 0);
  // A chapter cannot sit inside a page or another chapter, so adding it after p2 climbs to the
  // section and makes it a peer of the first chapter. The parent check further down confirms that
  // no second section appeared.
  ASSERT_EQ(ZoTreeNodeAdd(tree, p2, chapter2, nullptr), 0);
  ASSERT_EQ(ZoDeepNodeNew(tree, 0, &p3), 0);
  ASSERT_EQ(ZoTreeNodeAdd(tree, chapter2, p3, nullptr), 0);
  EXPECT_TREE_OK(tree);
  // The tree is root(section(chapter(p1 p2) chapter2(p3))): one section, two chapters and three
  // pages, of which two lie under the first chapter.
  EXPECT_EQ(total(tree, 1, 2), 1u);
  EXPECT_EQ(total(tree, 1, 1), 2u);
  EXPECT_EQ(total(tree, 1, 0), 3u);
  EXPECT_EQ(total(tree, chapter, 0), 2u);
  uint32_t parent = 0;
  ASSERT_EQ(ZoTreeParent(tree, chapter2, &parent), 0);
  EXPECT_EQ(parent, section);

  // Indices are never handed out twice.
  uint32_t later = 0;
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &later), 0);
  for (uint32_t used : {section, chapter, p1, p2, chapter2, p3}) EXPECT_NE(later, used);

  // The whole tree travels through an in-memory stream.
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  ASSERT_EQ(ZoTreeSaveBranch(tree, 1, 0, &buffer, ZoDeepStreamOps()), 0);
  ZoTree *copy = nullptr;
  // Guards are destroyed in reverse order, so the copy goes before the tree it was made from.
  TreeDone copyDone{copy};
  ASSERT_EQ(ZoTreeNew(&copy), 0);
  EXPECT_EQ(ZoTreeRestoreBranch(copy, &buffer, ZoDeepStreamOps()), 0);
  // Freed before the shapes are compared, so the copy has to stand without the stream's bytes.
  ZoDeepBufferFree(&buffer);
  EXPECT_EQ(shape(copy), shape(tree));
  EXPECT_TREE_OK(copy);
}

TEST(DeepBranch, OtherLevelsGoStraightToNodeNew) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoDeepTreeNew(&tree, 4), 0);
  uint32_t index = 0;
  // The node is never added to the tree; its level is read from its own record.
  ASSERT_EQ(ZoDeepNodeNew(tree, 3, &index), 0);
  EXPECT_EQ(level_of(tree, index), 3u);
  EXPECT_EQ(ZoDeepNodeNew(tree, 256, &index), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoDeepNodeNew(nullptr, 1, &index), ZOTREE_E_PARAM);
  ZoTreeDone(tree);
}

// ---- In-memory streams ----

TEST(DeepStreams, SaveFillsTheBufferAndAFailedSaveEmptiesIt) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  // In the outline each number is a level and the brackets hold the children: a level-2 root, two
  // level-1 sections, and three pages split two and one.
  build_tree(tree, "2(1(0 0) 1(0))");
  ZoDeepBuffer buffer = ZODEEP_BUFFER_INIT;
  ASSERT_EQ(ZoTreeSaveBranch(tree, 1, 0, &buffer, ZoDeepStreamOps()), 0);
  // root 18+24+8, two sections 18+12+8 and 18+12+4, three pages of 14, mark
  EXPECT_EQ(buffer.size, 50u + 38u + 34u + 3 * 14u + 4u);
  EXPECT_EQ(std::memcmp(buffer.bytes + buffer.size - 4, "\x34\x12\0\0", 4), 0);
  // Saving again replaces the bytes rather than appending.
  ASSERT_EQ(ZoTreeSaveBranch(tree, 1, 0, &buffer, ZoDeepStreamOps()), 0);
  // 50 + 38 + 34 + 42 + 4 = 168 as before; appending would have given 336.
  EXPECT_EQ(buffer.size, 168u);
  // Node 77 does not exist in this six-node tree. The buffer still holds the last good save, which
  // the failure must drop; with its bytes null there is nothing left to free at the end.
  EXPECT_EQ(ZoTreeSaveBranch(tree, 77, 0, &buffer, ZoDeepStreamOps()), ZOTREE_E_PARAM);
  EXPECT_EQ(buffer.size, 0u);
  EXPECT_EQ(buffer.bytes, nullptr);
  ZoTreeDone(tree);
}

TEST(DeepStreams, HandlesMapToOpenStreams) {
  const ZoTreeStreamOps *ops = ZoDeepStreamOps();
  ZoDeepBuffer a = ZODEEP_BUFFER_INIT, b = ZODEEP_BUFFER_INIT;
  int32_t wa = ops->create(&a, 0, 0, 0, 0);
  int32_t wb = ops->create(&b, 0, 0, 0, 0);
  ASSERT_GE(wa, 0);
  ASSERT_GE(wb, 0);
  EXPECT_NE(wa, wb);
  // The writes to the two handles are interleaved, so bytes sent to the wrong buffer would show up
  // in the reads below.
  EXPECT_EQ(ops->write(wa, "hello", 5), 0);
  EXPECT_EQ(ops->write(wb, "xy", 2), 0);
  EXPECT_EQ(ops->write(wa, " world", 6), 0);
  EXPECT_EQ(ops->close(wa), 0);
  EXPECT_EQ(ops->close(wa), ZOTREE_E_PARAM);
  EXPECT_EQ(ops->write(wa, "late", 4), ZOTREE_E_PARAM);
  EXPECT_EQ(ops->close(wb), 0);

  // Two readers of one buffer keep their own positions.
  int32_t r1 = ops->open(&a, 0, 0, 0, 64);
  int32_t r2 = ops->open(&a, 0, 0, 0, 64);
  char text[16] = {};
  // A read returns the number of bytes it got, whereas a write returns 0 for success.
  EXPECT_EQ(ops->read(r1, text, 5), 5);
  EXPECT_EQ(std::string(text, 5), "hello");
  EXPECT_EQ(ops->read(r2, text, 2), 2);
  // The buffer holds 11 bytes and 5 are gone, so asking for 16 gives the remaining 6; the next
  // read gives 0.
  EXPECT_EQ(ops->read(r1, text, 16), 6) << "fewer only at the end";
  EXPECT_EQ(std::string(text, 6), " world");
  EXPECT_EQ(ops->read(r1, text, 16), 0);
  EXPECT_EQ(ops->write(r2, "x", 1), ZOTREE_E_PARAM) << "opened for reading";
  EXPECT_EQ(ops->close(r1), 0);
  EXPECT_EQ(ops->close(r2), 0);
  // A read on a closed handle gives 0, the same as at the end, while write and close report a bad
  // parameter.
  EXPECT_EQ(ops->read(r1, text, 4), 0);
  // Valid handles run from 0 to ZODEEP_MAX_OPEN - 1, so both neighbours of that range are tried.
  EXPECT_EQ(ops->close(-1), ZOTREE_E_PARAM);
  EXPECT_EQ(ops->close(ZODEEP_MAX_OPEN), ZOTREE_E_PARAM);

  EXPECT_EQ(ops->create(nullptr, 0, 0, 0, 0), ZOTREE_E_PARAM);
  EXPECT_EQ(ops->open(nullptr, 0, 0, 0, 64), ZOTREE_E_PARAM);

  // The table is small and says so when full.
  std::vector<int32_t> handles;
  // Fills every slot, which works only if all the handles opened above were given back; one left
  // open would make the last open fail.
  for (int i = 0; i < ZODEEP_MAX_OPEN; ++i) handles.push_back(ops->open(&a, 0, 0, 0, 64));
  for (int32_t h : handles) EXPECT_GE(h, 0);
  EXPECT_EQ(ops->open(&a, 0, 0, 0, 64), ZOTREE_E_NOMEM);
  // The table outlives this test, so the slots must be free again for later ones.
  for (int32_t h : handles) EXPECT_EQ(ops->close(h), 0);

  // Removing a stream frees its buffer, so unlike b it needs no ZoDeepBufferFree.
  EXPECT_EQ(ops->remove(&a, 0), 0);
  EXPECT_EQ(a.bytes, nullptr);
  ZoDeepBufferFree(&b);
}

TEST(DeepStreams, BuffersGrowAndBorrowedBytesAreNeverFreed) {
  const ZoTreeStreamOps *ops = ZoDeepStreamOps();
  std::vector<uint8_t> pattern(100000);
  // The bytes wrap at 256 (index 37 gives 259, stored as 3) and repeat every 256 bytes. A
  // 1000-byte block is no multiple of that, so a lost or swapped block changes the contents.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7);
  // A buffer over the caller's bytes: read as they stand, forgotten on create.
  uint8_t borrowed[3] = {1, 2, 3};
  // A size of 3 with a zero last field describes bytes the buffer does not own. They live on the
  // stack here, so freeing them would be an error.
  ZoDeepBuffer buffer = {borrowed, 3, 0};
  int32_t h = ops->create(&buffer, 0, 0, 0, 0);
  ASSERT_GE(h, 0);
  // One hundred writes of 1000 bytes make the buffer grow many times over from nothing.
  for (size_t at = 0; at < pattern.size(); at += 1000) ASSERT_EQ(ops->write(h, &pattern[at], 1000), 0);
  EXPECT_EQ(ops->close(h), 0);
  EXPECT_NE(buffer.bytes, borrowed);
  ASSERT_EQ(buffer.size, pattern.size());
  EXPECT_EQ(std::memcmp(buffer.bytes, pattern.data(), pattern.size()), 0);
  // The first pattern byte is 0, so a write into the borrowed array would have changed this 1.
  EXPECT_EQ(borrowed[0], 1);
  ZoDeepBufferFree(&buffer);
  EXPECT_EQ(buffer.capacity, 0u);
}

} // namespace
