// What the Qt tests share: trees built in pre-order, the tree's structure as
// a list, the check of a TreeModel against the C interface, and the page
// grid's rows worked out from the child lists alone.
#ifndef WVTREEN_TESTS_QT_SUPPORT_HPP
#define WVTREEN_TESTS_QT_SUPPORT_HPP

#include <QString>

#include <cstdint>
#include <functional>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wvtreen_deep.h"
#include "wvtreen_qt.hpp"

namespace support {

inline uint32_t levelOf(ZoTree *tree, uint32_t node) {
  uint8_t level = 0;
  return ZoTreeGetLevel(tree, node, &level) == 0 ? level : 0;
}

inline uint32_t childCount(ZoTree *tree, uint32_t node) {
  ZoTreeNodeInfo info{};
  return ZoTreeGetInfo(tree, nullptr, node, &info, sizeof info) == 0 && info.level != 0 ? info.childCount : 0;
}

inline std::vector<uint32_t> childrenOf(ZoTree *tree, uint32_t node) {
  std::vector<uint32_t> children;
  uint32_t child = 0, level = levelOf(tree, node);
  for (uint32_t i = 0; i < childCount(tree, node); ++i)
    if (ZoTreeFindNode(tree, node, i, level - 1, &child) == 0) children.push_back(child);
  return children;
}

// A tree with a root of rootLevel, built by appending nodes in pre-order:
// levels is the level of each appended node (a branch must be followed by
// its first child for the strict levels to hold, which Insert ensures).
inline ZoTree *buildTree(uint32_t rootLevel, const std::vector<uint32_t> &levels) {
  ZoTree *tree = nullptr;
  if (ZoDeepTreeNew(&tree, rootLevel) != 0) return nullptr;
  uint32_t position = 1;
  for (uint32_t level : levels) {
    uint32_t node = 0;
    if (ZoDeepNodeNew(tree, level, &node) != 0 || ZoTreeInsert(tree, &position, node) != 0) {
      ZoTreeDone(tree);
      return nullptr;
    }
  }
  return tree;
}

// Levels of a random deep tree of about nodes nodes: each branch gets 1 to
// fanout children, pages or branches one level down.
inline std::vector<uint32_t> randomLevels(uint32_t rootLevel, uint32_t nodes, uint32_t fanout,
                                          std::mt19937 &rng) {
  std::vector<uint32_t> levels;
  std::function<void(uint32_t)> fill = [&](uint32_t level) {
    uint32_t children = 1 + rng() % fanout;
    for (uint32_t i = 0; i < children && levels.size() < nodes; ++i) {
      levels.push_back(level - 1);
      if (level - 1 > 0) fill(level - 1);
    }
  };
  while (levels.size() < nodes) fill(rootLevel);
  return levels;
}

// Node, level and parent of every node in pre-order: two trees with the
// same list are the same tree.
inline std::vector<uint32_t> structure(ZoTree *tree) {
  std::vector<uint32_t> out;
  uint32_t node = 1;
  do {
    uint32_t parent = 0;
    ZoTreeParent(tree, node, &parent);
    out.insert(out.end(), {node, levelOf(tree, node), parent});
  } while (ZoTreeNext(tree, node, &node) == 0);
  return out;
}

// The first way in which the model differs from the tree, or nothing: for
// every node its index, row, parent, child count and roles.
inline QString modelMismatch(const wvtreen::qt::TreeModel &model) {
  ZoTree *tree = model.tree();
  uint32_t rootLevel = levelOf(tree, 1);
  if (uint32_t(model.rowCount()) != childCount(tree, 1)) return QStringLiteral("root row count");
  uint32_t node = 1;
  while (ZoTreeNext(tree, node, &node) == 0) {
    QString at = QStringLiteral("node %1: ").arg(node);
    uint32_t parent = 0, slot = 0, number = 0;
    ZoTreeParent(tree, node, &parent);
    ZoTreeNodeCount(tree, node, -1, &slot);
    QModelIndex index = model.indexOf(node);
    QModelIndex parentIndex = parent == 1 ? QModelIndex() : model.indexOf(parent);
    if (!index.isValid() || index.row() != int(slot) || model.nodeOf(index) != node) return at + "index";
    if (model.parent(index) != parentIndex) return at + "parent";
    if (model.index(int(slot), 0, parentIndex) != index) return at + "index of its row";
    if (uint32_t(model.rowCount(index)) != childCount(tree, node)) return at + "row count";
    if (index.data(wvtreen::qt::NodeRole).toUInt() != node) return at + "node role";
    uint32_t level = levelOf(tree, node);
    if (index.data(wvtreen::qt::LevelRole).toUInt() != level) return at + "level role";
    QVariant page = index.data(wvtreen::qt::PageNumberRole);
    bool counted = level == 0 && ZoTreeNodeCount(tree, node, int32_t(rootLevel), &number) == 0;
    if (counted ? page.toUInt() != number + 1 : page.isValid()) return at + "page number role";
  }
  return {};
}

// The page grid's rows from the child lists: a row for each shown branch
// (its children follow while it is expanded), pages cut into rows of width
// per parent.
inline std::vector<uint32_t> expectedRows(ZoTree *tree, int width,
                                          const std::function<bool(uint32_t)> &expanded) {
  std::vector<uint32_t> cells;
  std::function<void(uint32_t)> visit = [&](uint32_t branch) {
    std::vector<uint32_t> children = childrenOf(tree, branch);
    for (size_t i = 0; i < children.size(); ++i) {
      uint32_t child = children[i];
      if (levelOf(tree, child) == 0) {
        if (i % size_t(width) == 0) cells.resize(cells.size() + size_t(width), 0);
        cells[cells.size() - size_t(width) + i % size_t(width)] = child;
        continue;
      }
      cells.push_back(child);
      cells.resize(cells.size() + size_t(width) - 1, 0);
      if (expanded(child)) visit(child);
    }
  };
  visit(1);
  return cells;
}

// What a client knows of the pages' numbers from the tree model's signals
// alone: read when a page comes in, and again only when dataChanged names
// it. stale() gives the first page whose number changed untold.
class PageNumberWatch {
public:
  explicit PageNumberWatch(const wvtreen::qt::TreeModel &model) : model_(model) {
    readAll(QModelIndex());
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex &parent, int first, int last) {
                       for (int row = first; row <= last; ++row) readAll(model_.index(row, 0, parent), true);
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                       if (!roles.isEmpty() && !roles.contains(wvtreen::qt::PageNumberRole)) return;
                       for (int row = from.row(); row <= to.row(); ++row)
                         read(model_.index(row, 0, from.parent()));
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] {
      known_.clear();
      readAll(QModelIndex());
    });
  }

  QString stale() const {
    for (const auto &entry : known_) {
      QModelIndex at = model_.indexOf(entry.first);
      if (at.isValid() && at.data(wvtreen::qt::PageNumberRole).toUInt() != entry.second)
        return QStringLiteral("page %1 untold").arg(entry.first);
    }
    return {};
  }

private:
  void read(const QModelIndex &at) {
    if (at.data(wvtreen::qt::LevelRole).toInt() == 0)
      known_[model_.nodeOf(at)] = at.data(wvtreen::qt::PageNumberRole).toUInt();
  }
  void readAll(const QModelIndex &at, bool self = false) {
    if (self || at.isValid()) read(at);
    for (int row = 0; row < model_.rowCount(at); ++row) readAll(model_.index(row, 0, at), true);
  }

  const wvtreen::qt::TreeModel &model_;
  std::unordered_map<uint32_t, uint32_t> known_;
};

// What a client knows of the grid from the row model's signals alone: each
// cell's node and page number and each row's header, read when its row
// comes in, moved with it, and read again only for the roles dataChanged
// names (the header on headerDataChanged). stale() gives the first cell or
// header that differs from the model.
class GridMirror {
public:
  explicit GridMirror(const wvtreen::qt::RowModel &rows) : rows_(rows) {
    reload();
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex &, int first, int last) {
                       for (int row = first; row <= last; ++row) {
                         cells_.insert(cells_.begin() + row, readRow(row));
                         headers_.insert(headers_.begin() + row, readHeader(row));
                       }
                     });
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex &, int first, int last) {
                       cells_.erase(cells_.begin() + first, cells_.begin() + last + 1);
                       headers_.erase(headers_.begin() + first, headers_.begin() + last + 1);
                     });
    QObject::connect(&rows, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                       std::vector<Row> block(cells_.begin() + first, cells_.begin() + last + 1);
                       cells_.erase(cells_.begin() + first, cells_.begin() + last + 1);
                       int at = to > last ? to - int(block.size()) : to;
                       cells_.insert(cells_.begin() + at, block.begin(), block.end());
                       std::vector<QVariant> heads(headers_.begin() + first, headers_.begin() + last + 1);
                       headers_.erase(headers_.begin() + first, headers_.begin() + last + 1);
                       headers_.insert(headers_.begin() + at, heads.begin(), heads.end());
                     });
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                       for (int row = from.row(); row <= to.row(); ++row) {
                         Row fresh = readRow(row);
                         for (int column = from.column(); column <= to.column(); ++column) {
                           if (roles.isEmpty() || roles.contains(wvtreen::qt::NodeRole))
                             cells_[size_t(row)][size_t(column)].first = fresh[size_t(column)].first;
                           if (roles.isEmpty() || roles.contains(wvtreen::qt::PageNumberRole))
                             cells_[size_t(row)][size_t(column)].second = fresh[size_t(column)].second;
                         }
                       }
                     });
    QObject::connect(&rows, &QAbstractItemModel::headerDataChanged,
                     [this](Qt::Orientation orientation, int first, int last) {
                       if (orientation != Qt::Vertical) return;
                       for (int row = first; row <= last; ++row) headers_[size_t(row)] = readHeader(row);
                     });
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [this] { reload(); });
  }

  QString stale() const {
    if (int(cells_.size()) != rows_.rowCount()) return QStringLiteral("row count");
    for (int row = 0; row < rows_.rowCount(); ++row)
      if (readRow(row) != cells_[size_t(row)]) return QStringLiteral("row %1 untold").arg(row);
    for (int row = 0; row < rows_.rowCount(); ++row)
      if (readHeader(row) != headers_[size_t(row)]) return QStringLiteral("header of row %1 untold").arg(row);
    return {};
  }

private:
  using Row = std::vector<std::pair<uint32_t, uint32_t>>;
  Row readRow(int row) const {
    Row cells;
    for (int column = 0; column < rows_.columnCount(); ++column) {
      QModelIndex at = rows_.index(row, column);
      cells.emplace_back(at.data(wvtreen::qt::NodeRole).toUInt(),
                         at.data(wvtreen::qt::PageNumberRole).toUInt());
    }
    return cells;
  }
  QVariant readHeader(int row) const { return rows_.headerData(row, Qt::Vertical); }
  void reload() {
    cells_.clear();
    headers_.clear();
    for (int row = 0; row < rows_.rowCount(); ++row) {
      cells_.push_back(readRow(row));
      headers_.push_back(readHeader(row));
    }
  }

  const wvtreen::qt::RowModel &rows_;
  std::vector<Row> cells_;
  std::vector<QVariant> headers_; // the vertical header's text of each row
};

inline std::vector<uint32_t> modelRows(const wvtreen::qt::RowModel &rows) {
  std::vector<uint32_t> cells;
  for (int row = 0; row < rows.rowCount(); ++row)
    for (int column = 0; column < rows.columnCount(); ++column) cells.push_back(rows.nodeAt(row, column));
  return cells;
}

} // namespace support

#endif
