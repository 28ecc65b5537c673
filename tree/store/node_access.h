// Node access: the one module through which every other part of the library
// pins and releases records, allocates and resizes them, and creates and
// frees nodes. No other file looks a record up in the node table.
//
// A record pointer is valid only while its node is pinned and no resize of
// that node has happened since it was taken: after a resize, pin again.
// Releases are by index, never by pointer, because a resize may replace the
// record while the node is pinned.
#ifndef WVTREEN_STORE_NODE_ACCESS_H
#define WVTREEN_STORE_NODE_ACCESS_H

#include <cstddef>
#include <cstdint>

#include "platform/assert.h"
#include "store/arena.h"
#include "store/child_list.h"
#include "store/handle.h"
#include "store/node_table.h"
#include "store/record.h"
#include "wvtreen.h"

// Counts a pin taken (+1) or given back (-1) in builds that check that no
// export leaves one behind; nothing otherwise.
inline void pin_count_change(ZoTree *tree, int32_t change) {
  if (WVTREEN_ASSERTS) tree->pinsHeld += change;
}

// The record of index, pinned, when the table holds one; else null, with
// nothing pinned, shown or made. The table must exist. The step every pin
// variant begins with: three loads and the pin count, which shares the
// record's cache line.
inline void node_pin_record(ZoTree *tree, uint8_t *record);
inline uint8_t *node_pin_in_table(ZoTree *tree, uint32_t index) {
  uint8_t *found = table_find(tree->nodeTable, index);
  if (found) node_pin_record(tree, found);
  return found;
}
// Pins record again: one this call found (and so holds) and has not edited
// since, which saves a walk a second lookup of its index.
inline void node_pin_record(ZoTree *tree, uint8_t *record) {
  arena_pin_add(record, +1);
  pin_count_change(tree, +1);
}

// The common case of every pin variant below, a record already in the
// table: pins it into *record, or answers false having written nothing.
// Each variant hands every other case to its _slow full path.
inline bool node_pin_fast(ZoTree *tree, uint32_t index, uint8_t **record) {
  // Index 0 has no record: its slot is never filled.
  uint8_t *found = tree && record && tree->nodeTable ? node_pin_in_table(tree, index) : nullptr;
  if (!found) return false;
  *record = found;
  return true;
}

// Pins index and gives its record. ZOTREE_E_PARAM for a null tree or index 0;
// makes the node table on first use (ZOTREE_E_NOMEM); the first access of
// index 1 creates the root (level 1); any other unknown index shows the
// bad-node message and gives ZOTREE_E_PARAM.
int32_t node_pin_slow(ZoTree *tree, uint32_t index, uint8_t **record);
inline int32_t node_pin(ZoTree *tree, uint32_t index, uint8_t **record) {
  return node_pin_fast(tree, index, record) ? 0 : node_pin_slow(tree, index, record);
}
// As node_pin, but an unknown index gives ZOTREE_E_PARAM quietly: no message,
// no root creation, and no table is made (without one no record exists).
// For checks that only ask whether a record exists.
int32_t node_pin_quiet_slow(ZoTree *tree, uint32_t index, uint8_t **record);
inline int32_t node_pin_quiet(ZoTree *tree, uint32_t index, uint8_t **record) {
  return node_pin_fast(tree, index, record) ? 0 : node_pin_quiet_slow(tree, index, record);
}
// As node_pin, but index 1 without a record is refused like any other
// unknown index instead of creating the root. For the entries of a child
// list, read while the list's record is pinned: the root's creation would
// call the client (the node-created notification), and the client may
// resize that record. No sound list holds index 1.
int32_t node_pin_listed_slow(ZoTree *tree, uint32_t index, uint8_t **record);
inline int32_t node_pin_listed(ZoTree *tree, uint32_t index, uint8_t **record) {
  return node_pin_fast(tree, index, record) ? 0 : node_pin_listed_slow(tree, index, record);
}
// Asks for the record of index ahead of its pin, for a run that will pin it
// a few steps on: a hint to the processor, no pin and no check.
inline void node_prefetch(ZoTree *tree, uint32_t index) {
  __builtin_prefetch(table_find(tree->nodeTable, index));
}
// The record of index, which the caller holds pinned, found again after a
// resize replaced it (record_resize); not pinned a second time.
inline uint8_t *node_record_again(ZoTree *tree, uint32_t index) { return table_find(tree->nodeTable, index); }
// Unpins index; an index without a record is ignored. Pins are counted only
// in builds with WVTREEN_ASSERTS (store/arena.h): elsewhere a release costs
// nothing.
inline void node_release(ZoTree *tree, uint32_t index) {
  if (!WVTREEN_ASSERTS || !tree || !tree->nodeTable) return;
  uint8_t *found = table_find(tree->nodeTable, index);
  if (!found) return;
  // A release of a record nothing pins gives back another call's pin.
  WVTREEN_ASSERT(arena_pins(found) != 0);
  arena_pin_add(found, -1);
  pin_count_change(tree, -1);
}
// Whether pins are counted (builds with WVTREEN_ASSERTS); without, every
// record has 0 pins at all times.
constexpr bool kPinsCounted = WVTREEN_ASSERTS != 0;
// Pins outstanding on index's newest record; 0 without one. For checks.
inline uint32_t node_pins(const ZoTree *tree, uint32_t index) {
  const uint8_t *found = tree && tree->nodeTable ? table_find(tree->nodeTable, index) : nullptr;
  return found ? arena_pins(found) : 0;
}

// A pin released when the scope ends, for functions with several ways out.
// record is null when the pin failed (status then says why).
struct ScopedPin {
  ZoTree *tree;
  uint32_t index;
  uint8_t *record;
  int32_t status;

  ScopedPin(ZoTree *t, uint32_t i) : tree(t), index(i), record(nullptr) {
    status = node_pin(t, i, &record);
    if (status != 0) record = nullptr;
  }
  ~ScopedPin() {
    if (record) node_release(tree, index);
  }
  ScopedPin(const ScopedPin &) = delete;
  ScopedPin &operator=(const ScopedPin &) = delete;
};

// Checks, in builds with WVTREEN_ASSERTS, that an export gives back every
// pin it took: between two exported calls nothing is pinned. Compared with
// the count at entry, so an export a client calls from a notification
// inside another one is held to the same rule. Every export that takes a
// tree declares it, through EXPORT_PIN_CHECK, once its own argument checks
// are done (ZoTreeDone excepted: it frees the tree).
struct PinBalanceCheck {
#if WVTREEN_ASSERTS
  ZoTree *tree;
  int32_t pinsAtEntry;
  explicit PinBalanceCheck(ZoTree *t) : tree(t), pinsAtEntry(t ? t->pinsHeld : 0) {}
  ~PinBalanceCheck() { WVTREEN_ASSERT(!tree || tree->pinsHeld == pinsAtEntry); }
#else
  explicit PinBalanceCheck(ZoTree *) {}
#endif
};
#define EXPORT_PIN_CHECK(tree) PinBalanceCheck pinBalanceCheck(tree)
// Size in bytes of a pinned record.
inline size_t node_record_size(const uint8_t *record) { return arena_record_size(record); }
// What one pin of a node tells a step that reads it and lets it go again
// before its next call.
struct NodeSummary {
  uint32_t index;      // the node read
  uint32_t parent;     // 0 for the root and for a node in no child list
  uint32_t childCount; // listed_children: entries the record really holds
  uint8_t level;       // 0 for a page
};
// Pins index, reads its summary and releases it. node_pin's failures, with
// *summary untouched.
inline int32_t node_read(ZoTree *tree, uint32_t index, NodeSummary *summary) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, index, &record);
  if (status != 0) return status;
  summary->index = index;
  summary->parent = rec_parent(record);
  summary->childCount = listed_children(record);
  summary->level = rec_level(record);
  node_release(tree, index);
  return 0;
}
// How many nodes a walk may visit: the records in the node table (hidden
// ones included), plus the root that a first access may create and one to
// spare. A walk of a sound tree visits every node at most once, so walks
// that go node by node stop there (ZOTREE_E_STALE) rather than run in
// circles through a damaged one.
inline uint32_t node_walk_budget(const ZoTree *tree) {
  uint32_t records = tree && tree->nodeTable ? tree->nodeTable->recordCount : 0;
  return records > UINT32_MAX - 2 ? UINT32_MAX : records + 2;
}

// Makes a zero-filled record of the size rule's size for index, level and
// capacity, unpinned, with index and level set; raises highWater and sends
// the high-water notification when index reaches it. ZOTREE_E_PARAM for a
// null tree, index 0 or a level above 255; ZOTREE_E_NOMEM; a
// negative notification result takes the record out again and is returned;
// a positive one is returned with the record kept.
int32_t record_allocate(ZoTree *tree, uint32_t index, uint32_t level, uint32_t capacity);
// Replaces index's record by a copy sized for level and capacity (zeroed
// past the old end); the pin count moves over. ZOTREE_E_NOTFOUND for an
// index without a record, ZOTREE_E_NOMEM with the old record unchanged.
int32_t record_resize(ZoTree *tree, uint32_t index, uint32_t level, uint32_t capacity);
// Record allocation with capacity 1, branch initialisation and the
// node-created notification, whose refusal frees the node and is returned.
int32_t node_create(ZoTree *tree, uint32_t index, uint32_t level);

// ---- Freeing (records stay: they are released only with the tree) ----

// Marks node and everything below it freed: the detached flag top-down, the
// node-freed notification bottom-up. Records stay and the node stays in its
// parent's child list. Returns node access's failure for node, else the
// notification's result when one is set, else the last failure among the
// children (0 when none failed). The walk descends only to children exactly
// one level below and not yet detached, so it visits no node twice and
// recurses at most 256 deep on any tree.
int32_t node_free(ZoTree *tree, uint32_t node);

#endif
