// TreeModel's edits: each is the sequence of library calls that the one C
// call would make, so that every call changes a single run of rows and can
// be announced by one begin/end pair. The adds follow tree/edit/add.cpp step
// by step: an equal-level add is a peer insert, a lower one a chain of
// first-child inserts, and a higher one an insert of a peer followed by a
// move of the run that it takes along.
#include "wvtreen_qt.hpp"

#include <algorithm>

namespace wvtreen::qt {

// ---- Announcing what one call changed ----

void TreeModel::announceInsert(uint32_t node) {
  uint32_t parent = 0;
  int row = 0;
  if (!placeOf(node, &parent, &row)) return resync();
  old_.push_back({parent, row, 1, 0, {}});
  QModelIndex at = parent == 1 ? QModelIndex() : branchIndex(parent);
  beginInsertRows(at, row, row);
  old_.clear();
  endInsertRows();
}

void TreeModel::announceMove(uint32_t from, int first, const std::vector<uint32_t> &run) {
  uint32_t to = 0;
  int row = 0;
  if (run.empty() || !placeOf(run.front(), &to, &row)) return resync();
  int n = int(run.size());
  if (from == to && row == first) return; // taken and put back in place
  int destination = row;
  if (from == to) {
    old_.push_back({from, row, n, first, run});
    if (row > first) destination = row + n;
  } else {
    old_.push_back({from, 0, 0, first, run});
    old_.push_back({to, row, n, 0, {}});
  }
  for (int i = 0; i < n; ++i) oldPlace_[run[size_t(i)]] = {from, first + i};
  QModelIndex source = from == 1 ? QModelIndex() : branchIndex(from);
  QModelIndex target = to == 1 ? QModelIndex() : branchIndex(to);
  bool moving = beginMoveRows(source, first, first + n - 1, target, destination);
  old_.clear();
  oldPlace_.clear();
  if (moving)
    endMoveRows();
  else
    resync();
}

void TreeModel::announceRemove(uint32_t from, int first, std::vector<uint32_t> run) {
  int n = int(run.size());
  for (int i = 0; i < n; ++i) oldPlace_[run[size_t(i)]] = {from, first + i};
  old_.push_back({from, 0, 0, first, std::move(run)});
  QModelIndex at = from == 1 ? QModelIndex() : branchIndex(from);
  beginRemoveRows(at, first, first + n - 1);
  old_.clear();
  oldPlace_.clear();
  endRemoveRows();
}

// The last resort when a change cannot be told as rows: a layout change
// whose persistent indexes follow their nodes (or die with them).
void TreeModel::resync() {
  Q_EMIT layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex &index : before) after.push_back(indexOf(nodeOf(index)));
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged();
}

// ---- Single calls ----

int32_t TreeModel::addStep(uint32_t ref, uint32_t node) {
  bool before = placed(node);
  int32_t status = ZoTreeNodeAdd(tree_, ref, node, nullptr);
  if (!before && placed(node)) announceInsert(node);
  return status;
}

int32_t TreeModel::moveStep(uint32_t dest, uint32_t src, uint32_t count) {
  uint32_t from = 0;
  int first = 0;
  bool known = placeOf(src, &from, &first);
  std::vector<uint32_t> run = known ? runAt(from, first, count) : std::vector<uint32_t>();
  int32_t status = ZoTreeNodeMoveEx(tree_, dest, src, count);
  if (status > 0 && known && size_t(status) <= run.size()) {
    run.resize(size_t(status));
    announceMove(from, first, run);
  } else if (status > 0) {
    resync();
  }
  return status;
}

int32_t TreeModel::deleteStep(uint32_t node, uint32_t count) {
  uint32_t from = 0;
  int first = 0;
  bool known = placeOf(node, &from, &first);
  std::vector<uint32_t> run = known ? runAt(from, first, count) : std::vector<uint32_t>();
  int32_t status = ZoTreeNodeDelete(tree_, node, count);
  if (status > 0 && known && size_t(status) <= run.size()) {
    run.resize(size_t(status));
    announceRemove(from, first, std::move(run));
  } else if (status > 0) {
    resync();
  }
  return status;
}

// ---- Adds ----

// The add of node one level above cur: node becomes the next peer of cur's
// parent and takes the parent's children after cur to its front.
int32_t TreeModel::addHigherByOne(uint32_t cur, uint32_t node) {
  uint32_t parent = 0, slot = 0;
  int32_t status = ZoTreeParent(tree_, cur, &parent);
  if (status != 0) return status;
  status = addStep(parent, node);
  if (status != 0) return status;
  status = ZoTreeNodeCount(tree_, cur, -1, &slot);
  if (status != 0) return status;
  uint32_t children = childCount(parent);
  if (slot >= children) return ZOTREE_E_STALE;
  uint32_t later = children - slot - 1;
  if (later == 0) return 0;
  status = moveStep(node, childAt(parent, int(slot) + 1), later);
  return status < 0 ? status : 0;
}

// Makes an intermediate branch of the level and adds it after cur; one that
// cannot be placed whole is taken out and freed again.
int32_t TreeModel::addIntermediate(uint32_t cur, uint32_t levelOf, uint32_t *made) {
  int32_t status = ZoTreeNodeNew(tree_, levelOf, made);
  if (status != 0) return status;
  status = levelOf < level(cur) ? addStep(cur, *made) : addHigherByOne(cur, *made);
  if (status == 0) return 0;
  if (placed(*made))
    deleteStep(*made, 1);
  else
    ZoTreeNodeFree(tree_, *made);
  return status;
}

int32_t TreeModel::addNode(uint32_t ref, uint32_t node) {
  dropped_.clear();
  uint8_t refLevel = 0, nodeLevel = 0;
  int32_t status = ZoTreeGetLevel(tree_, ref, &refLevel);
  if (status == 0) status = ZoTreeGetLevel(tree_, node, &nodeLevel);
  if (status != 0) return status;
  if (placed(node)) return ZOTREE_E_PARAM;
  if (nodeLevel == refLevel) return addStep(ref, node);
  uint32_t cur = ref, made = 0;
  if (nodeLevel < refLevel) {
    for (uint32_t v = refLevel - 1u; v > nodeLevel; --v) {
      status = addIntermediate(cur, v, &made);
      if (status != 0) return status;
      cur = made;
    }
    return addStep(cur, node);
  }
  uint32_t successor = 0;
  uint8_t successorLevel = 0;
  bool follows = ZoTreeNext(tree_, ref, &successor) == 0;
  if (follows && (status = ZoTreeGetLevel(tree_, successor, &successorLevel)) != 0) return status;
  for (uint32_t v = refLevel + 1u; v < nodeLevel; ++v) {
    if (follows && v > successorLevel && (status = addIntermediate(cur, v, &made)) != 0) return status;
    if ((status = ZoTreeParent(tree_, cur, &cur)) != 0) return status;
  }
  return addHigherByOne(cur, node);
}

// ---- Moves and removals ----

int32_t TreeModel::moveNodes(uint32_t dest, uint32_t src, uint32_t count) {
  dropped_.clear();
  return moveStep(dest, src, count);
}

int32_t TreeModel::deleteNodes(uint32_t node, uint32_t count) {
  dropped_.clear();
  return deleteStep(node, count);
}

int32_t TreeModel::extractNode(uint32_t node) {
  dropped_.clear();
  uint32_t prev = 0;
  uint8_t nodeLevel = 0;
  int32_t status = ZoTreePrevPeer(tree_, node, &prev);
  if (status == 0) status = ZoTreeGetLevel(tree_, node, &nodeLevel);
  if (status != 0) return status;
  uint32_t children = 0;
  if (nodeLevel > 0) ZoTreeTotalCounts(tree_, node, nodeLevel - 1, &children);
  if (children > 0) {
    uint32_t first = 0, prevCount = 0, last = 0;
    status = ZoTreeFindNode(tree_, node, 0, nodeLevel - 1u, &first);
    if (status == 0) status = ZoTreeTotalCounts(tree_, prev, nodeLevel - 1, &prevCount);
    if (status == 0) status = ZoTreeFindNode(tree_, prev, prevCount - 1, nodeLevel - 1u, &last);
    if (status == 0) status = moveStep(last, first, children);
    if (status < 0) return status;
  }
  status = deleteStep(node, 1);
  return status < 0 ? status : 0;
}

} // namespace wvtreen::qt
