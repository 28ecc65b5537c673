// Three pages under the root, seen through the installed TreeModel.
#include <cstdio>
#include <wvtreen_qt.hpp>

int main() {
  ZoTree *tree = nullptr;
  if (ZoTreeNew(&tree) != 0) return 1;
  wvtreen::qt::TreeModel model(tree);
  // The first page is added relative to the root, node 1, and each later one relative to the page
  // before it. All three end up as siblings, which the row count of 3 confirms.
  uint32_t ref = 1;
  for (int i = 0; i < 3; ++i) {
    uint32_t page = 0;
    if (ZoTreeNodeNew(tree, 0, &page) != 0 || model.addNode(ref, page) != 0) return 1;
    ref = page;
  }
  int rows = model.rowCount();
  QString last = model.index(2, 0).data().toString();
  std::printf("%d rows, last %s\n", rows, qPrintable(last));
  ZoTreeDone(tree);
  return rows == 3 && last == QStringLiteral("Page 3") ? 0 : 1;
}
