// The tree handle: making and destroying it, its attributes, the choice
// between plain and Ex notifications, and the do-nothing exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/alloc.h"
#include "store/node_access.h"
#include "wvtreen.h"

namespace {

// Shared by all the tests here, so a test that compares it must clear it first, or entries from an
// earlier test would stay in front of its own.
std::vector<std::string> g_log; // the plain callbacks have no client data

int32_t ZOTREE_CALL plain_high(ZoTree *, uint32_t) {
  g_log.push_back("plain high");
  return 0;
}
int32_t ZOTREE_CALL plain_created(ZoTree *, uint32_t, uint32_t) {
  g_log.push_back("plain created");
  return 0;
}
int32_t ZOTREE_CALL plain_freed(ZoTree *, uint32_t) {
  g_log.push_back("plain freed");
  return 0;
}
int32_t ZOTREE_CALL plain_done(ZoTree *) {
  g_log.push_back("plain done");
  return 0;
}
// The Ex callbacks write their arguments into the log text, so one comparison of the log checks
// the client data, the mark, index or level passed, and the order of the calls.
int32_t ZOTREE_CALL ex_high(ZoTree *, uintptr_t data, uint32_t mark) {
  g_log.push_back("ex high " + std::to_string(data) + " " + std::to_string(mark));
  return 0;
}
int32_t ZOTREE_CALL ex_created(ZoTree *, uintptr_t data, uint32_t index, uint32_t level) {
  g_log.push_back("ex created " + std::to_string(data) + " " + std::to_string(index) + " " +
                  std::to_string(level));
  return 0;
}
int32_t ZOTREE_CALL ex_freed(ZoTree *, uintptr_t data, uint32_t index) {
  g_log.push_back("ex freed " + std::to_string(data) + " " + std::to_string(index));
  return 0;
}
// ExFormWinsOverPlain uses this callback and still expects 0 from ZoTreeDone, which is how the 99
// is shown to have no effect.
int32_t ZOTREE_CALL ex_done(ZoTree *, uintptr_t data) {
  g_log.push_back("ex done " + std::to_string(data));
  return 99; // ignored
}

// Attributes travel as uintptr_t, so a callback must be cast to be set. The cast drops the
// signature: the compiler can't tell when a plain function is stored under an Ex code, and the
// call would then pass the wrong arguments.
template <typename F> uintptr_t word(F f) { return reinterpret_cast<uintptr_t>(f); }

using Log = std::vector<std::string>;

TEST(StoreHandle, NewAndDone) {
  // The count is compared with this starting value rather than with 0, so blocks held elsewhere in
  // the process don't disturb the check.
  int64_t start = alloc_outstanding();
  EXPECT_EQ(ZoTreeNew(nullptr), ZOTREE_E_PARAM);
  ZoTree *tree = reinterpret_cast<ZoTree *>(1);
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  ASSERT_NE(tree, nullptr);
  // Starts at 1 so that the 0 expected below must have been written by ZoTreeGet.
  uintptr_t v = 1;
  EXPECT_EQ(ZoTreeGet(tree, ZOTREE_ATTR_HIGH_WATER, &v), 0);
  EXPECT_EQ(v, 0u);
  // A tree whose nodes were never touched still says it is done.
  g_log.clear();
  ZoTreeSet(tree, ZOTREE_ATTR_TREE_DONE_PROC, word(&plain_done));
  EXPECT_EQ(ZoTreeDone(tree), 0);
  EXPECT_EQ(g_log, (Log{"plain done"}));
  EXPECT_EQ(ZoTreeDone(nullptr), 0);
  EXPECT_EQ(alloc_outstanding(), start);
}

TEST(StoreHandle, AttributesRoundTrip) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  // Codes that keep a whole uintptr_t and start at 0. The client values are left out because they
  // hold only 32 bits.
  const int32_t words[] = {256, 257, 258, 259, 263, 267, 268, 269, 270};
  // Pointer-sized where the host is: client data and callbacks keep every bit.
  uintptr_t big = sizeof(uintptr_t) > 4 ? uintptr_t(0xFEDCBA9876543210ull) : uintptr_t(0x87654321u);
  for (int32_t code : words) {
    uintptr_t v = 0;
    EXPECT_EQ(ZoTreeGet(tree, code, &v), 0) << code;
    EXPECT_EQ(v, 0u) << code;
    // Each code gets its own value: with 64-bit words 256 stores 0xFEDCBA9876543110 and 257 stores
    // one less. Reading back waits for a second loop, after every code is set, so two codes
    // sharing one field would show up.
    EXPECT_EQ(ZoTreeSet(tree, code, big - uintptr_t(code)), 0) << code;
  }
  for (int32_t code : words) {
    uintptr_t v = 0;
    EXPECT_EQ(ZoTreeGet(tree, code, &v), 0) << code;
    EXPECT_EQ(v, big - uintptr_t(code)) << code;
  }
  // The client values hold 32 bits and read back zero-extended.
  for (int32_t code : {ZOTREE_ATTR_CLIENT_VALUE1, ZOTREE_ATTR_CLIENT_VALUE2}) {
    uintptr_t v = 0;
    // Too wide a value is cut, not refused: on a 64-bit host 0xFEDCBA9876543210 reads back as
    // 0x76543210.
    EXPECT_EQ(ZoTreeSet(tree, code, big), 0);
    EXPECT_EQ(ZoTreeGet(tree, code, &v), 0);
    EXPECT_EQ(v, uintptr_t(uint32_t(big))) << code;
  }
  // Unknown codes and the read-only mark: refused both ways, nothing written.
  for (int32_t code : {260, 261, 262, 264, 255, 271, 0, -1}) {
    // 260 is the high-water mark, which can be read, so only its Set belongs among the refusals.
    // The read after the loop shows that the refused 7 left it at 0.
    if (code != 260) {
      uintptr_t v = 12345;
      EXPECT_EQ(ZoTreeGet(tree, code, &v), ZOTREE_E_TAG) << code;
      EXPECT_EQ(v, 12345u);
    }
    EXPECT_EQ(ZoTreeSet(tree, code, 7), ZOTREE_E_TAG) << code;
  }
  uintptr_t mark = 1;
  EXPECT_EQ(ZoTreeGet(tree, ZOTREE_ATTR_HIGH_WATER, &mark), 0);
  EXPECT_EQ(mark, 0u);

  uintptr_t v = 0;
  // 259 is a valid code, so these refusals can come only from the null pointers.
  EXPECT_EQ(ZoTreeSet(nullptr, 259, 1), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeGet(nullptr, 259, &v), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeGet(tree, 259, nullptr), ZOTREE_E_PARAM);
  // Every callback was set to garbage above: clear them before Done calls one.
  for (int32_t code : words) ZoTreeSet(tree, code, 0);
  EXPECT_EQ(ZoTreeDone(tree), 0);
}

TEST(StoreHandle, ExFormWinsOverPlain) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  // Both forms are set for all four events. The exact log comparison at the end then proves that a
  // plain callback isn't called in addition to its Ex form.
  ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, word(&plain_high));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC, word(&plain_created));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC, word(&plain_freed));
  ZoTreeSet(tree, ZOTREE_ATTR_TREE_DONE_PROC, word(&plain_done));
  ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC_EX, word(&ex_high));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC_EX, word(&ex_created));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC_EX, word(&ex_freed));
  ZoTreeSet(tree, ZOTREE_ATTR_TREE_DONE_PROC_EX, word(&ex_done));
  ZoTreeSet(tree, ZOTREE_ATTR_CLIENT_DATA, 4242);
  g_log.clear();
  uint8_t *r = nullptr;
  // Pinning node 1 of a fresh tree is enough to create it, at level 1, and that sends the
  // high-water and created notifications.
  ASSERT_EQ(node_pin(tree, 1, &r), 0);
  node_release(tree, 1);
  EXPECT_EQ(ZoTreeNodeFree(tree, 1), 0);
  EXPECT_EQ(ZoTreeDone(tree), 0);
  // The high-water call comes before the created call and reports 26 although only index 1 was
  // touched, so the mark is not the highest index in use. Node 1 is freed before ZoTreeDone, which
  // doesn't report it a second time.
  EXPECT_EQ(g_log, (Log{"ex high 4242 26", "ex created 4242 1 1", "ex freed 4242 1", "ex done 4242"}));
}

TEST(StoreHandle, PlainFormsServeWithoutEx) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  ZoTreeSet(tree, ZOTREE_ATTR_HIGH_WATER_PROC, word(&plain_high));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_CREATED_PROC, word(&plain_created));
  ZoTreeSet(tree, ZOTREE_ATTR_NODE_FREED_PROC, word(&plain_freed));
  ZoTreeSet(tree, ZOTREE_ATTR_TREE_DONE_PROC, word(&plain_done));
  g_log.clear();
  uint32_t index = 0;
  // Here the node comes from ZoTreeNodeNew instead of a pin, and the notifications arrive in the
  // same order, one of each.
  ASSERT_EQ(ZoTreeNodeNew(tree, 0, &index), 0);
  EXPECT_EQ(ZoTreeNodeFree(tree, index), 0);
  EXPECT_EQ(ZoTreeDone(tree), 0);
  EXPECT_EQ(g_log, (Log{"plain high", "plain created", "plain freed", "plain done"}));
}

TEST(StoreHandle, DoNothingExportsSucceed) {
  // All bits set makes no usable pointer or handle, so an export that followed one of its
  // arguments would most likely crash here instead of returning 0. No tree is needed either.
  const uintptr_t x = ~uintptr_t(0);
  EXPECT_EQ(ZoTreeCommitPages(x, 0, x, 1), 0);
  EXPECT_EQ(ZoTreeLockWaitAdd(x, 0, x, 1), 0);
  EXPECT_EQ(ZoTreeUnlockOldParents(x, 0, x, 1), 0);
  EXPECT_EQ(ZoTreePDCLockParents(x, 0, x, 1, x), 0);
  EXPECT_EQ(ZoTreePDCUnlockParents(x, 0, x, 1, x), 0);
  EXPECT_EQ(ZoTreeSaveLock(x, 0, x), 0);
  EXPECT_EQ(ZoTreeUnsaveLock(x, 0, x), 0);
  EXPECT_EQ(ZoTreeLockWaitNew(x, 0), 0);
  EXPECT_EQ(ZoTreeLockWaitFree(x, 0), 0);
  EXPECT_EQ(ZoTreeLockWaitUnlock(x, 0), 0);
  EXPECT_EQ(ZoTreeLockWaitWait(x, 0), 0);
}

} // namespace
