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

#include "store/child_list.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"

// ---- Pieces used with the parent pinned ----

int32_t refresh_slot_under_slow(ZoTree *tree, uint8_t *parentRecord, uint32_t node, uint32_t nodeLevel,
                                uint32_t hint, uint32_t *slot) {
  // Strict levels: a record not one level above the node is no parent of
  // it, whatever it lists. Checked first, it also makes every climb through
  // slot lookups rise a level per step, so no parent chain can loop.
  if (rec_level(parentRecord) != nodeLevel + 1) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  if (br_in_blocks(parentRecord)) {
    // Under a list in blocks the page keeps its locator where the hint is.
    uint32_t locator = hint, fresh = hint;
    if (!page_blocks_slot(br_page_blocks(parentRecord), node, locator, slot, &fresh)) {
      return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    }
    // The page's place in its block moved since it was written: the next
    // lookup finds it without a search.
    if (fresh != locator) {
      uint8_t *record = node_pin_in_table(tree, node);
      if (record) rec_set_locator(record, fresh);
      if (record) node_release(tree, node);
    }
    return 0;
  }
  uint32_t n = listed_children(parentRecord);
  // A hint that names the node is right, mark or no mark (and on a list that
  // names it twice, it is the slot the node keeps).
  if (slot_hint_names(parentRecord, hint, node)) {
    *slot = hint;
    return 0;
  }
  uint32_t parent = rec_index(parentRecord);
  uint32_t u = br_valid_up_to(parentRecord, nodeLevel);
  for (;;) {
    if (u >= n) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    uint32_t child = br_child(parentRecord, u);
    uint8_t *childRecord = nullptr;
    int32_t status = node_pin_listed(tree, child, &childRecord);
    if (status != 0) return status;
    // Only the parent's own children are renumbered: a listed node of
    // another parent or level keeps its values, and the stretch ends here.
    bool own = rec_parent(childRecord) == parent && rec_level(childRecord) == nodeLevel;
    if (own) rec_set_slot_hint(childRecord, u);
    node_release(tree, child);
    if (!own) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    ++u;
    if (child == node) break;
  }
  br_set_valid_up_to(parentRecord, nodeLevel, u);
  *slot = u - 1;
  return 0;
}

int32_t refresh_lead_in_under_slow(ZoTree *tree, uint8_t *parentRecord, uint32_t l, uint32_t slot) {
  if (rec_level(parentRecord) <= l) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  uint32_t u = br_valid_up_to(parentRecord, l);
  if (u > slot) return 0;
  uint32_t n = listed_children(parentRecord);
  uint32_t parent = rec_index(parentRecord);
  // A child with no level-l group, or one of another parent, ends the
  // stretch: its values are not this parent's to write.
  auto unfit = [&](const uint8_t *record) { return rec_level(record) <= l || rec_parent(record) != parent; };
  // Lead-in plus count of the child before u: the next child's lead-in.
  uint32_t running = 0;
  if (u == 0) {
    if (n == 0) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    uint32_t first = list_child(parentRecord, 0);
    uint8_t *record = nullptr;
    int32_t status = node_pin_listed(tree, first, &record);
    if (status != 0) return status;
    if (unfit(record)) {
      node_release(tree, first);
      return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    }
    br_set_lead_in(record, l, 0);
    running = br_level_count(record, l);
    node_release(tree, first);
    u = 1;
  } else {
    // The child before the mark has a correct lead-in; it is read only
    // after the child at the mark has been pinned, so a failure names the
    // same node as a walk that pins both of every pair would.
    if (u >= n) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    uint32_t at = list_child(parentRecord, u);
    uint32_t before = list_child(parentRecord, u - 1);
    uint8_t *atRecord = nullptr;
    uint8_t *beforeRecord = nullptr;
    int32_t status = node_pin_listed(tree, at, &atRecord);
    if (status != 0) return status;
    status = node_pin_listed(tree, before, &beforeRecord);
    if (status != 0) {
      node_release(tree, at);
      return status;
    }
    bool groupsExist = !unfit(atRecord) && !unfit(beforeRecord);
    if (groupsExist) {
      running = br_lead_in(beforeRecord, l) + br_level_count(beforeRecord, l);
      br_set_lead_in(atRecord, l, running);
      running += br_level_count(atRecord, l);
    }
    node_release(tree, before);
    node_release(tree, at);
    if (!groupsExist) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    ++u;
  }
  // Each further child needs only itself: the running sum carries the
  // previous child's lead-in and count, both just written or read.
  for (; u <= slot; ++u) {
    if (u >= n) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    uint32_t child = list_child(parentRecord, u);
    uint8_t *record = nullptr;
    int32_t status = node_pin_listed(tree, child, &record);
    if (status != 0) return status;
    if (unfit(record)) {
      node_release(tree, child);
      return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    }
    br_set_lead_in(record, l, running);
    running += br_level_count(record, l);
    node_release(tree, child);
  }
  br_set_valid_up_to(parentRecord, l, u);
  return 0;
}

// ---- Checked steps down ----

int32_t child_at_slot_under(ZoTree *tree, uint8_t *parentRecord, uint32_t slot, uint32_t *child) {
  if (slot >= listed_children(parentRecord)) return ZOTREE_E_PATH;
  uint32_t found = list_child(parentRecord, slot);
  if (found == 0) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  uint8_t *record = nullptr;
  // A child without a record (below the cut of a partly saved branch) is
  // given as it stands: no step can go on from it, and asking for it shows
  // the bad-node message then, as it always did.
  if (node_pin_quiet(tree, found, &record) != 0) {
    *child = found;
    return 0;
  }
  int32_t status = 0;
  bool fits =
      rec_parent(record) == rec_index(parentRecord) && rec_level(record) + 1u == rec_level(parentRecord);
  uint32_t level = rec_level(record);
  uint32_t hint = rec_slot_hint(record);
  node_release(tree, found);
  if (!fits) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  // A hint of slot proves the place (the list holds the child there); any
  // other hint is stale or names another slot that lists the child too.
  if (hint != slot) {
    uint32_t at = 0;
    status = refresh_slot_under(tree, parentRecord, found, level, hint, &at);
    if (status != 0) return status;
    if (at != slot) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  }
  *child = found;
  return 0;
}

int32_t child_at_slot(ZoTree *tree, uint32_t parent, uint32_t slot, uint32_t *child) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, parent, &record);
  if (status != 0) return status;
  status = child_at_slot_under(tree, record, slot, child);
  node_release(tree, parent);
  return status;
}

// ---- The refresh ----

// The parent stays pinned from the own-slot refresh to the lead-in refresh
// of position_refresh, so its record is looked up once.
int32_t refresh_own_slot(ZoTree *tree, uint32_t node, uint32_t *parent, uint8_t **parentRecord,
                         uint32_t *level, uint32_t *slot) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  *level = rec_level(record);
  *parent = rec_parent(record);
  uint32_t hint = rec_slot_hint(record);
  if (*parent == 0) {
    node_release(tree, node);
    return 0;
  }
  status = node_pin(tree, *parent, parentRecord);
  if (status != 0) {
    node_release(tree, node);
    return status;
  }
  status = refresh_slot_under(tree, *parentRecord, node, *level, hint, slot);
  node_release(tree, node);
  if (status != 0) node_release(tree, *parent);
  return status;
}

int32_t position_refresh(ZoTree *tree, uint32_t node, uint32_t l) {
  uint32_t parent = 0, level = 0, slot = 0;
  uint8_t *parentRecord = nullptr;
  int32_t status = refresh_own_slot(tree, node, &parent, &parentRecord, &level, &slot);
  if (status != 0 || parent == 0) return status;
  if (l < level) status = refresh_lead_in_under(tree, parentRecord, l, slot);
  node_release(tree, parent);
  return status;
}
