// TreeModel: the tree's structure read through the library, titles and
// roles, and the page numbers announced after an edit.
#include "wvtreen_qt.hpp"

#include <algorithm>

namespace wvtreen::qt {

namespace {

// Gives 1 when there is no tree or its root's level can't be read, so rootLevel_ has a value even
// in a model made on a null tree.
uint32_t rootLevelOf(ZoTree *tree) {
  uint8_t root = 1;
  return tree && ZoTreeGetLevel(tree, 1, &root) == 0 ? root : 1;
}

} // namespace

TreeModel::TreeModel(ZoTree *tree, QObject *parent)
    : QAbstractItemModel(parent), tree_(tree), rootLevel_(rootLevelOf(tree)) {}

void TreeModel::setTree(ZoTree *tree) {
  beginResetModel();
  tree_.release(); // the caller's: given back, never destroyed
  tree_ = wvtreen::tree(tree);
  rootLevel_ = rootLevelOf(tree);
  // Node numbers kept from the old tree mean nothing in the new one, so the noted lists go while
  // the reset is open. Views ask for their indexes again after it, and that notes the new lists.
  dropped_.clear();
  pageLists_.clear();
  touched_.clear();
  endResetModel();
}

// A failure comes back as 0, which the rest of the model also uses for "no node".
uint32_t TreeModel::newNode(uint32_t level) {
  std::error_code ec;
  uint32_t node = tree_.new_node(level, ec);
  return ec ? 0 : node;
}

// The tree is the caller's: given back, never destroyed.
TreeModel::~TreeModel() { tree_.release(); }

// ---- Reading the tree ----

uint32_t TreeModel::level(uint32_t node) const {
  std::error_code ec;
  uint8_t value = tree_.level(node, ec);
  return ec ? 0 : value;
}

// A page has level 0 and counts as childless; a failed read gives the same answer.
uint32_t TreeModel::childCount(uint32_t parent) const {
  std::error_code ec;
  ZoTreeNodeInfo info = tree_.info(parent, ec);
  return ec || info.level == 0 ? 0 : info.childCount;
}

uint32_t TreeModel::childAt(uint32_t parent, int row) const {
  uint32_t parentLevel = level(parent);
  // level() gives 0 for a page and for a failed read. Both must stop here, since parentLevel - 1
  // below would wrap around.
  if (row < 0 || parentLevel == 0) return 0;
  std::error_code ec;
  uint32_t child = tree_.find(parent, uint32_t(row), parentLevel - 1, ec);
  return ec ? 0 : child;
}

// Finds a node's parent and its zero-based row there. The root has neither. Use the outputs only
// when this returns true: *parent is already written when the count for the row fails.
bool TreeModel::placeOf(uint32_t node, uint32_t *parent, int *row) const {
  if (node == 1) return false;
  std::error_code ec;
  *parent = tree_.parent(node, ec);
  if (ec) return false;
  uint32_t slot = tree_.count(node, -1, ec);
  if (ec) return false;
  *row = int(slot);
  return true;
}

QModelIndex TreeModel::branchIndex(uint32_t node) const {
  uint32_t parent = 0;
  int row = 0;
  if (node == 1 || !placeOf(node, &parent, &row)) return {};
  // A page's index shows a number that later edits can shift, so its list is noted as soon as the
  // index goes out.
  if (level(node) == 0) notePageList(parent);
  return createIndex(row, 0, quintptr(node));
}

// The root is the invalid index to Qt, the counterpart of nodeOf(), which turns an invalid index
// back into node 1.
QModelIndex TreeModel::parentIndex(uint32_t parent) const {
  return parent == 1 ? QModelIndex() : branchIndex(parent);
}

// Whether node is the root or hangs below it (not in a branch being built
// outside the tree).
bool TreeModel::inTree(uint32_t node) const {
  std::error_code ec;
  // Levels fit in a byte, so a sound chain of parents reaches the root well within 256 steps; the
  // bound ends the climb on any other chain.
  for (uint32_t at = node, depth = 0; at != 1; at = tree_.parent(at, ec), ++depth)
    if (ec || depth > 256) return false;
  return true;
}

// Whether node stands in a child list, as the library's add decides it.
bool TreeModel::placed(uint32_t node) const {
  uint32_t parent = 0;
  int row = 0;
  return node == 1 || placeOf(node, &parent, &row);
}

// ---- Page numbers ----

// A list of pages an index was handed out in: its pages' numbers must be
// announced when they change.
void TreeModel::notePageList(uint32_t parent) const {
  if (pageLists_.count(parent)) return;
  std::error_code ec;
  uint32_t first = tree_.find(parent, 0, 0, ec);
  // The number of pages ahead of the list's first page: with 12 before it, that page shows 13.
  // Keeping this one value per list is enough to notice that all its pages have moved.
  uint32_t before = ec ? 0 : tree_.count(first, int32_t(rootLevel_), ec);
  pageLists_.emplace(parent, ec ? 0 : before);
}

// After an edit: dataChanged for the lists it changed, and for every noted
// list whose pages now have other numbers (the pages before it changed).
void TreeModel::announcePageNumbers() {
  for (auto it = pageLists_.begin(); it != pageLists_.end();) {
    uint32_t list = it->first;
    std::error_code ec;
    uint32_t pages = level(list) == 1 ? childCount(list) : 0;
    if (pages == 0 || !placed(list)) {
      it = pageLists_.erase(it); // gone, or no longer holding pages
      continue;
    }
    uint32_t first = tree_.find(list, 0, 0, ec);
    uint32_t before = ec ? 0 : tree_.count(first, int32_t(rootLevel_), ec);
    // An edit inside a list can leave its first page's number alone: a page inserted third changes
    // only the numbers from there on. touched_ catches that case, the comparison catches edits in
    // earlier lists.
    if (!ec && (before != it->second || touched_.count(list))) {
      it->second = before;
      QModelIndex parent = parentIndex(list);
      Q_EMIT dataChanged(index(0, 0, parent), index(int(pages) - 1, 0, parent), {PageNumberRole});
    }
    ++it;
  }
  touched_.clear();
}

// ---- Titles and roles ----

void TreeModel::setTitles(Titles titles) {
  titles_ = std::move(titles);
  uint32_t node = 1;
  std::error_code ec;
  // Starts with the root's own children, then walks the tree until next() reports an error at its
  // end. Each branch sends one signal covering all its rows; pages have no children and send none.
  do {
    int rows = int(childCount(node));
    if (rows > 0) {
      QModelIndex parent = parentIndex(node);
      Q_EMIT dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), {Qt::DisplayRole});
    }
    node = tree_.next(node, ec);
  } while (!ec);
}

QString TreeModel::title(uint32_t node) const { return titles_ ? titles_(node) : defaultTitle(node); }

QString TreeModel::levelName(uint32_t level) {
  static const char *const names[] = {"Page",   "Section", "Chapter", "Part",
                                      "Volume", "Book",    "Series",  "Collection"};
  // Level 7 is still "Collection"; level 8 becomes "Level 8".
  if (level < std::size(names)) return QString::fromLatin1(names[level]);
  return QStringLiteral("Level %1").arg(level);
}

QString TreeModel::defaultTitle(uint32_t node) const {
  return levelName(level(node)) + QStringLiteral(" #") + QString::number(node);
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
    std::error_code ec;
    if (level(node) != 0) return {};
    // The count is of pages before this one across the whole tree, hence the + 1 for a number
    // starting at 1.
    uint32_t number = tree_.count(node, int32_t(rootLevel_), ec);
    return ec ? QVariant() : QVariant(uint(number + 1));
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

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Vertical) return section + 1;
  return section == 0 ? QVariant(QStringLiteral("Title")) : QVariant();
}

// ---- Indexes ----

QModelIndex TreeModel::indexOf(uint32_t node) const {
  // An index the tree never drew is answered here: the library would show
  // its bad-node message first.
  std::error_code ec;
  uintptr_t highWater = tree_.attribute(ZOTREE_ATTR_HIGH_WATER, ec);
  // The root is refused too, since it has no index of its own.
  if (node <= 1 || ec || node > highWater) return {};
  ZoTreeNodeInfo info = tree_.info(node, ec);
  if (ec || (info.flags & ZOTREE_FLAG_DETACHED)) return {};
  return branchIndex(node);
}

// Returns 0 for another model's index, whose internal id need not be a node number; callers treat
// 0 as nothing.
uint32_t TreeModel::nodeOf(const QModelIndex &index) const {
  if (!index.isValid()) return 1;
  if (index.model() != this) return 0;
  return uint32_t(index.internalId());
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const {
  if (column != 0 || (parent.isValid() && parent.column() != 0)) return {};
  uint32_t of = nodeOf(parent);
  if (of == 0) return {};
  uint32_t child = childAt(of, row);
  if (child == 0) return {};
  // This path makes its index without branchIndex(), so it has to note the page list itself.
  if (level(of) == 1) notePageList(of);
  return createIndex(row, 0, quintptr(child));
}

// The parent is looked up in the tree at each call; the index carries only the node number.
QModelIndex TreeModel::parent(const QModelIndex &child) const {
  uint32_t parent = 0;
  int row = 0;
  if (!child.isValid() || !placeOf(nodeOf(child), &parent, &row)) return {};
  return parentIndex(parent);
}

int TreeModel::rowCount(const QModelIndex &parent) const {
  if (parent.column() > 0) return 0;
  uint32_t node = nodeOf(parent);
  return node ? int(std::min<uint32_t>(childCount(node), INT32_MAX)) : 0;
}

int TreeModel::columnCount(const QModelIndex &parent) const { return parent.column() > 0 ? 0 : 1; }

QVariant TreeModel::data(const QModelIndex &index, int role) const {
  // Checked before nodeOf(), which would take an invalid index for the root and return the root's
  // data.
  if (!index.isValid() || index.model() != this) return {};
  return nodeData(nodeOf(index), role);
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const {
  // The invalid index stands for the root, so this allows drops at the top level.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void TreeModel::reload() {
  beginResetModel();
  dropped_.clear();
  pageLists_.clear();
  touched_.clear();
  uint8_t root = 1;
  // The tree stays the same, but its root level is read again because page counts are taken
  // relative to it.
  rootLevel_ = ZoTreeGetLevel(tree(), 1, &root) == 0 ? root : 1;
  endResetModel();
}

} // namespace wvtreen::qt
