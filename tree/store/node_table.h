// The node table: every record of a tree, found by its node index through a
// direct map of the 32-bit index space, with no hashing.
//
// Layout: a radix map, as processor page tables and kernel radix trees lay
// theirs out, in two parts. Indices below 2^20, which every tree draws from
// (ZoTreeNodeNew counts up from 2), go through the low directory: bits 19..8
// pick one of up to 4096 leaves, bits 7..0 one of a leaf's 256 record
// pointers. The directory starts at 16 leaves (4,096 indices) and doubles as
// indices rise, so a small tree pays 128 bytes for it, not 32 KiB. Indices
// above (a restore may bring any up to the top of the range) go through a
// top level of 4096 mid levels, made only when the first such index
// appears, each of 4096 leaves. A lookup below 2^20 is two dependent loads
// (the directory's address does not depend on the index) and one more for
// the record; a tree of 10^6 pages uses a 32 KiB directory, which stays in
// cache, and 3,900 leaves.
//
// What came from where. Page tables: fixed fan-outs and levels made only
// when an index below them appears, so a sparse map costs per range used,
// never per largest index, and no address space is reserved (the DLL and
// the WebAssembly build are 32-bit). The kernel's radix tree (its XArray)
// keeps 64 slots per level to keep sparse trees small, at the price of five
// levels for 32 bits; here the dense low range gets wide levels instead: two
// loads above the record where 64-slot levels would take four. Like the
// XArray's root, which grows in height only as indices need it, the low
// directory grows only as far as the indices drawn. The leaf is small, 256
// slots (2 KiB, 1 KiB on 32-bit builds), as Judy arrays keep their lowest
// level small, so a restore scattering indices over the range costs at most
// a leaf per record plus a 32 KiB mid level per 2^20 range it touches.
// Judy's compressed levels were left out: they trade a branch per level for
// memory that dense trees do not need.
//
// Several records of one index: a new record hides the older one (a
// restore's record over a node of the tree). Nothing reaches a hidden record
// again through the library (the only record ever taken away is one that
// raised the high-water mark, above every index with a record), but hidden
// records are kept, in a list, until the tree is done: they cost what they
// cost in the hashed cache before, they keep the walk budget (records made,
// hidden ones included) exactly as it was, and table_record_drop can show a
// hidden one again, so the table answers as a stack of records per index.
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

constexpr uint32_t kLowFirstLeaves = 16;
constexpr uint32_t kLowIndices = kMidSlots << kLeafBits; // 2^20

struct NodeTable {
  TableLeaf **low;    // leaves of the indices below lowLeaves * 256
  uint32_t lowLeaves; // entries of low: 16, doubling up to kMidSlots
  TableMid **top; // kTopSlots mid levels for indices from 2^20 on; null until one is used (entry 0 unused)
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
  if ((index >> kLeafBits) < table->lowLeaves) {
    const TableLeaf *leaf = table->low[index >> kLeafBits];
    return leaf ? leaf->record[index & (kLeafSlots - 1)] : nullptr;
  }
  if (index < kLowIndices || !table->top) return nullptr;
  const TableMid *mid = table->top[index >> (kLeafBits + kMidBits)];
  if (!mid) return nullptr;
  const TableLeaf *leaf = mid->leaf[(index >> kLeafBits) & (kMidSlots - 1)];
  return leaf ? leaf->record[index & (kLeafSlots - 1)] : nullptr;
}

// Makes the table of tree (the header from the local heap, the first 16
// entries of the low directory, which every tree uses, from arena memory)
// and stores it in tree->nodeTable. ZOTREE_E_NOMEM when either fails; the
// tree then has no table and nothing is leaked.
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
  for (uint32_t m = 0; m < table->lowLeaves; ++m) {
    const TableLeaf *leaf = table->low[m];
    if (!leaf) continue;
    for (uint32_t l = 0; l < kLeafSlots; ++l) {
      if (leaf->record[l]) visit((m << kLeafBits) | l, leaf->record[l]);
    }
  }
  for (uint32_t t = 1; table->top && t < kTopSlots; ++t) {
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
