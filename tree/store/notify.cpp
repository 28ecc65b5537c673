// The four client notifications (store/notify.h).
#include "store/notify.h"

#include "store/handle.h"

// Each notification calls the Ex form when it is set, else the plain form,
// else nothing (as if the client had answered 0).

int32_t notify_high_water(ZoTree *tree, uint32_t newMark) {
  if (tree->highWaterProcEx) return tree->highWaterProcEx(tree, tree->clientData, newMark);
  if (tree->highWaterProc) return tree->highWaterProc(tree, newMark);
  return 0;
}

int32_t notify_node_created(ZoTree *tree, uint32_t index, uint32_t level) {
  if (tree->nodeCreatedProcEx) return tree->nodeCreatedProcEx(tree, tree->clientData, index, level);
  if (tree->nodeCreatedProc) return tree->nodeCreatedProc(tree, index, level);
  return 0;
}

int32_t notify_node_freed(ZoTree *tree, uint32_t index, bool *sent) {
  *sent = true;
  if (tree->nodeFreedProcEx) return tree->nodeFreedProcEx(tree, tree->clientData, index);
  if (tree->nodeFreedProc) return tree->nodeFreedProc(tree, index);
  *sent = false;
  return 0;
}

void notify_tree_done(ZoTree *tree) {
  if (tree->treeDoneProcEx) {
    tree->treeDoneProcEx(tree, tree->clientData);
  } else if (tree->treeDoneProc) {
    tree->treeDoneProc(tree);
  }
}
