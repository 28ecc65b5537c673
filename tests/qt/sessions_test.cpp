// Random edit sessions on deep trees with QAbstractItemModelTester, in fatal
// mode, on both models, with the default titles. Every edit is made through
// the model on one tree and as the one call of the C++ layer or the library
// on a twin: statuses and trees must stay the same, and after each edit
// every row, parent and role is checked against the tree, every grid row
// against rows worked out from the child lists, and what the signals told a
// client against what the models now answer.
#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

#include "support.hpp"

using wvtreen::qt::RowModel;
using wvtreen::qt::TreeModel;

namespace {

struct TreeDone {
  void operator()(ZoTree *tree) const { ZoTreeDone(tree); }
};
using Tree = std::unique_ptr<ZoTree, TreeDone>;

struct Session {
  uint32_t seed, rootLevel, nodes, fanout, edits;
};

// A placed node other than the root, drawn at random: a level first, then
// a position among the nodes of that level.
uint32_t anyNode(ZoTree *tree, uint32_t rootLevel, std::mt19937 &rng) {
  for (int tries = 0; tries < 16; ++tries) {
    uint32_t level = rng() % rootLevel, count = 0, node = 0;
    if (ZoTreeTotalCounts(tree, 1, int32_t(level), &count) == 0 && count != 0 &&
        ZoTreeFindNode(tree, 1, rng() % count, level, &node) == 0)
      return node;
  }
  return 0;
}

} // namespace

Q_DECLARE_METATYPE(Session)

class SessionsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void randomEdits_data();
  void randomEdits();
};

void SessionsTest::randomEdits_data() {
  QTest::addColumn<Session>("session");
  QTest::newRow("three levels") << Session{1, 3, 800, 7, 1200};
  QTest::newRow("four levels") << Session{2, 4, 900, 5, 1200};
  QTest::newRow("five levels, narrow") << Session{3, 5, 700, 3, 1200};
}

void SessionsTest::randomEdits() {
  QFETCH(Session, session);
  std::mt19937 rng(session.seed);
  const std::vector<uint32_t> levels =
      support::randomLevels(session.rootLevel, session.nodes, session.fanout, rng);
  Tree tree(support::buildTree(session.rootLevel, levels)),
      twin(support::buildTree(session.rootLevel, levels));
  QVERIFY(tree && twin);
  TreeModel model(tree.get());
  RowModel rows(&model);
  rows.setPagesPerRow(3);
  struct Borrowed { // the C++ layer's adds, on a tree it gives back
    wvtreen::tree tree;
    ~Borrowed() { tree.release(); }
  } borrowed{wvtreen::tree(twin.get())};
  wvtreen::tree &cppTwin = borrowed.tree;
  support::PageNumberWatch told(model);
  support::GridMirror grid(rows);
  QAbstractItemModelTester treeTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester rowTester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto expanded = [&](uint32_t node) { return rows.isExpanded(node); };

  int changed = 0;
  for (uint32_t i = 0; i < session.edits; ++i) {
    uint32_t x = anyNode(tree.get(), session.rootLevel, rng), y = anyNode(tree.get(), session.rootLevel, rng);
    QVERIFY(x && y);
    int32_t status = 0, expected = 0;
    int kind = int(rng() % 10);
    switch (kind) {
    case 0:
    case 1:
    case 2: { // add a new node of any level below the root's, sometimes a placed one
      uint32_t level = rng() % session.rootLevel, made = 0, twinMade = 0;
      if (rng() % 8 == 0) {
        made = twinMade = y;
      } else {
        QCOMPARE(ZoDeepNodeNew(tree.get(), level, &made), 0);
        QCOMPARE(ZoDeepNodeNew(twin.get(), level, &twinMade), 0);
      }
      QCOMPARE(made, twinMade);
      uint32_t result = 0;
      std::error_code ec;
      status = model.addNode(x, made, &result);
      uint32_t expectedResult = cppTwin.add(x, made, ec);
      expected = ec.value();
      QCOMPARE(result, expectedResult);
      break;
    }
    case 3:
    case 4:
    case 5: { // move a run after a peer or to the front of a branch
      uint32_t count = 1 + rng() % 3;
      status = model.moveNodes(x, y, count);
      expected = ZoTreeNodeMoveEx(twin.get(), x, y, count);
      break;
    }
    case 6:
      status = model.extractNode(x);
      expected = ZoTreeNodeExtract(twin.get(), x);
      break;
    case 7: { // delete, rarely more than one: the tree should not wither
      uint32_t count = rng() % 4 == 0 ? 2 : 1;
      status = model.deleteNodes(x, count);
      expected = ZoTreeNodeDelete(twin.get(), x, count);
      break;
    }
    default: // fold or unfold a branch in the grid
      rows.setExpanded(x, !rows.isExpanded(x));
      break;
    }
    QCOMPARE(status, expected);
    changed += status >= 0;
    QVERIFY2(support::structure(tree.get()) == support::structure(twin.get()),
             qPrintable(QString::number(i)));
    QCOMPARE(support::modelMismatch(model), QString());
    QVERIFY2(support::modelRows(rows) == support::expectedRows(tree.get(), 3, expanded),
             qPrintable(QStringLiteral("grid after edit %1").arg(i)));
    QVERIFY2(told.stale().isEmpty(),
             qPrintable(told.stale() + QStringLiteral(" after edit %1 kind %2").arg(i).arg(kind)));
    QVERIFY2(grid.stale().isEmpty(),
             qPrintable(grid.stale() + QStringLiteral(" after edit %1 kind %2").arg(i).arg(kind)));
  }
  QVERIFY(changed > int(session.edits) / 3);
}

QTEST_GUILESS_MAIN(SessionsTest)
#include "sessions_test.moc"
