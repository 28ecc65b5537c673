// The qt_pages window: a TreeModel in a tree view and a RowModel in a page
// grid, both over one tree that the window owns.
#ifndef QT_PAGES_WINDOW_HPP
#define QT_PAGES_WINDOW_HPP

#include <QMainWindow>

#include "wvtreen_qt.hpp"

class QTableView;
class QTreeView;

// A small book: parts of sections of pages, built with the C interface.
ZoTree *makeSampleTree();

class PagesWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit PagesWindow(QWidget *parent = nullptr);
  ~PagesWindow() override;

  // Shows the tree of a saved stream instead; on failure the shown tree
  // stays. The library's status.
  int32_t openStream(const QString &path);

  wvtreen::qt::TreeModel *treeModel() const { return treeModel_; }
  wvtreen::qt::RowModel *rowModel() const { return rowModel_; }
  QTreeView *treeView() const { return treeView_; }
  QTableView *pageGrid() const { return grid_; }

private:
  void setTree(ZoTree *tree);
  void respan();
  void openFile();

  ZoTree *tree_ = nullptr;
  wvtreen::qt::TreeModel *treeModel_ = nullptr;
  wvtreen::qt::RowModel *rowModel_ = nullptr;
  QTreeView *treeView_;
  QTableView *grid_;
};

#endif
