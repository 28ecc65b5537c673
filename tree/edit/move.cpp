// Moving a run of peers: one take from the old parent and one put into the
// new one, so the ancestors' level counts are adjusted once per run, not per
// node. Every failure after the take puts the run back at its old slot, so a
// failed move leaves the structure as it was (only lowered position marks
// remain, which cost a recomputation and nothing else).
#include "edit/move.h"

#include "edit/children.h"
#include "platform/alloc.h"
#include "position/find_count.h"
#include "store/counts.h"
#include "store/damage.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

// ---- Private helpers ----

// Where a run of level srcLevel goes for dest: *target is the parent to put
// it into, *afterDest tells whether it lands right after dest (equal levels)
// or at the front of the target's list. ZOTREE_E_PATH when dest is lower
// than the run or has no descendant one level above it; ZOTREE_E_PARAM when
// dest has no parent to hold a peer.
int32_t move_target(ZoTree *tree, uint32_t dest, uint32_t srcLevel, uint32_t *target, bool *afterDest) {
  NodeSummary destination;
  int32_t status = node_read(tree, dest, &destination);
  if (status != 0) return status;
  *afterDest = destination.level == srcLevel;
  if (*afterDest) {
    if (destination.parent == 0) return ZOTREE_E_PARAM;
    *target = destination.parent;
    return 0;
  }
  return find_node(tree, dest, 0, srcLevel + 1, target);
}

// Length of the run of up to count peers from slot in parent, clamped to the
// children that follow. Level total failures; ZOTREE_E_STALE when the
// slot lies past the list or the count past any list.
int32_t run_length(ZoTree *tree, uint32_t parent, uint32_t level, uint32_t slot, uint32_t count,
                   uint32_t *length) {
  uint32_t total = 0;
  int32_t status = level_total(tree, parent, int32_t(level), &total);
  if (status != 0) return status;
  // No list holds more children: a larger count is a lie that must not
  // size the scratch array.
  if (slot >= total || total > kMaxChildren) return WVTREEN_DAMAGED(ZOTREE_E_STALE);
  *length = count < total - slot ? count : total - slot;
  return 0;
}

// Takes the run of n nodes at slot from srcParent into run, checks that it
// starts with src and puts it into target (after dest, or at the front).
// Returns 0 with the run moved, or a failure with the run back in place.
int32_t move_run(ZoTree *tree, uint32_t src, uint32_t srcParent, uint32_t slot, uint32_t n, uint32_t *run,
                 uint32_t dest, uint32_t target, bool afterDest) {
  int32_t status = children_take(tree, srcParent, slot, n, run);
  if (status != 0) return status;
  if (run[0] != src) {
    // The slot lookup and the child list disagree about where src stands.
    status = WVTREEN_DAMAGED(ZOTREE_E_INTERNAL);
  } else {
    uint32_t at = 0;
    if (afterDest) {
      // Asked only now that the run is out: a dest inside the run has no
      // slot (ZOTREE_E_STALE), and a dest after it has moved down.
      status = node_slot(tree, dest, &at);
      ++at;
    }
    if (status == 0) status = children_put(tree, target, at, n, run);
  }
  if (status != 0) children_put(tree, srcParent, slot, n, run);
  return status;
}

} // namespace

int32_t node_move(ZoTree *tree, uint32_t dest, uint32_t src, uint32_t count) {
  if (src == dest) return ZOTREE_E_PARAM;
  uint32_t slot = 0;
  int32_t status = node_slot(tree, src, &slot);
  if (status != 0) return status;
  NodeSummary source;
  status = node_read(tree, src, &source);
  if (status != 0) return status;
  uint32_t srcLevel = source.level, srcParent = source.parent;
  uint32_t target = 0;
  bool afterDest = false;
  status = move_target(tree, dest, srcLevel, &target, &afterDest);
  if (status != 0) return status;
  if (srcParent == 0) return ZOTREE_E_PARAM; // the root, or a node in no child list
  if (count == 0) return 0;

  uint32_t n = 1;
  if (count > 1) {
    status = run_length(tree, srcParent, srcLevel, slot, count, &n);
    if (status != 0) return status;
  }
  // A single node needs no allocation.
  uint32_t single = 0;
  uint32_t *run = &single;
  if (n > 1) {
    run = static_cast<uint32_t *>(block_alloc(size_t(n) * 4, false));
    if (!run) return ZOTREE_E_NOMEM;
  }
  status = move_run(tree, src, srcParent, slot, n, run, dest, target, afterDest);
  if (run != &single) block_release(run);
  return status != 0 ? status : int32_t(n);
}

// ---- Exports ----

// node_move.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeMoveEx(ZoTree *tree, uint32_t dest, uint32_t src,
                                                            uint32_t count) {
  EXPORT_PIN_CHECK(tree);
  return node_move(tree, dest, src, count);
}

// ZoTreeNodeMoveEx of one node; 0 on success, its failures otherwise.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeMove(ZoTree *tree, uint32_t dest, uint32_t src) {
  int32_t status = ZoTreeNodeMoveEx(tree, dest, src, 1);
  return status == 1 ? 0 : status;
}
