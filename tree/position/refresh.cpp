// The position index: cached slots and lead-ins, made correct on demand.
//
// Why lazily: an edit at slot s of a branch with K children would otherwise
// renumber K - s peers at every level of every ancestor, which for a list of
// 65,535 pages is 65,535 writes per insert. An edit instead lowers one mark
// per level and ancestor (children below the mark keep correct values); the
// renumbering is paid once per stale child and level, when a position is
// next asked for, and only up to the child asked about.
//
// What goes stale: a child's slotHint and leadIn values at and past its
// parent's mark. A mark is raised only over values that were just written,
// so the values below every mark are right at all times.
#include "position/refresh.h"

#include "store/node.h"
#include "store/record.h"

// ---- Pieces used with the parent pinned ----

uint32_t listed_children(const uint8_t *record) {
  uint32_t level = rec_level(record);
  if (level == 0) return 0;
  size_t size = node_record_size(record);
  size_t listStart = branch_child_list_offset(level);
  size_t room = size > listStart ? (size - listStart) / 4 : 0;
  uint32_t count = br_child_count(record);
  return count < room ? count : uint32_t(room);
}

int32_t refresh_slot_under(ZoTree *tree, uint8_t *parentRec, uint32_t node, uint32_t nodeLevel, uint32_t hint,
                           uint32_t *slot) {
  uint32_t n = listed_children(parentRec);
  // Fast check: a hint that names the node is right, mark or no mark.
  if (hint < n && br_child(parentRec, hint) == node) {
    *slot = hint;
    return 0;
  }
  // The mark of the node's own level lives in the parent's group of that
  // level, which a parent not above the node does not have.
  if (rec_level(parentRec) <= nodeLevel) return ZOTREE_E_STALE;
  uint32_t u = br_valid_up_to(parentRec, nodeLevel);
  for (;;) {
    if (u >= n) return ZOTREE_E_STALE;
    uint32_t child = br_child(parentRec, u);
    uint8_t *childRec = nullptr;
    int32_t status = node_pin(tree, child, &childRec);
    if (status != 0) return status;
    rec_set_slot_hint(childRec, u);
    node_release(tree, child);
    ++u;
    if (child == node) break;
  }
  br_set_valid_up_to(parentRec, nodeLevel, u);
  *slot = u - 1;
  return 0;
}

int32_t refresh_lead_in_under(ZoTree *tree, uint8_t *parentRec, uint32_t l, uint32_t slot) {
  if (rec_level(parentRec) <= l) return ZOTREE_E_STALE;
  uint32_t u = br_valid_up_to(parentRec, l);
  if (u > slot) return 0;
  uint32_t n = listed_children(parentRec);
  // Lead-in plus count of the child before u: the next child's lead-in.
  uint32_t running = 0;
  if (u == 0) {
    if (n == 0) return ZOTREE_E_STALE;
    uint32_t first = br_child(parentRec, 0);
    uint8_t *rec = nullptr;
    int32_t status = node_pin(tree, first, &rec);
    if (status != 0) return status;
    if (rec_level(rec) <= l) {
      node_release(tree, first);
      return ZOTREE_E_STALE;
    }
    br_set_lead_in(rec, l, 0);
    running = br_level_count(rec, l);
    node_release(tree, first);
    u = 1;
  } else {
    // The child before the mark has a correct lead-in; it is read only
    // after the child at the mark has been pinned, so a failure names the
    // same node as a walk that pins both of every pair would.
    if (u >= n) return ZOTREE_E_STALE;
    uint32_t at = br_child(parentRec, u);
    uint32_t before = br_child(parentRec, u - 1);
    uint8_t *atRec = nullptr;
    uint8_t *beforeRec = nullptr;
    int32_t status = node_pin(tree, at, &atRec);
    if (status != 0) return status;
    status = node_pin(tree, before, &beforeRec);
    if (status != 0) {
      node_release(tree, at);
      return status;
    }
    bool groupsExist = rec_level(atRec) > l && rec_level(beforeRec) > l;
    if (groupsExist) {
      running = br_lead_in(beforeRec, l) + br_level_count(beforeRec, l);
      br_set_lead_in(atRec, l, running);
      running += br_level_count(atRec, l);
    }
    node_release(tree, before);
    node_release(tree, at);
    if (!groupsExist) return ZOTREE_E_STALE;
    ++u;
  }
  // Each further child needs only itself: the running sum carries the
  // previous child's lead-in and count, both just written or read.
  for (; u <= slot; ++u) {
    if (u >= n) return ZOTREE_E_STALE;
    uint32_t child = br_child(parentRec, u);
    uint8_t *rec = nullptr;
    int32_t status = node_pin(tree, child, &rec);
    if (status != 0) return status;
    if (rec_level(rec) <= l) {
      node_release(tree, child);
      return ZOTREE_E_STALE;
    }
    br_set_lead_in(rec, l, running);
    running += br_level_count(rec, l);
    node_release(tree, child);
  }
  br_set_valid_up_to(parentRec, l, u);
  return 0;
}

// ---- The refresh ----

// Makes node's cached value of level l right: its slotHint for a page or for
// l at or above its level, else its leadIn of level l (after its slotHint).
// 0 for the root; ZOTREE_E_STALE when the parent does not list the node;
// pin failures. The node and its parent stay pinned throughout: neither is
// resized while positions are refreshed.
int32_t position_refresh(ZoTree *tree, uint32_t node, uint32_t l) {
  uint8_t *rec = nullptr;
  int32_t status = node_pin(tree, node, &rec);
  if (status != 0) return status;
  uint32_t level = rec_level(rec);
  uint32_t parent = rec_parent(rec);
  uint32_t hint = rec_slot_hint(rec);
  if (parent == 0) {
    node_release(tree, node);
    return 0;
  }
  uint8_t *parentRec = nullptr;
  status = node_pin(tree, parent, &parentRec);
  if (status != 0) {
    node_release(tree, node);
    return status;
  }
  uint32_t slot = 0;
  status = refresh_slot_under(tree, parentRec, node, level, hint, &slot);
  if (status == 0 && l < level) status = refresh_lead_in_under(tree, parentRec, l, slot);
  node_release(tree, parent);
  node_release(tree, node);
  return status;
}
