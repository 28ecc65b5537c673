// The Qt models in QML (module Wvtreen 1.0): TreeModel, a tree model over a
// stream file that it opens, owns and saves; RowModel, the page grid.
//
//   import Wvtreen
//   TreeModel { id: book; source: "file:///home/me/notes.wvt" }
//   RowModel { id: grid; source: book; pagesPerRow: 4 }
//
// A stream is opened as the wvtree tool opens it: checked first, so a
// damaged one is refused (errorString says why) and the model stays empty;
// titles come from its titles file (FILE.titles) when there is one.
#ifndef WVTREEN_QML_FILE_TREE_MODEL_HPP
#define WVTREEN_QML_FILE_TREE_MODEL_HPP

#include <QUrl>
#include <QtQml/qqml.h>

#include <string>
#include <unordered_map>

#include "wvtreen_qt.hpp"

namespace wvtreen::qml {

class FileTreeModel : public wvtreen::qt::TreeModel {
  Q_OBJECT
  QML_NAMED_ELEMENT(TreeModel)
  /// The stream shown (a local file); empty for none. Setting it opens the
  /// stream, or empties the model and sets errorString.
  Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
  /// Why the last open or save failed; empty after one that worked.
  Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
  /// Whether the tree changed since it was opened or saved.
  Q_PROPERTY(bool modified READ isModified NOTIFY modifiedChanged)
public:
  explicit FileTreeModel(QObject *parent = nullptr);
  ~FileTreeModel() override;

  QUrl source() const { return source_; }
  void setSource(const QUrl &source);
  QString errorString() const { return error_; }
  bool isModified() const { return modified_; }

  /// Saves the tree (and its titles) to to, or to source when to is empty.
  /// @return whether it was saved; errorString says why not
  Q_INVOKABLE bool save(const QUrl &to = QUrl());
  /// The pages below node, 0 for a page or a node not in the tree.
  Q_INVOKABLE uint pageCount(uint node) const;

Q_SIGNALS:
  void sourceChanged();
  void errorStringChanged();
  void modifiedChanged();

private:
  void setError(const QString &error);
  void setModified(bool modified);
  void adopt(ZoTree *tree);

  QUrl source_;
  QString error_;
  bool modified_ = false;
  ZoTree *owned_ = nullptr;
  std::unordered_map<uint32_t, std::string> titles_;
};

// The page grid, as it is (wvtreen::qt::RowModel), and the tree model's
// base class, which RowModel's source property names.
struct RowModelForeign {
  Q_GADGET
  QML_FOREIGN(wvtreen::qt::RowModel)
  QML_NAMED_ELEMENT(RowModel)
};
struct TreeModelForeign {
  Q_GADGET
  QML_FOREIGN(wvtreen::qt::TreeModel)
  QML_ANONYMOUS
};

} // namespace wvtreen::qml

#endif
