// TreeModel: rows and roles against the C interface, the signals of each
// kind of edit, and drops.
#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "support.hpp"

using wvtreen::qt::TreeModel;

namespace {

// root(4) > Q(3) > P1(2) > S1(1) > a b c, S2 > d e; P1's peer P2 > S3 > f g.
enum : uint32_t { Q = 2, P1, S1, a, b, c, S2, d, e, P2, S3, f, g };
// Levels in pre-order, the root left out: entry i belongs to node i + 2, so entry 6, a 1, is S2 =
// 8. The list and the enum above must change together, and a fourteenth entry would shift the 15
// and 16 that the edit table expects for new nodes.
const std::vector<uint32_t> kFixture = {3, 2, 1, 0, 0, 0, 1, 0, 0, 2, 1, 0, 0};

// Lets unique_ptr end the tree through the C interface. The tests declare the Tree before its
// TreeModel, so the model is destroyed first and does not outlive the tree it reads.
struct TreeDone {
  void operator()(ZoTree *tree) const { ZoTreeDone(tree); }
};
using Tree = std::unique_ptr<ZoTree, TreeDone>;

// The model's change signals as text: "+[parent]first-last" inserted,
// "-[...]" removed, "m[from]first-last>[to]row" moved, "L" layout, "R" reset.
class Recorder {
public:
  // The connections capture this and name no context object, so Qt does not drop them when the
  // recorder dies. Keep the recorder alive for as long as the model can still emit.
  explicit Recorder(TreeModel &model) : model_(model) {
    // Makes one slot per kind of row signal. The inner lambda holds kind by value because it lives
    // on in the connection after this constructor has returned.
    auto rows = [this](char kind) {
      return [this, kind](const QModelIndex &parent, int first, int last) {
        // The parent is written as its node index, with 1 for the invalid index that stands for
        // the root. The closing space separates entries and is trimmed in take().
        text_ += QStringLiteral("%1[%2]%3-%4 ").arg(kind).arg(model_.nodeOf(parent)).arg(first).arg(last);
      };
    };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, rows('+'));
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, rows('-'));
    // Qt gives the destination row as numbered before the move. Moving a behind c in a b c
    // therefore reads "m[4]0-0>[4]3", although a ends in row 2.
    QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex &from, int first, int last, const QModelIndex &to, int row) {
                       text_ += QStringLiteral("m[%1]%2-%3>[%4]%5 ")
                                    .arg(model_.nodeOf(from))
                                    .arg(first)
                                    .arg(last)
                                    .arg(model_.nodeOf(to))
                                    .arg(row);
                     });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] { text_ += "L "; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { text_ += "R "; });
  }
  // Empties the text as it returns it, so a second call in the same test sees just the signals
  // sent since the first.
  QString take() { return std::exchange(text_, QString()).trimmed(); }

private:
  TreeModel &model_;
  QString text_;
};

// The C++ layer's add on a tree it does not own.
int32_t cppAdd(ZoTree *handle, uint32_t ref, uint32_t node, uint32_t *result = nullptr) {
  // The wrapper takes the handle for this one call. It has to be released before it leaves scope,
  // because the caller's Tree still holds the same handle and will end it.
  wvtreen::tree tree(handle);
  std::error_code ec;
  // This overload reports through ec, whose value is the library's status number, so the result
  // can be compared directly with what the model's addNode returns.
  uint32_t made = tree.add(ref, node, ec);
  if (result) *result = made;
  tree.release();
  return ec.value();
}

// An edit done through the model and, on a twin tree, as the one call of
// the library or the C++ layer.
struct Edit {
  const char *name;
  std::function<int32_t(TreeModel &, uint32_t fresh)> model;
  std::function<int32_t(ZoTree *, uint32_t fresh)> direct;
  uint32_t freshLevel; // the level of a new node made first on both trees; 0xFF none
  // Expected from both calls alike. Adds and extracts give 0 on success, moves and deletes the
  // number of nodes handled, and failures a ZOTREE_E code.
  int32_t status;
  // The exact Recorder text, order included; an empty string demands that the edit announces no
  // row change.
  const char *signalText;
};

// Gives 0 both when no node is wanted and when making one fails. The 0xFF test comes first, so
// that marker never reaches the library as a level.
uint32_t fresh(ZoTree *tree, uint32_t level) {
  uint32_t node = 0;
  return level == 0xFF || ZoDeepNodeNew(tree, level, &node) != 0 ? 0 : node;
}

// The new node's index is not known when the table is built, so both lambdas receive it at run
// time, while ref is captured by value because the lambdas outlive this call.
Edit add(const char *name, uint32_t ref, uint32_t level, int32_t status, const char *signalText) {
  return {name,
          [ref](TreeModel &m, uint32_t n) { return m.addNode(ref, n); },
          [ref](ZoTree *t, uint32_t n) { return cppAdd(t, ref, n); },
          level,
          status,
          signalText};
}

// No new node is involved, so the level is 0xFF and the lambdas ignore their second argument. A
// dest of the same level as src is the peer to follow; a dest one level up takes the run at its
// front.
Edit move(const char *name, uint32_t dest, uint32_t src, uint32_t count, int32_t status,
          const char *signalText) {
  return {name,
          [=](TreeModel &m, uint32_t) { return m.moveNodes(dest, src, count); },
          [=](ZoTree *t, uint32_t) { return ZoTreeNodeMoveEx(t, dest, src, count); },
          0xFF,
          status,
          signalText};
}

// A count beyond the last peer is clamped: five nodes from b in a b c means b and c, giving status
// 2 and "-[4]1-2".
Edit remove(const char *name, uint32_t node, uint32_t count, int32_t status, const char *signalText) {
  return {name,
          [=](TreeModel &m, uint32_t) { return m.deleteNodes(node, count); },
          [=](ZoTree *t, uint32_t) { return ZoTreeNodeDelete(t, node, count); },
          0xFF,
          status,
          signalText};
}

// The children of the node join the end of the peer before it, then the emptied node goes. For S2,
// d and e move to row 3 of S1 and then row 1 of P1 is removed. A first child has no such peer and
// is refused.
Edit extract(const char *name, uint32_t node, int32_t status, const char *signalText) {
  return {name,
          [=](TreeModel &m, uint32_t) { return m.extractNode(node); },
          [=](ZoTree *t, uint32_t) { return ZoTreeNodeExtract(t, node); },
          0xFF,
          status,
          signalText};
}

// New nodes are 15, then 16 for an intermediate. Parents: S1 = 4, P1 = 3,
// Q = 2, S2 = 8, S3 = 12, the root 1.
const std::vector<Edit> &editsTable() {
  // Worked case, a part 15 added at S1: 16 is inserted in Q after P1 (+[2]1-1) and takes S2, the
  // peer after S1 (m[3]1-1>[16]0). Then 15 is inserted after Q (+[1]1-1) and takes 16 and P2, by
  // then rows 1 and 2 of Q (m[2]1-2>[15]0). A lower add needs one insert, since its intermediate
  // arrives with the new node already below it.
  static const std::vector<Edit> edits = {
      add("equal add", b, 0, 0, "+[4]2-2"),
      add("lower add through an intermediate", Q, 1, 0, "+[2]0-0"),
      add("lower add through a level-1 intermediate", Q, 0, 0, "+[2]0-0"),
      add("page below the root", 1, 0, 0, "+[1]0-0"),
      add("higher add splitting its branch", b, 1, 0, "+[3]1-1 m[4]2-2>[15]0"),
      add("higher add through an intermediate", S1, 3, 0, "+[2]1-1 m[3]1-1>[16]0 +[1]1-1 m[2]1-2>[15]0"),
      add("higher add through a level-1 intermediate", a, 2, 0,
          "+[3]1-1 m[4]1-2>[16]0 +[2]1-1 m[3]1-2>[15]0"),
      add("higher add at the end of its lists", g, 1, 0, "+[11]1-1"),
      add("add of the root's level", b, 4, ZOTREE_E_PARAM, ""),
      {"add of a placed node", [](TreeModel &m, uint32_t) { return m.addNode(a, b); },
       [](ZoTree *t, uint32_t) { return ZoTreeNodeAdd(t, a, b, nullptr); }, 0xFF, ZOTREE_E_PARAM, ""},
      move("move to another branch", d, a, 2, 2, "m[4]0-1>[8]1"),
      move("move forward among peers", c, a, 1, 1, "m[4]0-0>[4]3"),
      move("move in place", a, b, 1, 1, ""),
      move("move to the front of a branch", S3, d, 2, 2, "m[8]0-1>[12]0"),
      move("move onto itself", a, a, 1, ZOTREE_E_PARAM, ""),
      move("move below its level", a, S1, 1, ZOTREE_E_PATH, ""),
      remove("delete a clamped run", b, 5, 2, "-[4]1-2"),
      remove("delete the root", 1, 1, ZOTREE_E_PATH, ""),
      extract("extract a section", S2, 0, "m[8]0-1>[4]3 -[3]1-1"),
      extract("extract a page", b, 0, "-[4]1-1"),
      extract("extract a first child", S1, ZOTREE_E_PATH, ""),
  };
  return edits;
}

} // namespace

// Exercises TreeModel on small trees built afresh in each test, so no state passes between them.
// Edits go through the model, and the result is held against the records by
// support::modelMismatch, whose empty string means agreement, or against a twin tree edited
// directly. Many tests also attach Qt's model tester in Fatal mode, which checks the model while
// its signals arrive and aborts at the first inconsistency. QtTest runs the private slots in
// declaration order.
class TreeModelTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void rowsAndRolesFollowTheTree();
  void defaultTitlesStayPageNumbersAreAnnounced();
  void deepRootAddMatchesTheCppLayer();
  void callThatDoesOtherThanAnnouncedResets();
  void headersRolesAndTextDrags();
  void branchBuiltOutsideIsToldWhenPlaced();
  // QtTest pairs this with the slot of the same name without _data: it runs first, and the test
  // then runs once for each row it made.
  void editsEmitTheirRows_data();
  void editsEmitTheirRows();
  void persistentIndexFollowsItsNode();
  void moveDropSurvivesTheViewsRemoval();
  void foreignAndMixedDropsAreRefused();
  void titlesProviderIsUsedAndAnnounced();
};

void TreeModelTest::rowsAndRolesFollowTheTree() {
  Tree tree(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QCOMPARE(support::modelMismatch(model), QString());
  // The root is not a row: it is the invisible parent, so the top level holds just Q.
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(model.rowCount(model.indexOf(S1)), 3);
  QCOMPARE(model.indexOf(e).row(), 1);
  QCOMPARE(model.nodeOf(model.index(0, 0, model.indexOf(S3))), uint32_t(f));
  // Node 1 and the invalid index stand for each other in both directions, so an invalid result of
  // indexOf means either the root or a node that is not shown, such as 999.
  QCOMPARE(model.nodeOf(QModelIndex()), 1u);
  QVERIFY(!model.indexOf(1).isValid());
  QVERIFY(!model.indexOf(999).isValid());
  // S1 has rows 0 to 2 and the model has one column, so row 3 and column 1 each lie just past the
  // end.
  QVERIFY(!model.index(3, 0, model.indexOf(S1)).isValid());
  QVERIFY(!model.index(0, 1, model.indexOf(S1)).isValid());
  QCOMPARE(model.rowCount(model.indexOf(a)), 0);
}

void TreeModelTest::defaultTitlesStayPageNumbersAreAnnounced() {
  Tree tree(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  QCOMPARE(model.indexOf(a).data().toString(), QStringLiteral("Page #%1").arg(a));
  QCOMPARE(model.indexOf(S2).data().toString(), QStringLiteral("Section #%1").arg(S2));
  // Every level its own name: not "Part" for each level above sections.
  QCOMPARE(model.indexOf(P2).data().toString(), QStringLiteral("Chapter #%1").arg(P2));
  QCOMPARE(model.indexOf(Q).data().toString(), QStringLiteral("Part #%1").arg(Q));
  // Pages are numbered through the whole tree in pre-order, not within their section: a b c d e f
  // g makes g number 7.
  QCOMPARE(model.indexOf(g).data(wvtreen::qt::PageNumberRole).toUInt(), 7u);
  QVERIFY(!model.indexOf(S3).data(wvtreen::qt::PageNumberRole).isValid());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  // The lists whose page numbers an edit announces.
  std::vector<uint32_t> announced;
  // Each announcement must cover a whole child list, from row 0 to the last, and name the page
  // number role alone. A failed check returns from this lambda only, so that list is then missing
  // from announced as well.
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                     QVERIFY(roles == QList<int>{wvtreen::qt::PageNumberRole});
                     QCOMPARE(from.row(), 0);
                     QCOMPARE(to.row(), model.rowCount(from.parent()) - 1);
                     announced.push_back(model.nodeOf(from.parent()));
                   });
  // Sorted because the order of announcements is not part of the test. Repeats are kept, so a list
  // announced twice shows up, and the exchange clears the record for the next edit.
  auto lists = [&] {
    std::sort(announced.begin(), announced.end());
    QStringList text;
    for (uint32_t list : std::exchange(announced, {})) text << QString::number(list);
    return text.join(QLatin1Char(' '));
  };
  uint32_t page = 0, section = 0;
  QCOMPARE(ZoTreeNodeNew(tree.get(), 0, &page), 0);
  QCOMPARE(model.addNode(S1, page), 0); // first in S1: every later page moves up one
  QCOMPARE(lists(), QStringLiteral("%1 %2 %3").arg(S1).arg(S2).arg(S3));
  QCOMPARE(model.indexOf(g).data(wvtreen::qt::PageNumberRole).toUInt(), 8u);
  // S3 becomes g f. The pages of other lists keep their numbers, so S3 alone is announced.
  QCOMPARE(model.moveNodes(g, f, 1), 1); // within the last list
  QCOMPARE(lists(), QString::number(S3));
  QCOMPARE(ZoDeepNodeNew(tree.get(), 1, &section), 0);
  QCOMPARE(model.addNode(S2, section), 0); // no page changes its number
  QCOMPARE(lists(), QString());
  // Before this, f is page 8. P1 takes six pages with it (the new page, a, b, c, d and e), which
  // leaves f as page 2.
  QCOMPARE(model.deleteNodes(P1, 1), 1); // P1's lists go, the rest move down
  QCOMPARE(lists(), QString::number(S3));
  QCOMPARE(model.indexOf(f).data(wvtreen::qt::PageNumberRole).toUInt(), 2u);
}

void TreeModelTest::editsEmitTheirRows_data() {
  QTest::addColumn<int>("edit");
  static const std::vector<Edit> edits = editsTable();
  // The row carries the position in the table rather than the Edit itself, since an int needs no
  // metatype registration to pass through QFETCH.
  for (size_t i = 0; i < edits.size(); ++i) QTest::newRow(edits[i].name) << int(i);
}

void TreeModelTest::editsEmitTheirRows() {
  QFETCH(int, edit);
  const Edit &e = editsTable()[size_t(edit)];
  Tree tree(support::buildTree(4, kFixture)), twin(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Recorder recorder(model);
  // The spies on the "about to" signals are matched below with their finished forms: equal counts
  // show that each announced change was also ended.
  QSignalSpy aboutToInsert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
  QSignalSpy aboutToRemove(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
  QSignalSpy aboutToMove(&model, &QAbstractItemModel::rowsAboutToBeMoved);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);

  uint32_t node = fresh(tree.get(), e.freshLevel);
  // Both trees must hand out the same index, or the structures could not be compared. With level
  // 0xFF both sides are 0.
  QCOMPARE(fresh(twin.get(), e.freshLevel), node);
  QCOMPARE(e.model(model, node), e.status);
  QCOMPARE(e.direct(twin.get(), node), e.status);
  QCOMPARE(recorder.take(), QString::fromLatin1(e.signalText));
  QCOMPARE(aboutToInsert.count(), inserted.count());
  QCOMPARE(aboutToRemove.count(), removed.count());
  QCOMPARE(aboutToMove.count(), moved.count());
  // A reset would also leave a correct view, but it would lose selections and expanded branches,
  // so these edits must manage without one.
  QCOMPARE(reset.count() + layout.count(), 0);
  QVERIFY(support::structure(tree.get()) == support::structure(twin.get()));
  QCOMPARE(support::modelMismatch(model), QString());
}

void TreeModelTest::persistentIndexFollowsItsNode() {
  Tree tree(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  QPersistentModelIndex held(model.indexOf(b)), gone(model.indexOf(S2)), inside(model.indexOf(d));
  // Puts a and b behind f, giving f a b g in S3. The held index must follow b to row 2 under its
  // new parent.
  QCOMPARE(model.moveNodes(f, a, 2), 2);
  QCOMPARE(model.nodeOf(held), uint32_t(b));
  QCOMPARE(held.row(), 2);
  QCOMPARE(model.nodeOf(held.parent()), uint32_t(S3));
  QCOMPARE(model.deleteNodes(S2, 1), 1);
  QVERIFY(!gone.isValid());
  // d was deleted only as part of S2's branch, yet an index held on it must become invalid too.
  QVERIFY(!inside.isValid());
}

void TreeModelTest::moveDropSurvivesTheViewsRemoval() {
  Tree tree(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // a and c are not neighbours, so the drop has to gather separate rows. The caller owns the
  // returned data.
  std::unique_ptr<QMimeData> data(model.mimeData({model.indexOf(a), model.indexOf(c)}));
  QVERIFY(data);
  // Dropped between f and g: a and c follow f in their order.
  QModelIndex s3 = model.indexOf(S3);
  QVERIFY(model.canDropMimeData(data.get(), Qt::MoveAction, 1, 0, s3));
  QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, 1, 0, s3));
  QCOMPARE(support::childrenOf(tree.get(), S3), (std::vector<uint32_t>{f, a, c, g}));
  // The view then removes the dragged rows where they now stand.
  QVERIFY(model.removeRows(1, 2, s3));
  QCOMPARE(support::childrenOf(tree.get(), S3), (std::vector<uint32_t>{f, a, c, g}));
  // That was the drop's only pass: a later removal deletes.
  QVERIFY(model.removeRows(1, 1, s3));
  QCOMPARE(support::childrenOf(tree.get(), S3), (std::vector<uint32_t>{f, c, g}));
  // A section dropped onto a part goes to its end; onto a peer, after it.
  data.reset(model.mimeData({model.indexOf(S1)}));
  // Row and column -1 are Qt's way of saying that the drop landed on the item itself, not between
  // two rows.
  QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexOf(P2)));
  QCOMPARE(support::childrenOf(tree.get(), P2), (std::vector<uint32_t>{S3, S1}));
  data.reset(model.mimeData({model.indexOf(S3)}));
  QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, -1, model.indexOf(S1)));
  QCOMPARE(support::childrenOf(tree.get(), P2), (std::vector<uint32_t>{S1, S3}));
  QCOMPARE(support::modelMismatch(model), QString());
}

void TreeModelTest::foreignAndMixedDropsAreRefused() {
  Tree tree(support::buildTree(4, kFixture)), other(support::buildTree(4, kFixture));
  TreeModel model(tree.get()), otherModel(other.get());
  QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
  std::unique_ptr<QMimeData> foreign(otherModel.mimeData({otherModel.indexOf(a)}));
  // The other tree has the same shape and indices, so a would exist here as well; only the tree
  // recorded in the drag tells them apart.
  QVERIFY(!model.canDropMimeData(foreign.get(), Qt::MoveAction, 0, 0, model.indexOf(S2)));
  QVERIFY(!model.dropMimeData(foreign.get(), Qt::MoveAction, 0, 0, model.indexOf(S2)));
  std::unique_ptr<QMimeData> mixed(model.mimeData({model.indexOf(a), model.indexOf(S2)}));
  // A page and a section have different levels and cannot be placed as one run.
  QVERIFY(!model.dropMimeData(mixed.get(), Qt::MoveAction, 0, 0, model.indexOf(S3)));
  std::unique_ptr<QMimeData> pages(model.mimeData({model.indexOf(a)}));
  QVERIFY(!model.dropMimeData(pages.get(), Qt::CopyAction, 0, 0, model.indexOf(S2)));
  QVERIFY(!model.dropMimeData(pages.get(), Qt::MoveAction, -1, -1, model.indexOf(a))); // onto itself
  QVERIFY(!model.dropMimeData(pages.get(), Qt::MoveAction, 0, 0, QModelIndex()));      // pages under the root
  // A forged drag: this tree, but a count its bytes cannot hold.
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // Tree address, node count, then the nodes, as the model's own format has them. The count claims
  // 2147483647 nodes while the bytes hold one, so it must be checked before it is used to read or
  // reserve.
  out << quint64(quintptr(tree.get())) << quint32(0x7FFFFFFF) << quint32(a);
  QMimeData forged;
  forged.setData(QString::fromLatin1(wvtreen::qt::kNodesMimeType), bytes);
  QVERIFY(!model.dropMimeData(&forged, Qt::MoveAction, 0, 0, model.indexOf(S2)));
  QCOMPARE(moved.count(), 0);
}

void TreeModelTest::titlesProviderIsUsedAndAnnounced() {
  Tree tree(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.setTitles([](uint32_t node) { return QStringLiteral("n%1").arg(node); });
  QCOMPARE(model.indexOf(d).data().toString(), QStringLiteral("n%1").arg(d));
  QCOMPARE(changed.count(), 7); // one per branch with rows: root, Q, P1, S1, S2, P2, S3
  // An empty function takes the provider away and brings the default titles back.
  model.setTitles({});
  QCOMPARE(model.indexOf(d).data().toString(), QStringLiteral("Page #%1").arg(d));
}

// A page, a section and a part added below a level-2 and a level-3 root,
// first and after their peers: the model gives what tree::add gives.
void TreeModelTest::deepRootAddMatchesTheCppLayer() {
  struct Case {
    uint32_t rootLevel;
    std::vector<uint32_t> levels;
    uint32_t ref, level;
  };
  // In the first case a page goes under an empty level-2 root, which needs a section between them.
  // In the last the tree is 1 2(3(4 5) 6(7)), and a section added at page 4 goes between 3 and 6
  // and takes page 5.
  const Case cases[] = {
      {2, {}, 1, 0},        {2, {1, 0}, 1, 0},    {2, {1, 0, 0}, 3, 1},          {3, {}, 1, 0},
      {3, {2, 1, 0}, 4, 2}, {3, {2, 1, 0}, 1, 1}, {3, {2, 1, 0, 0, 1, 0}, 4, 1},
  };
  // Inside this loop c is the case and hides the page c of the fixture.
  for (const Case &c : cases) {
    Tree tree(support::buildTree(c.rootLevel, c.levels)), twin(support::buildTree(c.rootLevel, c.levels));
    TreeModel model(tree.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    uint32_t node = fresh(tree.get(), c.level), result = 0, expected = 0;
    QCOMPARE(fresh(twin.get(), c.level), node);
    QCOMPARE(model.addNode(c.ref, node, &result), cppAdd(twin.get(), c.ref, node, &expected));
    QCOMPARE(result, expected);
    // Two calls that failed alike would satisfy the comparisons above; a nonzero result shows that
    // a node was really placed.
    QVERIFY(result != 0);
    QVERIFY(support::structure(tree.get()) == support::structure(twin.get()));
    QCOMPARE(support::modelMismatch(model), QString());
  }
}

// A client's node-created notification refuses the intermediate that a
// lower add makes inside its one call: the insert was announced, so it is
// ended and the model reset, and the model shows the unchanged tree.
static int32_t ZOTREE_CALL refuseCreation(ZoTree *, uint32_t, uint32_t) { return -7; }

void TreeModelTest::callThatDoesOtherThanAnnouncedResets() {
  Tree tree(support::buildTree(4, kFixture)), twin(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  Recorder recorder(model);
  QSignalSpy aboutToInsert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
  uint32_t page = fresh(tree.get(), 0);
  QCOMPARE(fresh(twin.get(), 0), page);
  // Set after the page is drawn, so that the refusal meets the intermediate of the add and not the
  // page itself. The twin draws the same page but makes no add, and so stands for the unchanged
  // tree.
  QCOMPARE(ZoTreeSet(tree.get(), ZOTREE_ATTR_NODE_CREATED_PROC, uintptr_t(&refuseCreation)), 0);
  QCOMPARE(model.addNode(Q, page), -7);
  QCOMPARE(aboutToInsert.count(), 1);
  // Qt requires a begun insert to be ended, so the insert appears although the tree has no such
  // row. The reset that follows makes views read the tree again.
  QCOMPARE(recorder.take(), QStringLiteral("+[2]0-0 R"));
  QVERIFY(support::structure(tree.get()) == support::structure(twin.get()));
  QCOMPARE(support::modelMismatch(model), QString());
  // An add that makes no node is not touched by the refusal.
  QCOMPARE(model.addNode(b, page), 0);
  QCOMPARE(recorder.take(), QStringLiteral("+[4]2-2"));
}

void TreeModelTest::headersRolesAndTextDrags() {
  Tree tree(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Title"));
  QVERIFY(!model.headerData(1, Qt::Horizontal).isValid());
  // Vertical headers count from 1, so section 2 reads 3.
  QCOMPARE(model.headerData(2, Qt::Vertical).toInt(), 3);
  const QHash<int, QByteArray> roles = model.roleNames();
  QCOMPARE(roles.value(wvtreen::qt::PageNumberRole), QByteArray("pageNumber"));
  QCOMPARE(roles.value(Qt::DisplayRole), QByteArray("display"));
  std::unique_ptr<QMimeData> data(model.mimeData({model.indexOf(a), model.indexOf(S2)}));
  QVERIFY(model.mimeTypes().contains(QStringLiteral("text/plain")));
  QCOMPARE(data->text(), QStringLiteral("Page #%1\nSection #%2").arg(a).arg(S2));
  // Text alone, from another program, is no drag of nodes.
  QMimeData text;
  text.setText(QStringLiteral("Page #5"));
  // Nodes are taken from the model's own format alone; text that looks like a title is not parsed
  // back into an index.
  QVERIFY(model.nodesOf(&text).empty());
  QVERIFY(!model.canDropMimeData(&text, Qt::MoveAction, 0, 0, model.indexOf(S2)));
}

// Pages added below a section that is in no child list change nothing
// shown; placing the section is one insert of a row with its pages.
void TreeModelTest::branchBuiltOutsideIsToldWhenPlaced() {
  Tree tree(support::buildTree(4, kFixture));
  TreeModel model(tree.get());
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  Recorder recorder(model);
  uint32_t section = fresh(tree.get(), 1), page = fresh(tree.get(), 0), next = fresh(tree.get(), 0);
  QCOMPARE(model.addNode(section, page), 0);
  // The second page is added beside the first, so the check for a branch that is out of the tree
  // has to look past the immediate parent list, not just at the section.
  QCOMPARE(model.addNode(page, next), 0);
  QCOMPARE(recorder.take(), QString());
  // The section follows S1 and S2 in P1, hence row 2. Its two pages are not announced separately,
  // as an inserted row may arrive with children.
  QCOMPARE(model.addNode(S2, section), 0);
  QCOMPARE(recorder.take(), QStringLiteral("+[%1]2-2").arg(P1));
  QCOMPARE(model.rowCount(model.indexOf(section)), 2);
  QCOMPARE(support::modelMismatch(model), QString());
}

// Runs without a GUI application, as the models need only Qt's core. The .moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TreeModelTest)
#include "tree_model_test.moc"
