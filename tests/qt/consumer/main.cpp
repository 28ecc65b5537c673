// Three pages under the root, seen through the installed TreeModel; and
// the C++ layer beside Qt's keywords (keywords.cpp).
#include <cstdio>
#include <wvtreen_qt.hpp>

bool round_trip_beside_qt();

int main() {
  ZoTree *tree = nullptr;
  if (ZoTreeNew(&tree) != 0) return 1;
  wvtreen::qt::TreeModel model(tree);
  uint32_t ref = 1;
  for (int i = 0; i < 3; ++i) {
    uint32_t page = 0;
    if (ZoTreeNodeNew(tree, 0, &page) != 0 || model.addNode(ref, page) != 0) return 1;
    ref = page;
  }
  int rows = model.rowCount();
  QString last = model.index(2, 0).data().toString();
  int number = model.index(2, 0).data(wvtreen::qt::PageNumberRole).toInt();
  const bool beside = round_trip_beside_qt();
  std::printf("%d rows, last %s, page %d; C++ layer beside Qt's keywords: %s\n", rows, qPrintable(last),
              number, beside ? "ok" : "failed");
  ZoTreeDone(tree);
  return rows == 3 && number == 3 && beside ? 0 : 1;
}
