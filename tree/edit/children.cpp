// Put and take children: the only operations that change a child list.
// Both keep every ancestor's level counts exact and lower the position marks
// (positions are recomputed lazily, on their next use).
//
// All or nothing: everything that can fail is found before anything
// changes. The run's nodes are pinned and their counts summed, every
// ancestor's slot is looked up (the marks that the edit lowers are one past
// those slots) and the child list is grown, all first; then one walk up the
// chain adjusts every level at once, and the list is rewritten (take marks
// its members detached after that). Those later steps pin only nodes pinned
// before in the same call, which cannot fail (edit/children.h says why).
// Put is split at that line: put_plan finds, put_commit grows and writes. A
// failure therefore leaves counts, parent indices, flags and the list as
// they were. (The lookups may have refreshed positions on the way: a
// refresh writes only correct values, so that is no change of the tree.)
#include "edit/children.h"

#include "platform/inline.h"
#include "position/find_count.h"
#include "store/damage.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

// A refusal of put or take, reported as damage where it is take's: take
// refuses with ZOTREE_E_STALE when its own list contradicts itself, put
// with ZOTREE_E_PATH when it is handed a node that cannot go there (the
// caller's mistake). A macro, so that the report names the site.
#define EDIT_REFUSAL(status) ((status) == ZOTREE_E_STALE ? WVTREEN_DAMAGED(status) : (status))

// Pins every member of the run once: each must be of the given level, and
// its counts of every lower level are added up. wrongLevel for a member of
// another level; pin failures. Nothing is written.
int32_t sum_run(ZoTree *tree, const uint32_t *nodes, uint32_t n, uint32_t level, int32_t wrongLevel,
                RunCounts *run) {
  run->level = level;
  for (uint32_t l = 0; l < level; ++l) run->sums[l] = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t *record = nullptr;
    int32_t status = node_pin(tree, nodes[i], &record);
    if (status != 0) return status;
    bool fits = rec_level(record) == level;
    if (fits) {
      for (uint32_t l = 0; l < level; ++l) run->sums[l] += br_level_count(record, l);
    }
    node_release(tree, nodes[i]);
    if (!fits) return EDIT_REFUSAL(wrongLevel);
  }
  return 0;
}

// Collects the holder and each of its ancestors up to the root with the mark
// of each: slot for the holder, one past the slot of the path's child for
// every higher one, looked up with node_slot. ZOTREE_E_STALE when the
// levels do not rise strictly up the chain (which also bounds it); pin and
// lookup failures.
int32_t collect_chain(ZoTree *tree, uint32_t holder, uint32_t slot, uint32_t runLevel, Chain *chain) {
  chain->length = 0;
  uint32_t node = holder;
  uint32_t mark = slot;
  uint32_t below = runLevel;
  for (;;) {
    NodeSummary link;
    int32_t status = node_read(tree, node, &link);
    if (status != 0) return status;
    uint32_t level = link.level;
    uint32_t up = link.parent;
    if (level <= below || chain->length == kLevelCount) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    chain->links[chain->length++] = {node, mark};
    if (up == 0) return 0;
    uint32_t nodeSlot = 0;
    status = node_slot(tree, node, &nodeSlot);
    if (status != 0) return status;
    mark = nodeSlot + 1;
    below = level;
    node = up;
  }
}

// The opening that put and take share, for a run of count nodes: reads the
// holder's level and list, refusing a page (notBranch) and a record whose
// count does not fit it (ZOTREE_E_STALE). ZOTREE_E_PARAM for a null array
// or a run above 65,535; pin failures.
int32_t open_edit(ZoTree *tree, uint32_t parent, uint32_t count, const uint32_t *nodes, int32_t notBranch,
                  Holder *holder) {
  if (!nodes || count > kMaxChildren) return ZOTREE_E_PARAM;
  ScopedPin pin(tree, parent);
  if (!pin.record) return pin.status;
  holder->level = rec_level(pin.record);
  if (holder->level == 0) return EDIT_REFUSAL(notBranch);
  holder->count = br_child_count(pin.record);
  holder->capacity = br_child_capacity(pin.record);
  holder->room = br_child_room(pin.record, node_record_size(pin.record));
  holder->inBlocks = br_in_blocks(pin.record);
  return listed_children(pin.record) == holder->count ? 0 : WVTREEN_DAMAGED(ZOTREE_E_STALE);
}

// The second half of the shared opening, once the run's nodes are known:
// sums the run (wrongLevel for a member not one level below the holder) and
// collects the chain of ancestors whose counts change. Nothing is written.
int32_t plan_edit(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, const uint32_t *nodes,
                  const Holder &holder, int32_t wrongLevel, RunCounts *run, Chain *chain) {
  int32_t status = sum_run(tree, nodes, count, holder.level - 1, wrongLevel, run);
  if (status != 0) return status;
  return collect_chain(tree, parent, slot, holder.level - 1, chain);
}

// ---- Lists in page blocks ----

// take's second half for a holder in page blocks. A list that falls below
// half the length that made it move into blocks goes back into its record.
int32_t take_from_blocks(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, uint32_t *nodes,
                         const Holder &holder) {
  RunCounts run;
  Chain chain;
  int32_t status = plan_edit(tree, parent, slot, count, nodes, holder, ZOTREE_E_STALE, &run, &chain);
  if (status == 0) status = ancestor_update(tree, &chain, &run, count, -1);
  if (status != 0) return status;
  uint8_t *record = nullptr;
  status = node_pin(tree, parent, &record);
  if (status != 0) return status;
  PageBlocks *list = br_page_blocks(record);
  blocks_remove(tree, list, slot, count, nodes);
  uint32_t left = list->count;
  blocks_edited(record, left);
  if (page_blocks_undue(tree, left)) list_to_record(tree, parent, record);
  node_release(tree, parent);
  return mark_members(tree, nodes, count, 0, true);
}

} // namespace

// ---- Put ----

// put's commit for a holder in page blocks: the blocks are reserved first
// (its only failure, ZOTREE_E_NOMEM, changes nothing), then the same writes
// as the plain list's.
int32_t put_into_blocks(ZoTree *tree, const PutPlan &plan) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, plan.parent, &record);
  if (status != 0) return status;
  PageBlocks *list = br_page_blocks(record);
  node_release(tree, plan.parent);
  status = page_blocks_reserve(list, plan.count);
  if (status == 0) status = mark_members(tree, plan.nodes, plan.count, plan.parent, false);
  if (status == 0) status = ancestor_update(tree, &plan.chain, &plan.run, plan.count, +1);
  if (status != 0) return status;
  blocks_insert(tree, list, plan.slot, plan.nodes, plan.count);
  status = node_pin(tree, plan.parent, &record);
  if (status != 0) return status;
  blocks_edited(record, list->count);
  node_release(tree, plan.parent);
  return 0;
}

int32_t put_plan(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, const uint32_t *nodes,
                 PutPlan *plan) {
  plan->holder = {};
  int32_t status = open_edit(tree, parent, count, nodes, ZOTREE_E_PATH, &plan->holder);
  if (status != 0) return status;
  uint32_t listed = plan->holder.count;
  if (slot > listed || listed + count > kMaxChildren) return ZOTREE_E_PARAM;
  plan->parent = parent;
  plan->slot = slot;
  plan->count = count;
  plan->nodes = nodes;
  return plan_edit(tree, parent, slot, count, nodes, plan->holder, ZOTREE_E_PATH, &plan->run, &plan->chain);
}

int32_t children_put(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, const uint32_t *nodes) {
  if (count == 0) return 0;
  if (tree) ++tree->changes;
  PutPlan plan;
  int32_t status = put_plan(tree, parent, slot, count, nodes, &plan);
  return status != 0 ? status : put_commit(tree, plan);
}

// ---- Take ----

int32_t children_take(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t count, uint32_t *nodes) {
  if (count == 0) return 0;
  if (tree) ++tree->changes;
  Holder holder = {};
  int32_t status = open_edit(tree, parent, count, nodes, ZOTREE_E_STALE, &holder);
  if (status != 0) return status;
  uint32_t listed = holder.count;
  if (slot >= listed || uint64_t(slot) + count > listed) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  uint8_t *record = nullptr;
  status = node_pin(tree, parent, &record);
  if (status != 0) return status;
  for (uint32_t i = 0; i < count; ++i) nodes[i] = list_child(record, slot + i);
  node_release(tree, parent);
  if (holder.inBlocks) return take_from_blocks(tree, parent, slot, count, nodes, holder);

  RunCounts run;
  Chain chain;
  status = plan_edit(tree, parent, slot, count, nodes, holder, ZOTREE_E_STALE, &run, &chain);
  if (status != 0) return status;

  status = ancestor_update(tree, &chain, &run, count, -1);
  if (status != 0) return status;
  status = node_pin(tree, parent, &record);
  if (status != 0) return status;
  br_move_children(record, slot + count, slot, listed - slot - count);
  br_set_child_count(record, listed - count);
  if (page_blocks_due(tree, holder.level, listed - count, slot + count < listed))
    list_to_blocks(tree, parent, record);
  node_release(tree, parent);
  return mark_members(tree, nodes, count, 0, true);
}
