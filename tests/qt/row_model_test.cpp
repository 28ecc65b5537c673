// RowModel: the page grid's rows against rows worked out from the child
// lists, folding, and following the tree model's edits.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "support.hpp"

using wvtreen::qt::RowModel;
using wvtreen::qt::TreeModel;

namespace {

// root(3) > P1(2) > S1(1) > 5 pages, S2 > 2 pages; P2 > S3 > 1 page.
enum : uint32_t { P1 = 2, S1, p1, p2, p3, p4, p5, S2, p6, p7, P2, S3, p8 };
// Levels in preorder below the root. The root is node 1, so entry i becomes node i + 2 and the
// enum above names the nodes in the same order: P1 is 2, p8 is 14.
const std::vector<uint32_t> kFixture = {2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 1, 0};

// Each test declares the tree before the models that use it, so the tree is destroyed last.
struct TreeDone {
  void operator()(ZoTree *tree) const { ZoTreeDone(tree); }
};

} // namespace

class RowModelTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void rowsAreHeadersAndRunsOfPages();
  void foldingInsertsAndRemovesRows();
  void followsTreeEdits();
  void widthIsClampedAndResets();
  void sourceAndTreeReplaced();
  void dropOntoCells();
  void pagesRightBelowTheRoot();
  void manyBranchesFoldedAndCut();
};

void RowModelTest::rowsAreHeadersAndRunsOfPages() {
  std::unique_ptr<ZoTree, TreeDone> tree(support::buildTree(3, kFixture));
  TreeModel model(tree.get());
  RowModel rows(&model);
  rows.setPagesPerRow(2);
  const std::vector<uint32_t> expected = {P1, 0, S1, 0,  p1, p2, p3, p4, p5, 0,
                                          S2, 0, p6, p7, P2, 0,  S3, 0,  p8, 0};
  QVERIFY(support::modelRows(rows) == expected);
  QCOMPARE(rows.rowOf(p4), 3);
  QCOMPARE(rows.rowOf(S2), 5);
  QCOMPARE(rows.rowOf(999), -1);
  QCOMPARE(rows.nodeAt(4, 1), 0u);
  QCOMPARE(rows.nodeAt(40, 0), 0u);
  QCOMPARE(rows.index(3, 1).data(wvtreen::qt::NodeRole).toUInt(), uint32_t(p4));
  QCOMPARE(rows.index(1, 0).data().toString(), QStringLiteral("Section #%1").arg(S1));
  QCOMPARE(rows.index(3, 1).data(wvtreen::qt::PageNumberRole).toUInt(), 4u);
  QVERIFY(!rows.index(1, 1).data().isValid());
  // Every role data() answers has its name, and both headers say something.
  const QHash<int, QByteArray> names = rows.roleNames();
  for (int role : {int(Qt::DisplayRole), int(wvtreen::qt::NodeRole), int(wvtreen::qt::LevelRole),
                   int(wvtreen::qt::PageNumberRole)}) {
    QVERIFY(rows.index(3, 1).data(role).isValid());
    QVERIFY(!names.value(role).isEmpty());
  }
  QCOMPARE(rows.headerData(1, Qt::Horizontal).toInt(), 2);
  QCOMPARE(rows.headerData(3, Qt::Vertical).toUInt(), 3u); // the row's first page is page 3
  QCOMPARE(rows.headerData(5, Qt::Vertical).toString(), QStringLiteral("Section #%1").arg(S2));
  QVERIFY(!rows.headerData(40, Qt::Vertical).isValid());
}

void RowModelTest::foldingInsertsAndRemovesRows() {
  std::unique_ptr<ZoTree, TreeDone> tree(support::buildTree(3, kFixture));
  TreeModel model(tree.get());
  RowModel rows(&model);
  rows.setPagesPerRow(2);
  // The tester checks the model's consistency whenever it signals a change and aborts on the first
  // violation.
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved),
      inserted(&rows, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(&rows, &QAbstractItemModel::modelReset), changed(&rows, &QAbstractItemModel::dataChanged);
  rows.setExpanded(S1, false);
  QCOMPARE(removed.count(), 1);
  // S1 has five pages, so at two per row it loses rows 2 to 4, in a single removal.
  QCOMPARE(removed.at(0).at(1).toInt(), 2);
  QCOMPARE(removed.at(0).at(2).toInt(), 4);
  rows.setExpanded(P1, false);
  QCOMPARE(rows.rowCount(), 4); // P1, P2, S3, p8
  QCOMPARE(rows.rowOf(S2), -1);
  // S1 keeps its own fold while P1 is folded, so this brings back three rows (S1, S2, p6 with p7)
  // and the next call the other three.
  rows.setExpanded(P1, true);
  rows.setExpanded(S1, true);
  QCOMPARE(inserted.count(), 2);
  QCOMPARE(rows.rowCount(), 10);
  // A node the tree doesn't have counts as expanded.
  QVERIFY(rows.isExpanded(999));
  QCOMPARE(reset.count() + changed.count(), 0);
}

void RowModelTest::followsTreeEdits() {
  std::unique_ptr<ZoTree, TreeDone> tree(support::buildTree(3, kFixture));
  TreeModel model(tree.get());
  model.setTitles([](uint32_t node) { return QString::number(node); });
  RowModel rows(&model);
  rows.setPagesPerRow(3);
  rows.setExpanded(S2, false);
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy reset(&rows, &QAbstractItemModel::modelReset), moved(&rows, &QAbstractItemModel::rowsMoved);
  support::GridMirror told(rows);
  auto expanded = [&](uint32_t node) { return rows.isExpanded(node); };
  auto check = [&] {
    return support::modelRows(rows) == support::expectedRows(tree.get(), 3, expanded) &&
           told.stale().isEmpty();
  };
  QVERIFY(model.moveNodes(p8, p1, 2) == 2); // S1 loses a row, S3 gains one
  QVERIFY(check());
  QVERIFY(model.extractNode(S2) == 0); // a folded section's pages join S1
  QVERIFY(check());
  uint32_t section = 0;
  QCOMPARE(ZoDeepNodeNew(tree.get(), 1, &section), 0);
  QCOMPARE(model.addNode(p4, section), 0); // splits S1
  QVERIFY(check());
  // A folded section keeps its count: a page in and out again renumbers
  // the pages after it both times.
  rows.setExpanded(S1, false);
  uint32_t page = 0;
  QCOMPARE(ZoTreeNodeNew(tree.get(), 0, &page), 0);
  QCOMPARE(model.addNode(p4, page), 0);
  QVERIFY(check());
  QVERIFY(model.deleteNodes(page, 1) == 1);
  QVERIFY(check());
  rows.setExpanded(S1, true);
  QVERIFY(model.moveNodes(P2, P1, 1) == 1); // a part's rows move as one block
  QCOMPARE(moved.count(), 1);
  QVERIFY(check());
  rows.setExpanded(P1, false);
  QVERIFY(model.moveNodes(S3, p2, 1) == 1); // a page leaves a folded part
  QVERIFY(check());
  rows.setExpanded(P1, true);
  QVERIFY(check());
  QVERIFY(model.deleteNodes(P1, 1) == 1);
  QVERIFY(check());
  QCOMPARE(reset.count(), 0);
  model.reload();
  QCOMPARE(reset.count(), 1);
  QVERIFY(check());
}

void RowModelTest::widthIsClampedAndResets() {
  std::unique_ptr<ZoTree, TreeDone> tree(support::buildTree(3, kFixture));
  TreeModel model(tree.get());
  RowModel rows(&model);
  QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
  rows.setPagesPerRow(0);
  QCOMPARE(rows.pagesPerRow(), 1);
  QCOMPARE(rows.columnCount(), 1);
  // Width 0 is raised to 1: five headers plus eight single-page rows. At the upper limit of 1024
  // each section's pages fit one row, giving five headers plus three.
  QCOMPARE(rows.rowCount(), 13);
  rows.setPagesPerRow(1 << 20);
  QCOMPARE(rows.pagesPerRow(), 1024);
  QCOMPARE(rows.rowCount(), 8);
  QCOMPARE(reset.count(), 2);
}

// As QML makes them: models without a tree or source, given them later, and
// a source that goes first.
void RowModelTest::sourceAndTreeReplaced() {
  std::unique_ptr<ZoTree, TreeDone> tree(support::buildTree(3, kFixture));
  std::unique_ptr<ZoTree, TreeDone> other(support::buildTree(2, {1, 0, 0, 0, 0, 0}));
  RowModel rows;
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QSignalSpy sourceChanged(&rows, &RowModel::sourceChanged);
  QSignalSpy widthChanged(&rows, &RowModel::pagesPerRowChanged);
  QCOMPARE(rows.source(), nullptr);
  QCOMPARE(rows.rowCount(), 0);
  rows.setExpanded(S1, false); // nothing to fold: no rows, no crash
  QCOMPARE(rows.nodeAt(0, 0), 0u);

  auto model = std::make_unique<TreeModel>();
  QCOMPARE(model->rowCount(), 0);
  rows.setSource(model.get());
  QCOMPARE(rows.source(), model.get());
  QCOMPARE(rows.rowCount(), 0);
  model->setTree(tree.get());
  auto always = [](uint32_t) { return true; };
  QCOMPARE(support::modelRows(rows), support::expectedRows(tree.get(), 4, always));
  rows.setExpanded(P1, false); // node 2 is a section of the other tree
  rows.setPagesPerRow(2);
  QCOMPARE(widthChanged.count(), 1);
  // Another tree: its own rows, every branch open again.
  model->setTree(other.get());
  QCOMPARE(support::modelMismatch(*model), QString());
  QCOMPARE(support::modelRows(rows), support::expectedRows(other.get(), 2, always));
  model.reset();
  QCOMPARE(rows.source(), nullptr);
  QCOMPARE(rows.rowCount(), 0);
  QCOMPARE(sourceChanged.count(), 2);
}

void RowModelTest::dropOntoCells() {
  std::unique_ptr<ZoTree, TreeDone> tree(support::buildTree(3, kFixture));
  TreeModel model(tree.get());
  RowModel rows(&model);
  rows.setPagesPerRow(2);
  // The same drag data serves all the drops below. It still refers to p1 after p1 has moved.
  std::unique_ptr<QMimeData> data(rows.mimeData({rows.index(rows.rowOf(p1), 0)}));
  QVERIFY(data);
  // Onto an empty cell: after the last page of that row.
  QVERIFY(rows.dropMimeData(data.get(), Qt::MoveAction, -1, -1, rows.index(rows.rowOf(p5), 1)));
  QCOMPARE(support::childrenOf(tree.get(), S1), (std::vector<uint32_t>{p2, p3, p4, p5, p1}));
  // Onto a header one level up: at the end of that section.
  QVERIFY(rows.dropMimeData(data.get(), Qt::MoveAction, -1, -1, rows.index(rows.rowOf(S3), 0)));
  QCOMPARE(support::childrenOf(tree.get(), S3), (std::vector<uint32_t>{p8, p1}));
  // After the previous drop p1 is the second page of S3, hence column 1.
  QVERIFY(
      !rows.dropMimeData(data.get(), Qt::MoveAction, -1, -1, rows.index(rows.rowOf(p1), 1))); // onto itself
  // Onto a header higher up: at the front of its first section.
  QVERIFY(rows.dropMimeData(data.get(), Qt::MoveAction, -1, -1, rows.index(rows.rowOf(P1), 0)));
  QCOMPARE(support::childrenOf(tree.get(), S1).front(), uint32_t(p1));
}

// A root of level 1: its pages are the first rows, with no header.
void RowModelTest::pagesRightBelowTheRoot() {
  std::unique_ptr<ZoTree, TreeDone> tree(support::buildTree(1, {0, 0, 0, 0, 0}));
  TreeModel model(tree.get());
  RowModel rows(&model);
  rows.setPagesPerRow(2);
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  support::GridMirror told(rows);
  auto always = [](uint32_t) { return true; };
  QCOMPARE(rows.rowCount(), 3);
  QCOMPARE(rows.rowOf(2), 0);
  uint32_t page = 0;
  QCOMPARE(ZoTreeNodeNew(tree.get(), 0, &page), 0);
  QCOMPARE(model.addNode(1, page), 0); // first: every cell shifts, a row is added
  QVERIFY(support::modelRows(rows) == support::expectedRows(tree.get(), 2, always));
  QCOMPARE(told.stale(), QString());
  QCOMPARE(model.deleteNodes(page, 3), 3);
  QVERIFY(support::modelRows(rows) == support::expectedRows(tree.get(), 2, always));
  QCOMPARE(told.stale(), QString());
  QCOMPARE(rows.rowCount(), 2);
}

// Hundreds of branches, more than one chunk of the grid's index holds:
// folding a part takes them all out and puts them back, and cutting
// sections one by one from the middle merges what is left.
void RowModelTest::manyBranchesFoldedAndCut() {
  std::vector<uint32_t> levels = {2};
  for (int i = 0; i < 300; ++i) levels.insert(levels.end(), {1, 0});
  levels.insert(levels.end(), {2, 1, 0});
  std::unique_ptr<ZoTree, TreeDone> tree(support::buildTree(3, levels));
  TreeModel model(tree.get());
  RowModel rows(&model);
  rows.setPagesPerRow(2);
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  support::GridMirror told(rows);
  auto expanded = [&](uint32_t node) { return rows.isExpanded(node); };
  auto check = [&] {
    return support::modelRows(rows) == support::expectedRows(tree.get(), 2, expanded) &&
           told.stale().isEmpty();
  };
  const uint32_t part = 2, last = uint32_t(levels.size()) + 1;
  QCOMPARE(rows.rowCount(), 1 + 600 + 3);
  rows.setExpanded(part, false);
  QVERIFY(check());
  QCOMPARE(rows.rowOf(last), 3);
  rows.setExpanded(part, true);
  QVERIFY(check());
  QCOMPARE(rows.rowOf(last), 603);
  for (int i = 0; i < 200; ++i) {
    uint32_t section = 0;
    QCOMPARE(ZoTreeFindNode(tree.get(), part, 50, 1, &section), 0);
    QCOMPARE(model.deleteNodes(section, 1), 1);
  }
  QVERIFY(check());
  QCOMPARE(rows.rowOf(last), 203);
}

// Only models are tested here, so the test runs on a core application and needs no display.
QTEST_GUILESS_MAIN(RowModelTest)
#include "row_model_test.moc"
