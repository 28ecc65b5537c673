/*
 * wvtreen_qt.hpp: Qt item models over a wvtreen tree (library wvtreen_qt,
 * CMake target wvtreen::qt; Qt 6 Core).
 *
 * TreeModel puts a tree behind a QTreeView: the root's children are the top
 * rows and a branch's children its rows, one column. Every question a view
 * asks is answered from the tree through the C interface (child counts,
 * slots, the slot lookup), so nothing is copied and no child list is walked.
 * The model does not own the tree; it must outlive the model, and the tree
 * may be changed behind the model's back only if reload() follows.
 *
 * Edits go through the model (addNode, moveNodes, extractNode, deleteNodes),
 * which carries each out as library calls that each change one run of rows,
 * and emits the begin/end pair of every such change. An add that makes
 * intermediate branches or splits a branch therefore arrives as several
 * inserts and moves, exactly as the library would have left the tree. A
 * failing edit emits signals only for the steps it completed.
 *
 * Numbers are positions: the default titles ("Page K", "Section K", "Part K") and
 * PageNumberRole change for whatever follows an edit. Views repaint on the
 * structural signals; no dataChanged is sent for the renumbered items (a
 * tree of many sections would get one per branch on every edit). A client
 * that caches titles, or runs QAbstractItemModelTester, which compares a
 * neighbour's text across an insert, gives titles of its own keyed by node.
 *
 * RowModel is the page grid of the same tree: one row per display row of the
 * library's row steps (a branch's header row, or up to pagesPerRow pages as
 * columns). It follows the TreeModel's signals and turns each change into
 * row inserts, removes and data changes of the grid.
 *
 * Threads: the models, like the tree, belong to one thread.
 */
#ifndef WVTREEN_QT_HPP
#define WVTREEN_QT_HPP

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "wvtreen.h"

namespace wvtreen::qt {

// Roles beyond Qt's own, answered by both models.
enum Role : int {
  NodeRole = Qt::UserRole + 1, // the node index (uint)
  LevelRole,                   // the node's level (int)
  PageNumberRole,              // a page's 1-based number among all pages; none for a branch
};

// The MIME type of a drag: the tree's identity and the dragged node indices.
inline constexpr const char *kNodesMimeType = "application/x-wvtreen-nodes";

class TreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  using Titles = std::function<QString(uint32_t node)>;

  explicit TreeModel(ZoTree *tree, QObject *parent = nullptr);

  ZoTree *tree() const { return tree_; }

  // Replaces the titles of DisplayRole; an empty function restores the
  // default: "Page K" by page number, "Section K" (level 1) or "Part K"
  // (above) by the branch's number among the nodes of its level. Emits
  // dataChanged for every branch.
  void setTitles(Titles titles);
  // The DisplayRole text of any node, placed or not.
  QString title(uint32_t node) const;
  // A role's value for a node (the models' data() without an index).
  QVariant nodeData(uint32_t node, int role) const;

  // The index of a node that stands in the tree, else an invalid one (the
  // root is the invalid index too).
  QModelIndex indexOf(uint32_t node) const;
  // The node of an index of this model; 1 (the root) for the invalid index,
  // 0 for an index of another model.
  uint32_t nodeOf(const QModelIndex &index) const;

  // Places node after ref in pre-order (ZoTreeNodeAdd). The library's status.
  int32_t addNode(uint32_t ref, uint32_t node);
  // Moves a run of peers (ZoTreeNodeMoveEx): the number moved or a status.
  int32_t moveNodes(uint32_t dest, uint32_t src, uint32_t count);
  // Hands node's children to its previous peer and frees it (ZoTreeNodeExtract).
  int32_t extractNode(uint32_t node);
  // Removes and frees a run of peers (ZoTreeNodeDelete): the number deleted
  // or a status.
  int32_t deleteNodes(uint32_t node, uint32_t count);
  // Moves nodes (all of one level) so that they follow dest in this order,
  // or stand first in dest when dest is one level above them: what a drop
  // does. The number moved or the first failing status.
  int32_t moveNodesTo(uint32_t dest, const std::vector<uint32_t> &nodes);
  // Resets the model after the tree was changed without it.
  void reload();

  QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QHash<int, QByteArray> roleNames() const override;

  QStringList mimeTypes() const override;
  QMimeData *mimeData(const QModelIndexList &indexes) const override;
  bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                       const QModelIndex &parent) const override;
  bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                    const QModelIndex &parent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  // Deletes the rows, except right after a move drop: the view's removal of
  // the dragged rows then finds them already moved and leaves them.
  bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

  // Decodes a drag of this tree; empty when it is not one.
  std::vector<uint32_t> nodesOf(const QMimeData *data) const;
  // Where a drop at (row, parent) sends nodes of level: the dest of
  // moveNodesTo, or 0 when such a drop is refused.
  uint32_t dropTarget(uint32_t level, int row, const QModelIndex &parent) const;

private:
  // One parent's child list as it was before the change being announced:
  // the live list less hideCount children at hideAt, with nodes at insertAt.
  struct OldList {
    uint32_t parent = 0;
    int hideAt = 0, hideCount = 0, insertAt = 0;
    std::vector<uint32_t> nodes;
  };

  uint32_t level(uint32_t node) const;
  uint32_t childCount(uint32_t parent) const;
  uint32_t childAt(uint32_t parent, int row) const;
  bool placeOf(uint32_t node, uint32_t *parent, int *row) const;
  const OldList *oldListOf(uint32_t parent) const;
  QModelIndex branchIndex(uint32_t node) const;
  bool placed(uint32_t node) const;

  int32_t addStep(uint32_t ref, uint32_t node);
  int32_t addHigherByOne(uint32_t cur, uint32_t node);
  int32_t addIntermediate(uint32_t cur, uint32_t levelOf, uint32_t *made);
  int32_t moveStep(uint32_t dest, uint32_t src, uint32_t count);
  int32_t deleteStep(uint32_t node, uint32_t count);
  void announceInsert(uint32_t node);
  void announceMove(uint32_t from, int first, const std::vector<uint32_t> &run);
  void announceRemove(uint32_t from, int first, std::vector<uint32_t> run);
  void resync();
  std::vector<uint32_t> runAt(uint32_t parent, int first, uint32_t count) const;

  ZoTree *tree_;
  uint32_t rootLevel_ = 1;
  Titles titles_;
  std::vector<OldList> old_; // set only while a change is being announced
  std::unordered_map<uint32_t, std::pair<uint32_t, int>> oldPlace_;
  std::vector<uint32_t> dropped_; // moved by the last drop, not to be removed
};

class RowModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit RowModel(TreeModel *source, QObject *parent = nullptr);

  TreeModel *source() const { return source_; }
  // Pages per row, at least 1 (a reset of the model).
  void setPagesPerRow(int count);
  int pagesPerRow() const { return width_; }
  // Expands or collapses a branch: its rows are inserted or removed.
  void setExpanded(uint32_t node, bool expanded);
  bool isExpanded(uint32_t node) const;
  // The row showing node (its header row or the row holding the page), or -1.
  int rowOf(uint32_t node) const;
  // The node shown at a cell, 0 for none.
  uint32_t nodeAt(int row, int column) const;
  // The view the rows are stepped with.
  const ZoTreeView *view() const { return &view_; }

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QStringList mimeTypes() const override;
  QMimeData *mimeData(const QModelIndexList &indexes) const override;
  bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                       const QModelIndex &parent) const override;
  bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                    const QModelIndex &parent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

private:
  void refresh();
  void rebuild(std::vector<uint32_t> *cells) const;
  void apply(std::vector<uint32_t> cells);
  uint32_t dropTarget(const QMimeData *data, const QModelIndex &at) const;

  TreeModel *source_;
  int width_ = 4;
  std::vector<uint8_t> flags_; // the view's per-node bytes
  ZoTreeView view_{};
  std::vector<uint32_t> cells_; // width_ cells a row; a header row holds its branch first
  mutable std::unordered_map<uint32_t, int> rowOf_;
};

} // namespace wvtreen::qt

#endif
