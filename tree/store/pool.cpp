// The index pool (store/pool.h) and node creation from it.
#include "store/pool.h"

#include "platform/alloc.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

// Indices drawn from nextIndex each time the pool runs dry.
constexpr int kPoolRefill = 6;

// The highest index ever drawn is kHighestIndex: only a restored index near
// the top brings a tree there.

// Unlinks entry from the pool and gives it back. An entry per drawn node
// cost a heap allocation and release, some 40 ns of a 60 ns append; given
// back to a spare list, refills reuse them. Each still counts as a block of
// the allocation seam, as before.
void pool_unlink(ZoTree *tree, PoolEntry *entry) {
  entry->prev->next = entry->next;
  entry->next->prev = entry->prev;
  --tree->poolCount;
  entry->next = tree->poolSpare;
  tree->poolSpare = entry;
  seam_give_blocks(1);
}

// A pool entry through the seam: a spare one, else fresh memory; null when
// the seam fails it or memory is exhausted.
PoolEntry *pool_entry_new(ZoTree *tree) {
  if (!seam_take_block()) return nullptr;
  PoolEntry *entry = tree->poolSpare;
  if (entry) {
    tree->poolSpare = entry->next;
    return entry;
  }
  entry = static_cast<PoolEntry *>(arena_alloc(sizeof(PoolEntry), false));
  if (!entry) seam_give_blocks(1);
  return entry;
}

// Appends up to six fresh indices at the pool's tail; stops at the first
// allocation that fails and at the highest index (the pool may then stay
// empty).
void pool_refill(ZoTree *tree) {
  for (int i = 0; i < kPoolRefill; ++i) {
    if (tree->nextIndex > kHighestIndex) return;
    PoolEntry *entry = pool_entry_new(tree);
    if (!entry) return;
    entry->poolIndex = tree->nextIndex++;
    entry->next = &tree->pool;
    entry->prev = tree->pool.prev;
    tree->pool.prev->next = entry;
    tree->pool.prev = entry;
    ++tree->poolCount;
  }
}

} // namespace

uint32_t pool_take_head(ZoTree *tree) {
  PoolEntry *entry = tree->pool.next;
  uint32_t index = entry->poolIndex;
  pool_unlink(tree, entry);
  return index;
}

// The pool holds at most six entries, all below nextIndex.
void pool_withdraw(ZoTree *tree, uint32_t index) {
  if (index >= tree->nextIndex) return;
  for (PoolEntry *entry = tree->pool.next; entry != &tree->pool; entry = entry->next) {
    if (entry->poolIndex != index) continue;
    pool_unlink(tree, entry);
    return;
  }
}

void pool_release_all(ZoTree *tree) {
  while (!pool_empty(tree)) pool_unlink(tree, tree->pool.next);
  while (PoolEntry *spare = tree->poolSpare) {
    tree->poolSpare = spare->next;
    arena_release(spare);
  }
}

int32_t node_new(ZoTree *tree, uint32_t level, uint32_t *out) {
  if (level == 1 || level > kMaxLevel) return ZOTREE_E_PARAM;
  if (pool_empty(tree)) pool_refill(tree);
  if (pool_empty(tree)) return ZOTREE_E_NOMEM;
  uint32_t index = pool_take_head(tree);
  int32_t status = node_create(tree, index, level);
  if (status != 0) return status;
  *out = index;
  return 0;
}

// ---- Export ----

// node_new; out may be null. ZOTREE_E_PARAM for a null tree.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeNew(ZoTree *tree, uint32_t level, uint32_t *out) {
  if (!tree) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  uint32_t index = 0;
  int32_t status = node_new(tree, level, &index);
  if (status == 0 && out) *out = index;
  return status;
}
