// Child lists and level counts: the only way structural edits change a child
// list. Both operations keep the level counts of the parent and of every
// ancestor exact and lower the position marks.
//
// What a failure leaves: every step that can fail comes before the first
// change (the pins of the parent, the run and every ancestor, the slot
// lookups, and put's growth of the list, which leaves the old record on
// failure). The steps after it only pin nodes the same call has pinned
// already, and such a pin cannot fail: node access keeps every record it
// made for an index until the tree is done (a resize replaces it by a copy,
// a newer record of the index hides it), so an index that pinned once pins
// again. That holds for take's detached flags too, set after its list is
// rewritten. So on failure every count, parent index, flag and child list
// is as it was and no mark is lowered; only positions the slot lookups
// refreshed may differ (correct values, and marks raised over them).
#ifndef WVTREEN_EDIT_CHILDREN_H
#define WVTREEN_EDIT_CHILDREN_H

#include <cstdint>

#include "platform/inline.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"
#include "wvtreen.h"

// Capacity for a list that must hold count entries. Ahead by 2 below 6
// entries, by half the count up to 512, by 512 beyond: adding children one
// at a time then resizes a record about log1.5(K) times up to 512 children
// (12 times for 512) and once per 512 after, while a list wastes at most a
// third of its room, or 2 KB.
inline uint32_t grown_capacity(uint32_t count) {
  if (count <= 5) return count + 2;
  if (count <= 512) return count + count / 2;
  return count + 512;
}

// Inserts count nodes (one level below parent, in no child list) at slot
// (0..childCount); the former children from slot on follow them.
// ZOTREE_E_PARAM for a null run, a run or resulting list above 65,535, or a
// slot past the list's end; ZOTREE_E_PATH (-4506) for a page as parent or a
// member not one level below it; ZOTREE_E_NOMEM from a growth;
// ZOTREE_E_STALE for a count the record cannot hold or ancestors whose
// levels do not rise; node access and slot lookup failures. Nothing changes
// on failure.
int32_t children_put(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, const uint32_t *nodes);
// ---- Put in two halves: the plan, which changes nothing, and the commit ----
// children_put is put_plan then put_commit. A fast form of an edit that
// puts (the common add) makes its own plan by cheaper checks and commits
// it here, so its writes are put's own.

// What put and take learn of the holder before they change anything.
struct Holder {
  uint32_t level;    // the holder's level; the run's is one below
  uint32_t count;    // children listed
  uint32_t capacity; // childCapacity
  uint32_t room;     // entries the record has room for
  bool inBlocks;     // its pages are held in page blocks
};

// What a run brings to (or takes from) each ancestor: its own level and,
// for each level below, the sum of its members' counts of that level.
struct RunCounts {
  uint32_t level;           // the members' level
  uint32_t sums[kMaxLevel]; // sums[l] for l < level
};

// One ancestor to adjust and the mark its levels are lowered to.
struct ChainLink {
  uint32_t node; // the ancestor
  uint32_t mark; // the edit's slot in the holder, one past the path's child above
};

struct Chain {
  uint32_t length;              // links in use
  ChainLink links[kLevelCount]; // the holder first, the root last; levels rise strictly up it
};

// A put that every check has passed: count nodes of the run's level, in no
// child list, go to slot of parent, whose list has room in its count for
// them; chain holds parent and every ancestor with its mark.
struct PutPlan {
  uint32_t parent;
  uint32_t slot;
  uint32_t count;
  const uint32_t *nodes;
  Holder holder;
  RunCounts run;
  Chain chain;
};

// children_put's checks and lookups; writes nothing but refreshed
// positions. Its failures.
int32_t put_plan(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, const uint32_t *nodes,
                 PutPlan *plan);
// children_put's changes for a plan: the list's growth, whose failure
// (ZOTREE_E_NOMEM) changes nothing, then every write. Inline below, so that
// the fast add's commit is compiled for its run of one.
WVTREEN_ALWAYS_INLINE int32_t put_commit(ZoTree *tree, const PutPlan &plan);

// Removes the children at slot .. slot+count-1 into nodes, closes the gap
// and marks them detached (they keep naming parent). ZOTREE_E_STALE when
// the run does not lie within the child list, for a page as parent, a child
// not one level below it, a count the record cannot hold or ancestors whose
// levels do not rise; ZOTREE_E_PARAM for a null array or a run above
// 65,535; node access and slot lookup failures. Only nodes may have been
// written on failure.
int32_t children_take(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, uint32_t *nodes);

// ---- The writes of put and take, inline ----
// (Every pin below is of a node the plan pinned already, so none can fail;
// the statuses are passed on all the same.)

// Adds sign times the run's contribution to a pinned link's counts of the
// run's level and below, and lowers each of those marks to the link's mark.
WVTREEN_ALWAYS_INLINE void link_update(uint8_t *record, const ChainLink &link, const RunCounts *run,
                                       uint32_t n, int sign) {
  for (uint32_t l = 0; l <= run->level; ++l) {
    uint32_t delta = l == run->level ? n : run->sums[l];
    uint32_t count = br_level_count(record, l);
    br_set_level_count(record, l, sign > 0 ? count + delta : count - delta);
    if (br_valid_up_to(record, l) > link.mark) br_set_valid_up_to(record, l, link.mark);
  }
}

// The walk up the chain from its link from on: link_update of each. Every
// link was pinned while the chain was collected, so these pins cannot fail;
// the status is passed on all the same.
WVTREEN_ALWAYS_INLINE int32_t ancestor_update(ZoTree *tree, const Chain *chain, const RunCounts *run,
                                              uint32_t n, int sign, uint32_t from = 0) {
  for (uint32_t i = from; i < chain->length; ++i) {
    const ChainLink &link = chain->links[i];
    uint8_t *record = nullptr;
    int32_t status = node_pin(tree, link.node, &record);
    if (status != 0) return status;
    link_update(record, link, run, n, sign);
    node_release(tree, link.node);
  }
  return 0;
}

// Sets each member's detached flag and, unless parent is 0, its parent
// index. The members were pinned when their counts were summed, so these
// pins cannot fail; the status is passed on all the same.
WVTREEN_ALWAYS_INLINE int32_t mark_members(ZoTree *tree, const uint32_t *nodes, uint32_t n, uint32_t parent,
                                           bool detached) {
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t *record = nullptr;
    int32_t status = node_pin(tree, nodes[i], &record);
    if (status != 0) return status;
    if (parent != 0) rec_set_parent(record, parent);
    rec_set_detached(record, detached);
    node_release(tree, nodes[i]);
  }
  return 0;
}

// Sets the holder's count after an edit of its blocks; its mark of level 0
// stays over every page, whose slots the blocks know.
inline void blocks_edited(uint8_t *record, uint32_t count) {
  br_set_child_count(record, count);
  br_set_valid_up_to(record, 0, count);
}

// put_commit for a holder in page blocks: the blocks are reserved first (its
// only failure, ZOTREE_E_NOMEM, changes nothing), then the same writes as
// the plain list's.
int32_t put_into_blocks(ZoTree *tree, const PutPlan &plan);

WVTREEN_ALWAYS_INLINE int32_t put_commit(ZoTree *tree, const PutPlan &plan) {
  if (plan.holder.inBlocks) return put_into_blocks(tree, plan);
  const Holder &holder = plan.holder;
  uint32_t listed = holder.count, slot = plan.slot, count = plan.count;
  uint32_t newCount = listed + count;
  uint32_t newCapacity = holder.capacity;
  int32_t status = 0;
  if (holder.capacity < newCount || holder.room < newCount) {
    newCapacity = grown_capacity(newCount);
    status = record_resize(tree, plan.parent, holder.level, newCapacity);
    if (status != 0) return status;
  }

  // The holder, the chain's first link, takes its counts with its list.
  status = mark_members(tree, plan.nodes, count, plan.parent, false);
  if (status == 0) status = ancestor_update(tree, &plan.chain, &plan.run, count, +1, 1);
  if (status != 0) return status;
  uint8_t *record = nullptr;
  status = node_pin(tree, plan.parent, &record);
  if (status != 0) return status;
  link_update(record, plan.chain.links[0], &plan.run, count, +1);
  // The new size first: the list's entries are written within it.
  br_set_child_capacity(record, newCapacity);
  br_set_child_count(record, newCount);
  br_move_children(record, slot, slot + count, listed - slot);
  for (uint32_t i = 0; i < count; ++i) br_set_child(record, slot + i, plan.nodes[i]);
  // A long list of pages edited before its end moves into blocks; if it
  // cannot, it stays as it is.
  if (page_blocks_due(tree, holder.level, newCount, slot < listed)) list_to_blocks(tree, plan.parent, record);
  node_release(tree, plan.parent);
  return 0;
}

#endif
