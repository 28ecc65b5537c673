// Adding a node right after a reference node in pre-order, under strict
// levels: a lower node becomes the reference's first descendant (through new
// first-child branches where levels are skipped), an equal one its next peer,
// and a higher one the next peer of the reference's ancestor one level below
// it, taking along everything that followed the reference within its reach.
//
// Every change of a child list goes through children_put/children_take (the
// common add through put_commit, with a plan of its own), so the level
// counts stay exact and the position marks are lowered; nothing here holds
// a record pointer across another call.
#include "edit/children.h"
#include "navigate/steps.h"
#include "platform/alloc.h"
#include "position/find_count.h"
#include "position/refresh.h"
#include "store/child_list.h"
#include "store/damage.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/pool.h"
#include "store/record.h"

namespace {

// ---- Private helpers ----

int32_t node_add(ZoTree *tree, uint32_t reference, uint32_t node, uint32_t *result);
int32_t node_add_slow(ZoTree *tree, uint32_t reference, uint32_t node, uint32_t *result);

// True when node stands in a child list: its parent index names an existing
// branch that lists it. The root always counts as placed, since it can never
// stand anywhere else. The parent is looked up quietly: a restored branch
// whose saved parent is not in this tree is simply free. The detached flag
// is not trusted on its own, because ZoTreeNodeFree sets it on a node that
// is still listed.
bool node_is_placed(ZoTree *tree, uint32_t node, uint32_t parent) {
  if (node == 1) return true;
  if (parent == 0) return false;
  uint8_t *record = nullptr;
  if (node_pin_quiet(tree, parent, &record) != 0) return false;
  bool branch = rec_is_branch(record);
  node_release(tree, parent);
  if (!branch) return false;
  uint32_t slot = 0;
  return node_slot(tree, node, &slot) == 0;
}

// Undoes an intermediate branch whose own add failed: takes it out of the
// child list it may already stand in, then frees it. Statuses are not used;
// the add reports its own failure.
void discard_intermediate(ZoTree *tree, uint32_t node) {
  NodeSummary self;
  if (node_read(tree, node, &self) == 0 && node_is_placed(tree, node, self.parent)) {
    uint32_t slot = 0, taken = 0;
    if (node_slot(tree, node, &slot) == 0) children_take(tree, self.parent, slot, 1, &taken);
  }
  node_free(tree, node);
}

// Makes a branch of level and adds it after cur. On success *made is the
// new branch; on failure it is undone (taken out, freed) and the status of
// the creation or of the add is returned.
int32_t add_intermediate(ZoTree *tree, uint32_t cur, uint32_t level, uint32_t *made) {
  uint32_t node = 0;
  int32_t status = node_new(tree, level, &node);
  if (status != 0) return status;
  status = node_add(tree, cur, node, nullptr);
  if (status != 0) {
    discard_intermediate(tree, node);
    return status;
  }
  *made = node;
  return 0;
}

// Case N < R: node becomes the first child of reference, or the first
// descendant at the end of a chain of new first-child branches of the
// levels in between. Intermediates placed before a failure stay.
int32_t add_below(ZoTree *tree, uint32_t reference, uint32_t refLevel, uint32_t node, uint32_t level) {
  uint32_t cur = reference;
  for (uint32_t v = refLevel - 1; v > level; --v) {
    uint32_t made = 0;
    int32_t status = add_intermediate(tree, cur, v, &made);
    if (status != 0) return status;
    cur = made;
  }
  return children_put(tree, cur, 0, 1, &node);
}

// Case N = R: node becomes the reference's next peer. A reference without
// a parent (the root) cannot have one: ZOTREE_E_PARAM.
int32_t add_equal(ZoTree *tree, uint32_t reference, uint32_t refParent, uint32_t node) {
  uint32_t slot = 0;
  int32_t status = node_slot(tree, reference, &slot);
  if (status != 0) return status;
  if (refParent == 0) return ZOTREE_E_PARAM;
  return children_put(tree, refParent, slot + 1, 1, &node);
}

// Moves the children of parent after slot `after` to the front of node's
// child list. The scratch array is released on every path; when the put
// fails the children go back to parent at their old slot.
int32_t split_after(ZoTree *tree, uint32_t parent, uint32_t after, uint32_t count, uint32_t node) {
  auto *run = static_cast<uint32_t *>(block_alloc(size_t(count) * 4, false));
  if (!run) return ZOTREE_E_NOMEM;
  int32_t status = children_take(tree, parent, after + 1, count, run);
  if (status == 0) {
    status = children_put(tree, node, 0, count, run);
    if (status != 0) children_put(tree, parent, after + 1, count, run);
  }
  block_release(run);
  return status;
}

// Climbs from cur by levels parent steps. Step failures.
int32_t climb_by(ZoTree *tree, uint32_t *cur, uint32_t levels) {
  for (uint32_t i = 0; i < levels; ++i) {
    int32_t status = parent_step(tree, 1, *cur, cur);
    if (status != 0) return status;
  }
  return 0;
}

// Case N > R: node becomes the next peer of P, the parent of the
// reference's ancestor of level N-1, and takes P's children after that
// ancestor. Intermediates are made, lowest level first, at each level that
// lies above the pre-order successor's level, so that the later peers of
// each ancestor on the way are split off as well. *first receives the
// first intermediate made (0 when none). Failures leave what was done.
int32_t add_higher(ZoTree *tree, uint32_t reference, uint32_t refLevel, uint32_t node, uint32_t level,
                   uint32_t *first) {
  *first = 0;
  uint32_t cur = reference;
  uint32_t successor = 0;
  int32_t status = 0;
  if (next_step(tree, 1, reference, &successor) == 0) {
    NodeSummary succ;
    status = node_read(tree, successor, &succ);
    if (status != 0) return status;
    for (uint32_t v = refLevel + 1; v < level; ++v) {
      if (v > succ.level) {
        uint32_t made = 0;
        status = add_intermediate(tree, cur, v, &made);
        if (status != 0) return status;
        if (*first == 0) *first = made;
      }
      status = climb_by(tree, &cur, 1);
      if (status != 0) return status;
    }
  } else {
    // Nothing follows the reference: no later peers anywhere to split off.
    status = climb_by(tree, &cur, level - refLevel - 1);
    if (status != 0) return status;
  }

  uint32_t parent = 0;
  status = parent_step(tree, 1, cur, &parent);
  if (status != 0) return status;
  NodeSummary holder;
  status = node_read(tree, parent, &holder);
  if (status != 0) return status;
  // What the record really holds: a lying count must not size the split.
  uint32_t childCount = holder.childCount;
  uint32_t grand = holder.parent;

  uint32_t parentSlot = 0;
  status = node_slot(tree, parent, &parentSlot);
  if (status != 0) return status;
  if (grand == 0) return ZOTREE_E_PARAM; // P is the root: nothing can stand beside it
  status = children_put(tree, grand, parentSlot + 1, 1, &node);
  if (status != 0) return status;

  uint32_t curSlot = 0;
  status = node_slot(tree, cur, &curSlot);
  if (status != 0) return status;
  if (curSlot >= childCount) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  uint32_t later = childCount - (curSlot + 1);
  if (later == 0) return 0;
  return split_after(tree, parent, curSlot, later, node);
}

// The plan of the common adds, by cheap checks: a free node after a peer
// (its next peer) or after a branch one level up (its first child), into a
// plain list with room in its count, under a chain of ancestors whose slot
// hints name them. The reference's slot is looked up as node_slot does (an
// append finds the hint of the page added just before stale, and renumbers
// it); a failure of that lookup is the add's, as on the full path, which
// would meet it first too: *status then says so. Otherwise true when every
// check holds and *plan is the plan children_put would make; false, with
// nothing written, whenever anything differs (no record, a stale ancestor
// hint, a list in blocks or due to move into them, a damaged record, the
// fast forms off), and the full path decides alone.
// The plan's run is *nodeSlot, which must outlive it.
bool add_plan_fast(ZoTree *tree, uint32_t reference, const uint32_t *nodeSlot, PutPlan *plan,
                   int32_t *status) {
  uint32_t node = *nodeSlot;
  *status = 0;
  if (!tree || !tree->nodeTable || !fast_forms_on(tree) || node == 1) return false;
  uint8_t *refRecord = node_pin_in_table(tree, reference);
  if (!refRecord) return false;
  uint8_t *nodeRecord = node_pin_in_table(tree, node);
  bool ok = nodeRecord && rec_parent(nodeRecord) == 0;
  uint32_t refLevel = rec_level(refRecord);
  uint32_t level = ok ? rec_level(nodeRecord) : 0;
  uint32_t holder = 0, slot = 0;
  uint8_t *holderRecord = nullptr;
  if (ok && level + 1 == refLevel) {
    holder = reference;
    holderRecord = refRecord;
  } else if (ok && level == refLevel && rec_parent(refRecord) != 0) {
    holder = rec_parent(refRecord);
    holderRecord = node_pin_in_table(tree, holder);
    ok = holderRecord && rec_level(holderRecord) == refLevel + 1;
    uint32_t refSlot = 0;
    if (ok)
      *status =
          refresh_slot_under(tree, holderRecord, reference, refLevel, rec_slot_hint(refRecord), &refSlot);
    slot = refSlot + 1;
    if (holderRecord) node_release(tree, holder);
  } else {
    ok = false;
  }
  node_release(tree, reference);
  if (*status != 0) {
    node_release(tree, node);
    return false;
  }
  // The holder: a plain list whose count is what it holds, with room for
  // one more in its count, that stays plain after the put.
  uint32_t listed = 0;
  if (ok) {
    listed = br_child_count(holderRecord);
    ok = !br_in_blocks(holderRecord) && listed_children(holderRecord) == listed && listed < kMaxChildren &&
         slot <= listed && !page_blocks_due(tree, rec_level(holderRecord), listed + 1, slot < listed);
  }
  if (ok) {
    plan->parent = holder;
    plan->slot = slot;
    plan->count = 1;
    plan->nodes = nodeSlot;
    plan->holder = {rec_level(holderRecord), listed, br_child_capacity(holderRecord),
                    br_child_room(holderRecord, node_record_size(holderRecord)), false};
    plan->run.level = level;
    for (uint32_t l = 0; l < level; ++l) plan->run.sums[l] = br_level_count(nodeRecord, l);
    // The chain: each ancestor one level up, naming the one below at its hint.
    Chain &chain = plan->chain;
    chain.length = 0;
    chain.links[chain.length++] = {holder, slot};
    uint8_t *cur = holderRecord;
    uint32_t curIndex = holder;
    for (uint32_t up = rec_parent(cur); ok && up != 0; up = rec_parent(cur)) {
      uint8_t *upRecord = node_pin_in_table(tree, up);
      uint32_t hint = rec_slot_hint(cur);
      ok =
          upRecord && rec_level(upRecord) == rec_level(cur) + 1u && slot_hint_names(upRecord, hint, curIndex);
      if (upRecord) node_release(tree, up);
      if (!ok) break;
      chain.links[chain.length++] = {up, hint + 1};
      cur = upRecord;
      curIndex = up;
    }
  }
  if (nodeRecord) node_release(tree, node);
  return ok;
}

// Places node directly after reference in pre-order. *result (may be null)
// gets the first intermediate made, else node; 0 on any failure after both
// nodes were read; it is not written when reading either fails.
// ZOTREE_E_PARAM for a node that already stands in a child list (nothing
// changes), a node of the root's level, or a level-1 intermediate;
// ZOTREE_E_PATH above the root's level; ZOTREE_E_NOMEM; failures part-way
// leave the intermediates already placed.
int32_t node_add(ZoTree *tree, uint32_t reference, uint32_t node, uint32_t *result) {
  PutPlan plan;
  int32_t status = 0;
  bool planned = add_plan_fast(tree, reference, &node, &plan, &status);
  if (planned) {
    ++tree->changes; // where children_put counts its change: before the commit
    status = put_commit(tree, plan);
  }
  if (planned || status != 0) {
    if (result) *result = status == 0 ? node : 0;
    return status;
  }
  return node_add_slow(tree, reference, node, result);
}

// node_add's full path.
int32_t node_add_slow(ZoTree *tree, uint32_t reference, uint32_t node, uint32_t *result) {
  NodeSummary ref, self;
  int32_t status = node_read(tree, reference, &ref);
  if (status != 0) return status;
  status = node_read(tree, node, &self);
  if (status != 0) return status;
  uint32_t refLevel = ref.level, level = self.level;

  uint32_t placed = node;
  if (node_is_placed(tree, node, self.parent)) {
    // Listing it a second time would make every walk through it endless.
    status = ZOTREE_E_PARAM;
  } else if (level < refLevel) {
    status = add_below(tree, reference, refLevel, node, level);
  } else if (level == refLevel) {
    status = add_equal(tree, reference, ref.parent, node);
  } else {
    uint32_t first = 0;
    status = add_higher(tree, reference, refLevel, node, level, &first);
    if (first != 0) placed = first;
  }
  if (result) *result = status == 0 ? placed : 0;
  return status;
}

} // namespace

// ---- Exports ----

// node_add.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeAdd(ZoTree *tree, uint32_t reference, uint32_t node,
                                                         uint32_t *result) {
  EXPORT_PIN_CHECK(tree);
  return node_add(tree, reference, node, result);
}

// ZoTreeNodeAdd after the node in *position, which then holds the result.
// ZOTREE_E_PARAM for a null position.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeInsert(ZoTree *tree, uint32_t *position, uint32_t node) {
  if (!position) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return node_add(tree, *position, node, position);
}
