// Node flags and node info, and the walk that flags a node's descendants. A node's flag bits live in two
// places: the client's per-node byte in a ZoTreeView, kept outside the tree, and the record's flag byte,
// which travels with the record into saved streams. The mask picks the place: bits only within 0x0F mean the
// view's byte, any bit of 0xF0 means the record's byte, with the whole mask (low bits included).
#include "store/damage.h"
#include "store/handle.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"
#include "store/view.h"

namespace {

enum class FlagOp { Toggle, Set, Clear };

constexpr uint32_t kRecordMaskBits = 0xF0;

// True when mask works on the record's byte rather than the view's.
bool mask_selects_record(uint32_t mask) { return (mask & kRecordMaskBits) != 0; }

// The flag byte after op with mask.
uint8_t apply_op(uint8_t byte, uint8_t mask, FlagOp op) {
  switch (op) {
  case FlagOp::Toggle:
    return uint8_t(byte ^ mask);
  case FlagOp::Set:
    return uint8_t(byte | mask);
  case FlagOp::Clear:
    return uint8_t(byte & ~mask);
  }
  return byte;
}

// Applies op with the low 8 bits of mask to the byte the mask selects. The
// view's byte never fails and needs no record; the record's byte returns node
// access failures.
int32_t change_flag(ZoTree *tree, const ZoTreeView *view, uint32_t node, uint32_t mask, FlagOp op) {
  uint8_t bits = uint8_t(mask);
  if (!mask_selects_record(mask)) {
    uint8_t *byte = view_byte(view, node);
    if (byte) *byte = apply_op(*byte, bits, op);
    return 0;
  }
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  rec_set_flags(record, apply_op(rec_flags(record), bits, op));
  node_release(tree, node);
  return 0;
}

// Fills info for node from its record and the view's byte. Node access
// failures leave info untouched.
int32_t read_info(ZoTree *tree, const ZoTreeView *view, uint32_t node, ZoTreeNodeInfo *info) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  const uint8_t *byte = view_byte(view, node);
  info->level = rec_level(record);
  info->flags = uint8_t(rec_flags(record) | (byte ? *byte : 0));
  info->childCount = rec_is_branch(record) ? br_child_count(record) : 0;
  info->slot = rec_is_branch(record) ? 0 : stored_slot_hint(tree, record);
  node_release(tree, node);
  return 0;
}

// The child at slot of node and its slot hint's verdict, read with node
// pinned and released again: *child is the listed entry. ZOTREE_E_PATH past
// the listed children; ZOTREE_E_STALE for an entry 0. Node access failures.
int32_t listed_child(ZoTree *tree, uint32_t node, uint32_t slot, uint32_t *child) {
  ScopedPin pin(tree, node);
  if (!pin.record) return pin.status;
  if (slot >= listed_children(pin.record)) return ZOTREE_E_PATH;
  *child = list_child(pin.record, slot);
  return *child == 0 ? WVTREEN_DAMAGED(ZOTREE_E_STALE) : 0;
}

// True when child, listed at slot of the branch record parentRecord, is listed
// at its own slot hint as well: the list names it twice. A hint that names
// another node is only stale (an edit moved the child since).
bool listed_twice(const uint8_t *parentRecord, uint32_t slot, uint32_t child, uint32_t hint) {
  return hint != slot && slot_hint_names(parentRecord, hint, child);
}

// Checks that child, listed at slot of parent (of level parentLevel), is one
// of parent's own: it names parent, stands one level below, and is not
// listed twice. ZOTREE_E_STALE when not; node access failures.
int32_t check_own_child(ZoTree *tree, uint32_t parent, uint32_t parentLevel, uint32_t slot, uint32_t child) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, child, &record);
  if (status != 0) return status;
  bool own = rec_parent(record) == parent && rec_level(record) + 1u == parentLevel;
  uint32_t hint = rec_slot_hint(record);
  node_release(tree, child);
  if (!own) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  ScopedPin parentPin(tree, parent);
  if (!parentPin.record) return parentPin.status;
  return listed_twice(parentPin.record, slot, child, hint) ? WVTREEN_DAMAGED(ZOTREE_E_STALE) : 0;
}

// Sets or clears mask on every descendant of node down to level, walking
// the child lists slot by slot. A child must name node and stand exactly
// one level below it: that keeps the recursion no deeper than node's level,
// and a child that breaks it ends the walk with ZOTREE_E_STALE, as does a
// list that names a child twice or a walk that meets more nodes than the
// tree holds (*budget counts them down). Node access failures are returned.
int32_t flag_descendants(ZoTree *tree, const ZoTreeView *view, uint32_t node, uint32_t mask, FlagOp op,
                         uint32_t level, uint32_t *budget) {
  NodeSummary self;
  int32_t status = node_read(tree, node, &self);
  if (status != 0) return status;
  if (self.childCount == 0 || level >= self.level) return 0;
  for (uint32_t slot = 0; slot < self.childCount; ++slot) {
    if (*budget == 0) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
    --*budget;
    uint32_t child = 0;
    status = listed_child(tree, node, slot, &child);
    if (status == ZOTREE_E_PATH) break;
    if (status == 0) status = check_own_child(tree, node, self.level, slot, child);
    if (status != 0) return status;
    // The child was just read, so a failure here cannot be a missing record.
    (void)change_flag(tree, view, child, mask, op);
    status = flag_descendants(tree, view, child, mask, op, level, budget);
    if (status != 0) return status;
  }
  return 0;
}

} // namespace

// ---- Exports ----

// Fills *info with the node's level, flags (record OR view byte), child
// count and stored page slot. ZOTREE_E_PARAM for a null info; node access
// failures, with *info untouched.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeGetInfo(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                         ZoTreeNodeInfo *info, uint32_t infoSize) {
  (void)infoSize; // the caller's size is not read
  if (!info) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return read_info(tree, view, node, info);
}

// Writes the node's level. ZOTREE_E_PARAM for a null level; node access
// failures, with *level untouched.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeGetLevel(ZoTree *tree, uint32_t node, uint8_t *level) {
  if (!level) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  *level = rec_level(record);
  node_release(tree, node);
  return 0;
}

// XORs the mask into the byte it selects. 0, or node access failures for
// the record's byte.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeToggleFlag(ZoTree *tree, const ZoTreeView *view,
                                                            uint32_t node, uint32_t mask) {
  EXPORT_PIN_CHECK(tree);
  return change_flag(tree, view, node, mask, FlagOp::Toggle);
}

// Sets (on non-zero) or clears the mask in the byte it selects. 0, or node
// access failures for the record's byte.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeSetFlag(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                         uint32_t mask, uint32_t on) {
  EXPORT_PIN_CHECK(tree);
  return change_flag(tree, view, node, mask, on ? FlagOp::Set : FlagOp::Clear);
}

// 1 when a bit of the mask is set in the byte it selects, else 0; 0 for a
// view byte that does not exist; node access failures for the record's byte.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeTestFlag(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                          uint32_t mask) {
  EXPORT_PIN_CHECK(tree);
  uint8_t bits = uint8_t(mask);
  if (!mask_selects_record(mask)) {
    const uint8_t *byte = view_byte(view, node);
    return byte && (*byte & bits) != 0 ? 1 : 0;
  }
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  int32_t set = (rec_flags(record) & bits) != 0 ? 1 : 0;
  node_release(tree, node);
  return set;
}

// Sets or clears the mask on every descendant of node down to and including
// the nodes of level; node itself is unchanged. Node access failures;
// ZOTREE_E_STALE for a child not exactly one level below its parent.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeFlagChildren(ZoTree *tree, const ZoTreeView *view,
                                                              uint32_t node, uint32_t mask, uint32_t on,
                                                              uint32_t level) {
  EXPORT_PIN_CHECK(tree);
  uint32_t budget = node_walk_budget(tree);
  return flag_descendants(tree, view, node, mask, on ? FlagOp::Set : FlagOp::Clear, level, &budget);
}
