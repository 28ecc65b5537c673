/*
 * Opens one stream file, shows it as a tree model, tracks whether it was edited and writes it
 * back. setSource reads the file into a new tree and titles_, then adopt swaps that tree in, frees
 * the previous one and clears the modified flag; save writes the same two back. The object owns
 * the tree through owned_ and lends it to the base class by setTree, so the base is moved off a
 * tree before that tree is freed.
 */
#include "file_tree_model.hpp"

#include <QFile>

#include "book_file.h"

namespace wvtreen::qml {

FileTreeModel::FileTreeModel(QObject *parent) : TreeModel(nullptr, parent) {
  // Every edit goes through the model: its structural signals are the
  // changes.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(this, signal, this, [this] { setModified(true); });
  // rowsMoved takes other parameters than the two signals above, so it cannot share their list.
  connect(this, &QAbstractItemModel::rowsMoved, this, [this] { setModified(true); });
}

FileTreeModel::~FileTreeModel() {
  // The base destructor runs after this body and must not be left holding the freed tree.
  setTree(nullptr);
  ZoTreeDone(owned_);
}

// Shows tree (owned from now on) in place of the one shown.
void FileTreeModel::adopt(ZoTree *tree) {
  ZoTree *old = owned_;
  owned_ = tree;
  setTree(tree);
  ZoTreeDone(old);
  setTitles(titles_.empty() ? Titles() : Titles([this](uint32_t node) {
    auto it = titles_.find(node);
    return it != titles_.end() ? QString::fromStdString(it->second) : defaultTitle(node);
  }));
  // Comes last, so a row signal raised during the swap cannot leave the new tree marked as
  // modified.
  setModified(false);
}

void FileTreeModel::setSource(const QUrl &source) {
  if (source == source_) return;
  source_ = source;
  Q_EMIT sourceChanged();
  ZoTree *tree = nullptr;
  std::string why, warning;
  titles_.clear();
  if (source.isEmpty()) {
    setError(QString());
  } else if (!source.isLocalFile()) {
    setError(tr("%1: not a local file").arg(source.toString()));
  } else if (!wvtree::open_book(QFile::encodeName(source.toLocalFile()).toStdString(), &tree, titles_, why,
                                warning)) {
    setError(QString::fromUtf8(why));
  } else {
    // A stream that opened may still bring a warning; an empty one clears the last error.
    setError(QString::fromUtf8(warning));
  }
  adopt(tree);
}

bool FileTreeModel::save(const QUrl &to) {
  const QUrl target = to.isEmpty() ? source_ : to;
  std::string why;
  if (!owned_ || !target.isLocalFile()) {
    setError(tr("%1: nothing to save, or not a local file").arg(target.toString()));
    return false;
  }
  if (!wvtree::save_book(owned_, titles_, QFile::encodeName(target.toLocalFile()).toStdString(), why)) {
    setError(QString::fromUtf8(why));
    return false;
  }
  setError(QString());
  setModified(false);
  if (target != source_) {
    source_ = target; // the same tree: nothing to open again
    Q_EMIT sourceChanged();
  }
  return true;
}

uint FileTreeModel::pageCount(uint node) const {
  uint32_t pages = 0;
  uint8_t level = 0;
  if (!tree() || ZoTreeGetLevel(tree(), node, &level) != 0 || level == 0) return 0;
  return ZoTreeTotalCounts(tree(), node, 0, &pages) == 0 ? pages : 0;
}

void FileTreeModel::setError(const QString &error) {
  if (error == error_) return;
  error_ = error;
  Q_EMIT errorStringChanged();
}

void FileTreeModel::setModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  Q_EMIT modifiedChanged();
}

} // namespace wvtreen::qml
