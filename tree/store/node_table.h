// The node table: every record of a tree, found by its node index through a
// direct map of the 32-bit index space, with no hashing.
//
// Layout: a three-level radix map, as processor page tables and kernel
// radix trees lay theirs out. Bits 31..20 of an index pick one of 4096 mid
// levels, held inline in the table; bits 19..8 pick one of a mid level's
// 4096 leaves; bits 7..0 one of a leaf's 256 record pointers. A lookup is
// three dependent loads, of which the first two hit the cache in any walk:
// a tree of 10^6 pages uses one mid level (32 KiB on 64-bit builds) and
// 4,000 leaves, and the leaf slot is read together with the record it
// names in the slab.
//
// What came from where. Page tables: fixed fan-outs and levels made only
// when an index below them appears, so a sparse map costs per range used,
// never per largest index, and no address space is reserved (the DLL and
// the WebAssembly build are 32-bit). The kernel's radix tree (its XArray)
// keeps 64 slots per level to keep sparse trees small, at the price of five
// levels for 32 bits; here the indices a tree draws are dense from 2 upward,
// so wide levels pay: two loads above the leaf instead of four. The leaf
// is small, 256 slots (2 KiB, 1 KiB on 32-bit builds), as Judy arrays keep
// their lowest level small, so a restore scattering indices over the range
// costs at most a leaf per record plus a 32 KiB mid level per 2^20 range
// it touches. Judy's compressed levels were left out: they trade a branch
// per level for memory that dense trees do not need.
//
// Several records of one index: a new record hides the older one (a
// restore's record over a node of the tree). Hidden records are out of the
// map but kept until the tree is done, in a list, because a refused
// high-water notification takes the newest away again and the older one is
// then found once more. The walk budget counts them (records made).
#ifndef WVTREEN_STORE_NODE_TABLE_H
#define WVTREEN_STORE_NODE_TABLE_H

#include <cstddef>
#include <cstdint>

#include "store/arena.h"
#include "store/handle.h"

constexpr uint32_t kLeafBits = 8;
constexpr uint32_t kMidBits = 12;
constexpr uint32_t kTopBits = 32 - kLeafBits - kMidBits;
constexpr uint32_t kLeafSlots = 1u << kLeafBits;
constexpr uint32_t kMidSlots = 1u << kMidBits;
constexpr uint32_t kTopSlots = 1u << kTopBits;

struct TableLeaf {
  uint8_t *record[kLeafSlots]; // newest record of the index, or null
};
struct TableMid {
  TableLeaf *leaf[kMidSlots];
};

// A record hidden by a newer one of its index.
struct HiddenRecord {
  uint32_t index;
  uint8_t *record;
};

struct NodeTable {
  TableLeaf **low; // top[0]'s leaves: the indices below 2^20, which every tree draws from
  TableMid *top[kTopSlots];
  uint32_t recordCount; // records made and not taken away, hidden ones included
  uint32_t hiddenCount; // entries of hidden in use
  uint32_t hiddenRoom;  // entries hidden has room for
  HiddenRecord *hidden; // oldest first; null until a record is hidden
  Arena arena;
};

// The newest record of index, or null. Below 2^20 the first level is
// skipped: its one mid level's leaves are reached from a pointer that does
// not depend on the index, so the loads from index to record are two.
inline uint8_t *table_find(const NodeTable *table, uint32_t index) {
  if (index < (1u << (kLeafBits + kMidBits))) {
    const TableLeaf *leaf = table->low[index >> kLeafBits];
    return leaf ? leaf->record[index & (kLeafSlots - 1)] : nullptr;
  }
  const TableMid *mid = table->top[index >> (kLeafBits + kMidBits)];
  if (!mid) return nullptr;
  const TableLeaf *leaf = mid->leaf[(index >> kLeafBits) & (kMidSlots - 1)];
  return leaf ? leaf->record[index & (kLeafSlots - 1)] : nullptr;
}

// Makes the table of tree (the header from the local heap, the mid level of
// indices below 2^20, which every tree uses, from block allocation) and
// stores it in tree->nodeTable. ZOTREE_E_NOMEM when either fails; the tree
// then has no table and nothing is leaked.
int32_t table_make(ZoTree *tree);
// Releases every record, level and the header. Null is ignored.
void table_destroy(NodeTable *table);

// Makes a record of size bytes for index (zero-filled when zero is set) and
// makes it the newest of its index; an older one becomes hidden. Passes the
// allocation seam once. Null when memory is exhausted; nothing changes then.
uint8_t *table_record_new(NodeTable *table, uint32_t index, uint32_t size, bool zero);
// Replaces the newest record of index by record (a copy made by
// table_record_copy) and frees the old one.
void table_record_replace(NodeTable *table, uint32_t index, uint8_t *record);
// A record of size bytes outside the map, to become index's through
// table_record_replace; one pass of the seam. Null when memory is exhausted.
uint8_t *table_record_spare(NodeTable *table, uint32_t size);
// Takes the newest record of index away and frees it; the record it hid, if
// any, is the newest again.
void table_record_drop(NodeTable *table, uint32_t index);

// Visits every record, hidden ones included; for checks in tests.
template <typename F> void table_each_record(const NodeTable *table, F visit) {
  for (uint32_t t = 0; t < kTopSlots; ++t) {
    const TableMid *mid = table->top[t];
    if (!mid) continue;
    for (uint32_t m = 0; m < kMidSlots; ++m) {
      const TableLeaf *leaf = mid->leaf[m];
      if (!leaf) continue;
      for (uint32_t l = 0; l < kLeafSlots; ++l) {
        if (leaf->record[l]) visit((t << (kLeafBits + kMidBits)) | (m << kLeafBits) | l, leaf->record[l]);
      }
    }
  }
  for (uint32_t h = 0; h < table->hiddenCount; ++h) visit(table->hidden[h].index, table->hidden[h].record);
}

#endif
