/**
 * \file wvtreen_qt.hpp
 * \brief Qt item models over a wvtreen tree.
 *
 * wvtreen_qt.hpp: Qt item models over a wvtreen tree (library wvtreen_qt,
 * CMake target wvtreen::qt of the package's qt component; Qt 6 Core).
 *
 * TreeModel puts a tree behind a QTreeView: the root's children are the top
 * rows and a branch's children its rows, one column. Every question a view
 * asks is answered from the tree (child counts, slots, the slot lookup), so
 * nothing is copied and no child list is walked. The model does not own the
 * tree; it must outlive the model, and the tree may be changed behind the
 * model's back only if reload() follows.
 *
 * Edits go through the model (addNode, moveNodes, extractNode, deleteNodes)
 * and the C++ layer of wvtreen.hpp, so every add that layer accepts works
 * here too, below any branch of a deep tree. An edit is carried out as one
 * or a few library calls, each changing one run of rows; the rows a call
 * will change are worked out from the tree before it runs, announced
 * (rowsAboutToBe...), then the call runs and the change is ended
 * (rows...). A call that fails emits nothing. Should the library do other
 * than announced (a client's notification refusing a node the call makes,
 * or records that contradict each other), the announcement is ended and the
 * model reset.
 *
 * Titles do not depend on where a node stands: the level's name and the
 * node index ("Page #N", "Section #N", "Chapter #N", "Part #N", ...), so an
 * edit changes no title. A page's
 * number among all pages is PageNumberRole; when an edit renumbers pages,
 * dataChanged (PageNumberRole) goes out for the child lists of pages that
 * the model has handed out indexes in, which covers every index a view or a
 * proxy can hold, and costs nothing for lists never shown.
 *
 * RowModel is the page grid of the same tree: one row per display row of the
 * library's row steps (a branch's header row, or up to pagesPerRow pages as
 * columns). It follows the TreeModel's signals and turns each change into
 * the row inserts, removes, moves and data changes of the grid, at a cost
 * that grows with the rows changed, and with the tree only as the log of
 * its branches.
 *
 * Drags carry kNodesMimeType and, for other programs, text/plain: one title
 * a line.
 *
 * Qt keywords: the header and the library build with QT_NO_KEYWORDS and
 * work in code built either way.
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
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "wvtreen.hpp"

namespace wvtreen::qt {

/// Roles beyond Qt's own, answered by both models.
enum Role : int {
  NodeRole = Qt::UserRole + 1, ///< the node index (uint)
  LevelRole,                   ///< the node's level (int)
  PageNumberRole,              ///< a page's 1-based number among all pages; none for a branch
};

/// The MIME type of a drag: the tree's identity and the dragged node indices.
inline constexpr const char *kNodesMimeType = "application/x-wvtreen-nodes";

/// A tree behind a QTreeView: the root's children are the top rows and a
/// branch's children its rows, one column (see the header's overview).
class TreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  /// Gives a node's DisplayRole text.
  using Titles = std::function<QString(uint32_t node)>;

  /// A model over tree, which must outlive it and is not owned.
  /// \param tree the tree; null (as QML makes the model) for an empty model
  ///   until setTree().
  /// \param parent the model's QObject parent.
  explicit TreeModel(ZoTree *tree = nullptr, QObject *parent = nullptr);
  /// Leaves the tree as it is.
  ~TreeModel() override;

  /// The tree.
  /// \return the tree the model was made over.
  ZoTree *tree() const { return tree_.get(); }
  /// Shows another tree instead of the one shown: a reset of the model.
  /// \param tree the tree, which must outlive its use here and is not owned;
  ///   null for none.
  void setTree(ZoTree *tree);

  /// Replaces the titles of DisplayRole. Emits dataChanged for every branch's
  /// rows.
  /// \param titles the titles; an empty function restores the default ("Page
  ///   #N", "Section #N", "Chapter #N": levelName() and the node index).
  void setTitles(Titles titles);
  /// The DisplayRole text of any node, placed or not.
  /// \param node the node.
  /// \return the title.
  Q_INVOKABLE QString title(uint32_t node) const;
  /// The default title of a node, for titles functions that name only some
  /// nodes.
  /// \param node the node.
  /// \return the name of its level and its index: "Chapter #12".
  QString defaultTitle(uint32_t node) const;
  /// The name of a level in the default titles.
  /// \param level the level.
  /// \return "Page", "Section", "Chapter", "Part", "Volume", "Book", "Series"
  ///   or "Collection" for levels 0 to 7, then "Level 8" and so on.
  static QString levelName(uint32_t level);
  /// A role's value for a node (the models' data() without an index).
  /// \param node the node.
  /// \param role a Qt role or a Role.
  /// \return the value; invalid for a role the model does not answer.
  QVariant nodeData(uint32_t node, int role) const;

  /// The index of a node that stands in the tree.
  /// \param node the node.
  /// \return its index; an invalid one for a node not in the tree, and for the
  ///   root.
  Q_INVOKABLE QModelIndex indexOf(uint32_t node) const;
  /// The node of an index of this model.
  /// \param index the index.
  /// \return its node; 1 (the root) for the invalid index, 0 for an index of
  ///   another model.
  Q_INVOKABLE uint32_t nodeOf(const QModelIndex &index) const;

  /// Places node (in no child list) after ref in pre-order, as wvtreen::tree::add
  /// does, below any branch of a deep tree, making the intermediate branches
  /// strict levels need; every run of rows that changes is announced.
  /// \param ref the node that node is to follow.
  /// \param node the node to place.
  /// \param[out] result may be null; receives what tree::add gives: the first
  ///   intermediate of a higher add, else node (0 on failure).
  /// \return the library's status: those of ZoDeepNodeAdd (ZOTREE_E_PARAM for
  ///   a node already placed or the root, ZOTREE_E_PATH above the root's level,
  ///   ZOTREE_E_NOMEM).
  int32_t addNode(uint32_t ref, uint32_t node, uint32_t *result);
  /// addNode without its result, for QML too.
  /// \param ref the node that node is to follow.
  /// \param node the node to place.
  /// \return the library's status, as above.
  Q_INVOKABLE int32_t addNode(uint32_t ref, uint32_t node) { return addNode(ref, node, nullptr); }
  /// A new node in no child list, for addNode.
  /// \param level its level, 0 for a page.
  /// \return its index, or 0 when the library cannot make one.
  Q_INVOKABLE uint32_t newNode(uint32_t level);
  /// Moves a run of peers after dest, or to the front of dest when dest is one
  /// level above them (ZoTreeNodeMoveEx).
  /// \param dest the node the run follows, or the branch it goes into.
  /// \param src the run's first node.
  /// \param count the most nodes moved.
  /// \return the number moved, or a status of ZoTreeNodeMoveEx (ZOTREE_E_PARAM,
  ///   ZOTREE_E_PATH, ZOTREE_E_NOMEM, ZOTREE_E_STALE, ZOTREE_E_INTERNAL).
  Q_INVOKABLE int32_t moveNodes(uint32_t dest, uint32_t src, uint32_t count);
  /// Hands node's children to its previous peer and frees it
  /// (ZoTreeNodeExtract).
  /// \param node the node.
  /// \return 0, or a status of ZoTreeNodeExtract (ZOTREE_E_PATH for the root, a
  ///   first child, or a previous peer without children).
  Q_INVOKABLE int32_t extractNode(uint32_t node);
  /// Removes and frees a run of peers (ZoTreeNodeDelete).
  /// \param node the run's first node.
  /// \param count the most nodes deleted.
  /// \return the number deleted, or a status of ZoTreeNodeDelete (ZOTREE_E_PATH
  ///   for the root or a node never placed).
  Q_INVOKABLE int32_t deleteNodes(uint32_t node, uint32_t count);
  /// Moves nodes (all of one level) so that they follow dest in this order, or
  /// stand first in dest when dest is one level above them: what a drop does.
  /// \param dest the node they follow, or the branch they go into.
  /// \param nodes the nodes, in their new order.
  /// \return the number moved, or the first failing status (those of
  ///   ZoTreeNodeMoveEx).
  int32_t moveNodesTo(uint32_t dest, const std::vector<uint32_t> &nodes);
  /// Resets the model after the tree was changed without it.
  Q_INVOKABLE void reload();

  /// The index of a row.
  /// \param row the row: the child's slot.
  /// \param column 0.
  /// \param parent the parent row; the invalid index for the top rows.
  /// \return the index; invalid for a cell that does not exist.
  QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
  /// The parent row of an index.
  /// \param child the index.
  /// \return the parent's index; invalid for a top row.
  QModelIndex parent(const QModelIndex &child) const override;
  /// The rows below parent.
  /// \param parent the parent row; the invalid index for the top rows.
  /// \return the parent's child count (0 for a page).
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  /// The columns.
  /// \param parent a row.
  /// \return 1.
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  /// A role's value for a cell: nodeData() of its node.
  /// \param index the cell.
  /// \param role a Qt role or a Role.
  /// \return the value; invalid for an empty cell or a role not answered.
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  /// "Title" for the one column's horizontal header; the row number (from 1)
  /// for a vertical one.
  /// \param section the column or row.
  /// \param orientation horizontal or vertical.
  /// \param role Qt::DisplayRole; others have no value.
  /// \return the header's text.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  /// What can be done with a cell.
  /// \param index the cell.
  /// \return enabled, selectable, draggable and a drop target; the invalid index (the root) only a drop
  ///   target.
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  /// Qt's roles and "node", "level", "pageNumber".
  /// \return the names by role.
  QHash<int, QByteArray> roleNames() const override;

  /// The types of a drag.
  /// \return kNodesMimeType, then text/plain.
  QStringList mimeTypes() const override;
  /// A drag of the nodes: kNodesMimeType for this tree, text/plain (the titles,
  /// one a line) for anyone.
  /// \param indexes the dragged cells.
  /// \return the data, owned by the caller.
  QMimeData *mimeData(const QModelIndexList &indexes) const override;
  /// Whether a drop would be taken: a move of this tree's nodes to a place their
  /// level fits.
  /// \param data the drag.
  /// \param action the drop action; only a move is taken.
  /// \param row the row dropped before; -1 onto parent.
  /// \param column the column.
  /// \param parent the cell dropped on or into.
  /// \return true when dropMimeData() would move the nodes.
  bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                       const QModelIndex &parent) const override;
  /// Moves the dragged nodes to the drop's place (moveNodesTo()).
  /// \param data the drag.
  /// \param action the drop action; only a move is taken.
  /// \param row the row dropped before; -1 onto parent.
  /// \param column the column.
  /// \param parent the cell dropped on or into.
  /// \return true when the nodes moved, and for Qt::IgnoreAction.
  bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                    const QModelIndex &parent) override;
  /// The drops taken.
  /// \return Qt::MoveAction.
  Qt::DropActions supportedDropActions() const override;
  /// The drags offered.
  /// \return Qt::MoveAction.
  Qt::DropActions supportedDragActions() const override;
  /// Deletes the rows, except right after a move drop: the view's removal of the
  /// dragged rows then finds them already moved and leaves them.
  /// \param row the first row.
  /// \param count the rows.
  /// \param parent the parent row; the invalid index for the top rows.
  /// \return true when the rows were deleted or had moved.
  bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

  /// Decodes a drag of this tree.
  /// \param data the drag.
  /// \return its nodes; empty when it is not one of this tree.
  std::vector<uint32_t> nodesOf(const QMimeData *data) const;
  /// Where a drop at (row, parent) sends nodes of a level.
  /// \param level the nodes' level.
  /// \param row the row dropped before; -1 onto parent.
  /// \param parent the row dropped on or into.
  /// \return the dest of moveNodesTo(), or 0 when such a drop is refused.
  uint32_t dropTarget(uint32_t level, int row, const QModelIndex &parent) const;

private:
  uint32_t level(uint32_t node) const;
  uint32_t childCount(uint32_t parent) const;
  uint32_t childAt(uint32_t parent, int row) const;
  bool placeOf(uint32_t node, uint32_t *parent, int *row) const;
  QModelIndex branchIndex(uint32_t node) const;
  QModelIndex parentIndex(uint32_t parent) const;
  bool placed(uint32_t node) const;
  bool inTree(uint32_t node) const;
  void notePageList(uint32_t parent) const;

  int32_t insertStep(uint32_t ref, uint32_t node);
  int32_t moveStep(uint32_t dest, uint32_t src, uint32_t count);
  int32_t deleteStep(uint32_t node, uint32_t count);
  int32_t extractStep(uint32_t node);
  int32_t placeAbove(uint32_t cur, uint32_t n);
  int32_t addHigher(uint32_t ref, uint32_t node, uint32_t *result);
  void resetAfterMismatch();
  void announcePageNumbers();

  wvtreen::tree tree_; // borrowed: released, never destroyed, by the model
  uint32_t rootLevel_ = 1;
  Titles titles_;
  std::vector<uint32_t> dropped_; // moved by the last drop, not to be removed
  // Lists of pages whose indexes were handed out, with the number of pages
  // before each as last announced; lists an edit changed wait in touched_.
  mutable std::unordered_map<uint32_t, uint32_t> pageLists_;
  std::unordered_set<uint32_t> touched_;
};

class RowIndex;
struct RowEntry;

/// The page grid of a TreeModel's tree: one row per display row of the
/// library's row steps (see the header's overview).
class RowModel : public QAbstractTableModel {
  Q_OBJECT
  /// The tree model the grid shows; null for none (an empty grid).
  Q_PROPERTY(wvtreen::qt::TreeModel *source READ source WRITE setSource NOTIFY sourceChanged)
  /// Pages per row, 1 to 1024.
  Q_PROPERTY(int pagesPerRow READ pagesPerRow WRITE setPagesPerRow NOTIFY pagesPerRowChanged)
public:
  /// The page grid of source's tree, following source's signals.
  /// \param source the tree model; null (as QML makes the grid) for an empty
  ///   grid until setSource().
  /// \param parent the model's QObject parent.
  explicit RowModel(TreeModel *source = nullptr, QObject *parent = nullptr);
  /// Stops following the source.
  ~RowModel() override;

  /// The tree model followed.
  /// \return the source; null for none.
  TreeModel *source() const { return source_ == empty_.get() ? nullptr : source_; }
  /// Shows another tree model's tree instead (a reset of the model; the folds
  /// start over), followed until it is replaced or destroyed, when the grid
  /// empties.
  /// \param source the tree model; null for none.
  void setSource(TreeModel *source);
  /// Sets the pages per row (a reset of the model).
  /// \param count 1 to 1024.
  void setPagesPerRow(int count);
  /// The pages per row.
  /// \return 1 to 1024.
  int pagesPerRow() const { return width_; }
  /// Expands or collapses a branch (not the root): the rows below its header are
  /// inserted or removed. A branch that is not shown keeps the state for when it
  /// is.
  /// \param node the branch.
  /// \param expanded true to expand.
  Q_INVOKABLE void setExpanded(uint32_t node, bool expanded);
  /// Whether a branch is expanded.
  /// \param node the branch.
  /// \return true when it is.
  Q_INVOKABLE bool isExpanded(uint32_t node) const;
  /// The row showing a node: its header row, or the row holding the page.
  /// \param node the node.
  /// \return the row, or -1 when none shows it.
  Q_INVOKABLE int rowOf(uint32_t node) const;
  /// The node shown at a cell.
  /// \param row the row.
  /// \param column the column.
  /// \return the node, 0 for none.
  Q_INVOKABLE uint32_t nodeAt(int row, int column) const;
  /// The grid's folds and width as a view of the library, covering every node of
  /// the tree: for its row steps and range positions.
  /// \return the view.
  const ZoTreeView *view() const;

  /// The rows below parent.
  /// \param parent the invalid index; any other has no rows.
  /// \return the display rows.
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  /// The columns.
  /// \param parent the invalid index; any other has none.
  /// \return pages per row.
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  /// A role's value for a cell: nodeData() of its node.
  /// \param index the cell.
  /// \param role a Qt role or a Role.
  /// \return the value; invalid for an empty cell or a role not answered.
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  /// The column (from 1) horizontally; vertically, a page row's first page
  /// number, or the header row's title.
  /// \param section the column or row.
  /// \param orientation horizontal or vertical.
  /// \param role Qt::DisplayRole; others have no value.
  /// \return the header's text.
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  /// What can be done with a cell.
  /// \param index the cell.
  /// \return enabled, selectable, draggable and a drop target; an empty cell only a drop target, the invalid
  ///   index nothing.
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  /// The tree model's roles: everything data() answers.
  /// \return the names by role.
  QHash<int, QByteArray> roleNames() const override;
  /// The types of a drag.
  /// \return kNodesMimeType, then text/plain.
  QStringList mimeTypes() const override;
  /// A drag of the nodes: kNodesMimeType for this tree, text/plain (the titles,
  /// one a line) for anyone.
  /// \param indexes the dragged cells.
  /// \return the data, owned by the caller.
  QMimeData *mimeData(const QModelIndexList &indexes) const override;
  /// Whether a drop would be taken: a move of this tree's nodes to a place their
  /// level fits.
  /// \param data the drag.
  /// \param action the drop action; only a move is taken.
  /// \param row the row dropped before; -1 onto parent.
  /// \param column the column.
  /// \param parent the cell dropped on or into.
  /// \return true when dropMimeData() would move the nodes.
  bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                       const QModelIndex &parent) const override;
  /// Moves the dragged nodes to the drop's place (moveNodesTo()).
  /// \param data the drag.
  /// \param action the drop action; only a move is taken.
  /// \param row the row dropped before; -1 onto parent.
  /// \param column the column.
  /// \param parent the cell dropped on or into.
  /// \return true when the nodes moved, and for Qt::IgnoreAction.
  bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                    const QModelIndex &parent) override;
  /// The drops taken.
  /// \return Qt::MoveAction.
  Qt::DropActions supportedDropActions() const override;
  /// The drags offered.
  /// \return Qt::MoveAction.
  Qt::DropActions supportedDragActions() const override;

Q_SIGNALS:
  /// The source changed (setSource, or the source was destroyed).
  void sourceChanged();
  /// The pages per row changed.
  void pagesPerRowChanged();

private:
  struct Removal {
    uint32_t parent = 0;
    size_t from = 0, to = 0; // entries going; from == to: pages or nothing
  };

  uint32_t level(uint32_t node) const;
  uint32_t pagesOf(uint32_t node) const;
  uint32_t rowsOf(uint32_t node, uint32_t level, uint32_t pages) const;
  bool showsChildren(uint32_t node) const;
  size_t afterSubtree(uint32_t node) const;
  size_t subtreeEnd(size_t entry, size_t siblings) const;
  size_t entryOfChild(uint32_t parent, uint32_t row) const;
  void collect(uint32_t node, std::vector<RowEntry> *out) const;
  void attach(TreeModel *source);
  void followTree();
  void rebuild();
  void insertEntries(size_t at, std::vector<RowEntry> entries, bool renumber);
  void removeEntries(size_t from, size_t to, bool renumber);
  void changePages(uint32_t list, uint32_t firstChanged);
  void renumberFrom(int row);
  int rowNear(uint32_t node) const;
  int rowAt(uint32_t node) const;
  void moveEntries(uint32_t dst, uint32_t moved, int n, int now);
  void onInserted(const QModelIndex &parent, int first, int last);
  void onAboutToRemove(const QModelIndex &parent, int first, int last);
  void onRemoved(const QModelIndex &parent, int first, int last);
  void onMoved(const QModelIndex &from, int first, int last, const QModelIndex &to, int row);
  void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
  uint32_t dropTarget(const QMimeData *data, const QModelIndex &at) const;

  TreeModel *source_ = nullptr; // never null: empty_ stands in for none
  std::unique_ptr<TreeModel> empty_;
  wvtreen::tree tree_; // borrowed from source: released, never destroyed
  int width_ = 4;
  mutable wvtreen::view view_; // fit() in view() only adds bytes of the default
  std::unique_ptr<RowIndex> rows_;
  Removal removal_;
};

} // namespace wvtreen::qt

#endif
