// TreeModel: the tree's structure read through the C interface, and the
// announcement of each library call's change as one begin/end pair.
//
// Every edit calls the library first and announces afterwards: while a
// begin signal is out, old_ describes the child lists as they were, so the
// views see the old rows during "about to" and the new ones after "end".
// A call that fails changes nothing and so is never announced.
#include "wvtreen_qt.hpp"

#include <algorithm>

namespace wvtreen::qt {

// Answers Qt's model queries straight from the library's tree, with no copy of the structure. An
// index carries its node number as internal id; the invalid index stands for the root, node 1, and
// 0 means no node. Going down, index and rowCount rest on childAt and childCount; going up, parent
// rests on placeOf and branchIndex. These correct the live lists by old_ and oldPlace_ while a
// change is being announced, so both directions must apply the same correction.
TreeModel::TreeModel(ZoTree *tree, QObject *parent) : QAbstractItemModel(parent), tree_(tree) {
  uint8_t root = 1;
  if (ZoTreeGetLevel(tree_, 1, &root) == 0) rootLevel_ = root;
}

// ---- Reading the tree (old_ stands in for the lists being changed) ----

uint32_t TreeModel::level(uint32_t node) const {
  uint8_t value = 0;
  // A failed read gives 0, the same value as a page's level.
  return ZoTreeGetLevel(tree_, node, &value) == 0 ? value : 0;
}

const TreeModel::OldList *TreeModel::oldListOf(uint32_t parent) const {
  for (const OldList &list : old_)
    if (list.parent == parent) return &list;
  return nullptr;
}

uint32_t TreeModel::childCount(uint32_t parent) const {
  ZoTreeNodeInfo info{};
  if (ZoTreeGetInfo(tree_, nullptr, parent, &info, sizeof info) != 0 || info.level == 0) return 0;
  uint32_t count = info.childCount;
  // The old list is the live one plus the nodes that left and minus those that arrived. The
  // unsigned difference may wrap, but the sum comes out right: for one arrival it adds 2^32 - 1,
  // which is count - 1.
  if (const OldList *old = oldListOf(parent)) count += uint32_t(old->nodes.size()) - uint32_t(old->hideCount);
  return count;
}

uint32_t TreeModel::childAt(uint32_t parent, int row) const {
  if (row < 0 || uint32_t(row) >= childCount(parent)) return 0;
  // Maps an old row to a live slot. If B of A B C D moved to the end, the live list is A C D B,
  // with insertAt 1, hideAt 3 and hideCount 1. Row 1 is B from old_; row 2 becomes slot 1, which
  // is C. The insert step must come before the hide step, as hideAt counts live slots without the
  // departed nodes.
  if (const OldList *old = oldListOf(parent)) {
    int inserted = int(old->nodes.size());
    if (row >= old->insertAt && row < old->insertAt + inserted)
      return old->nodes[size_t(row - old->insertAt)];
    if (row >= old->insertAt) row -= inserted;
    if (row >= old->hideAt) row += old->hideCount;
  }
  uint32_t child = 0, parentLevel = level(parent);
  if (parentLevel == 0 || ZoTreeFindNode(tree_, parent, uint32_t(row), parentLevel - 1, &child) != 0)
    return 0;
  return child;
}

bool TreeModel::placeOf(uint32_t node, uint32_t *parent, int *row) const {
  if (node == 1) return false;
  // Moved and removed nodes are looked up here first, since the library already has them in their
  // new place or no longer in a list.
  if (!oldPlace_.empty()) {
    auto found = oldPlace_.find(node);
    if (found != oldPlace_.end()) {
      *parent = found->second.first;
      *row = found->second.second;
      return true;
    }
  }
  uint32_t slot = 0;
  if (ZoTreeParent(tree_, node, parent) != 0 || ZoTreeNodeCount(tree_, node, -1, &slot) != 0) return false;
  int at = int(slot);
  // The inverse of childAt, so its steps run in the opposite order: hidden slots are taken out
  // first, then departed nodes are counted in. In the example there, D in live slot 2 gives old
  // row 3.
  if (const OldList *old = oldListOf(*parent)) {
    if (at >= old->hideAt && at < old->hideAt + old->hideCount) return false; // not there before
    if (at >= old->hideAt) at -= old->hideCount;
    if (at >= old->insertAt) at += int(old->nodes.size());
  }
  *row = at;
  return true;
}

QModelIndex TreeModel::branchIndex(uint32_t node) const {
  uint32_t parent = 0;
  int row = 0;
  // The root yields the invalid index, which is how Qt names the top of a model.
  if (node == 1 || !placeOf(node, &parent, &row)) return {};
  return createIndex(row, 0, quintptr(node));
}

// Whether node stands in a child list, as the library's add decides it.
bool TreeModel::placed(uint32_t node) const {
  uint32_t parent = 0, slot = 0;
  return node == 1 ||
         (ZoTreeParent(tree_, node, &parent) == 0 && ZoTreeNodeCount(tree_, node, -1, &slot) == 0);
}

std::vector<uint32_t> TreeModel::runAt(uint32_t parent, int first, uint32_t count) const {
  std::vector<uint32_t> run;
  uint32_t children = childCount(parent);
  if (first < 0 || uint32_t(first) >= children) return run;
  // Cut to the children that exist: with five children, first 3 and count 4 give two nodes. The
  // check above keeps the subtraction from wrapping.
  uint32_t n = std::min(count, children - uint32_t(first));
  run.reserve(n);
  for (uint32_t i = 0; i < n; ++i) run.push_back(childAt(parent, first + int(i)));
  return run;
}

// ---- Titles and roles ----

void TreeModel::setTitles(Titles titles) {
  titles_ = std::move(titles);
  uint32_t node = 1;
  // Visits the nodes from the root on and sends one signal per parent, because a dataChanged range
  // must lie under a single parent.
  do {
    int rows = int(childCount(node));
    if (rows > 0) {
      QModelIndex parent = node == 1 ? QModelIndex() : indexOf(node);
      Q_EMIT dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), {Qt::DisplayRole});
    }
  } while (ZoTreeNext(tree_, node, &node) == 0);
}

QString TreeModel::title(uint32_t node) const {
  if (titles_) return titles_(node);
  uint32_t number = 0;
  uint32_t of = level(node);
  QString kind = of == 0   ? QStringLiteral("Page")
                 : of == 1 ? QStringLiteral("Section")
                           : QStringLiteral("Part");
  if (ZoTreeNodeCount(tree_, node, int32_t(rootLevel_), &number) != 0) return kind;
  // The library counts from 0, so the page numbered 2 is titled "Page 3". The number runs over the
  // whole tree, not within the parent.
  return kind + QLatin1Char(' ') + QString::number(number + 1);
}

QVariant TreeModel::nodeData(uint32_t node, int role) const {
  switch (role) {
  case Qt::DisplayRole:
    return title(node);
  case NodeRole:
    return uint(node);
  case LevelRole:
    return int(level(node));
  case PageNumberRole: {
    uint32_t number = 0;
    // Only level 0 has page numbers; branches get an empty QVariant.
    if (level(node) != 0 || ZoTreeNodeCount(tree_, node, int32_t(rootLevel_), &number) != 0) return {};
    return uint(number + 1);
  }
  default:
    return {};
  }
}

QHash<int, QByteArray> TreeModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
  names.insert(NodeRole, "node");
  names.insert(LevelRole, "level");
  names.insert(PageNumberRole, "pageNumber");
  return names;
}

// ---- Indexes ----

QModelIndex TreeModel::indexOf(uint32_t node) const {
  // An index the tree never drew is answered here: the library would show
  // its bad-node message first.
  uintptr_t highWater = 0;
  ZoTreeNodeInfo info{};
  if (node <= 1 || ZoTreeGet(tree_, ZOTREE_ATTR_HIGH_WATER, &highWater) != 0 || node > highWater) return {};
  if (ZoTreeGetInfo(tree_, nullptr, node, &info, sizeof info) != 0) return {};
  // A detached node has a valid number but no row, so it has no index.
  if (info.flags & ZOTREE_FLAG_DETACHED) return {};
  return branchIndex(node);
}

uint32_t TreeModel::nodeOf(const QModelIndex &index) const {
  // Callers must tell the two apart: 1 is the root, while 0 marks an index of another model.
  if (!index.isValid()) return 1;
  if (index.model() != this) return 0;
  return uint32_t(index.internalId());
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const {
  if (column != 0 || (parent.isValid() && parent.column() != 0)) return {};
  uint32_t child = childAt(nodeOf(parent), row);
  return child ? createIndex(row, 0, quintptr(child)) : QModelIndex();
}

QModelIndex TreeModel::parent(const QModelIndex &child) const {
  uint32_t parent = 0;
  int row = 0;
  if (!child.isValid() || !placeOf(nodeOf(child), &parent, &row)) return {};
  // For a top-level row the parent is node 1, so this gives the invalid index Qt expects.
  return branchIndex(parent);
}

int TreeModel::rowCount(const QModelIndex &parent) const {
  if (parent.column() > 0) return 0;
  uint32_t node = nodeOf(parent);
  return node ? int(std::min<uint32_t>(childCount(node), INT32_MAX)) : 0;
}

int TreeModel::columnCount(const QModelIndex &parent) const { return parent.column() > 0 ? 0 : 1; }

QVariant TreeModel::data(const QModelIndex &index, int role) const {
  // Checked before nodeOf, which would turn an invalid index into the root and return its data.
  if (!index.isValid() || index.model() != this) return {};
  return nodeData(nodeOf(index), role);
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const {
  // The empty area stands for the root and takes drops, so nodes can be dropped between top-level
  // rows.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void TreeModel::reload() {
  beginResetModel();
  // Remembered drops belong to the tree as it was and must not swallow a removal after the reset.
  dropped_.clear();
  uint8_t root = 1;
  // Numbering counts up to the root's level, so it is read again in case the tree's root has
  // changed.
  rootLevel_ = ZoTreeGetLevel(tree_, 1, &root) == 0 ? root : 1;
  endResetModel();
}

} // namespace wvtreen::qt
