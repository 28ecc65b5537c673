/* A first client: builds a small tree of pages under the root, walks it in
 * pre-order and by display rows, and prints what it sees. */
#include <stdio.h>

#include "wvtreen.h"

static int fail(const char *what, int32_t status) {
  char text[96];
  wvtreenLoadString((uint32_t)(-status), text, (int32_t)sizeof text);
  fprintf(stderr, "%s failed: %d %s\n", what, (int)status, text);
  return 1;
}

int main(void) {
  ZoTree *tree = NULL;
  int32_t st = ZoTreeNew(&tree);
  if (st != 0) return fail("ZoTreeNew", st);

  /* Ten pages appended under the root with a running position. */
  uint32_t position = 1;
  for (int i = 0; i < 10; ++i) {
    uint32_t page = 0;
    if ((st = ZoTreeNodeNew(tree, 0, &page)) != 0) return fail("ZoTreeNodeNew", st);
    if ((st = ZoTreeInsert(tree, &position, page)) != 0) return fail("ZoTreeInsert", st);
  }

  uint32_t pages = 0;
  ZoTreeTotalCounts(tree, 1, 0, &pages);
  printf("root holds %u pages\n", pages);

  printf("pre-order:");
  for (uint32_t n = 1; n != 0;) {
    printf(" %u", n);
    if (ZoTreeNext(tree, n, &n) != 0) break;
  }
  printf("\n");

  uint8_t flags[32] = {0};
  flags[1] = ZOTREE_VIEW_EXPANDED;
  ZoTreeView view = {flags, sizeof flags, {1, 1, 0, 0, 0, 0, 0, 0}, 4};
  printf("rows of 4:\n");
  for (uint32_t row = 1; row != 0;) {
    uint32_t value = 0;
    ZoTreePosFromNode(tree, &view, row, 0, 9999, &value);
    char label[64];
    ZoTreeString(tree, row, label, "node @N");
    printf("  %-8s at %4u:", label, value);
    uint32_t col = row;
    do printf(" %u", col);
    while (row != 1 && ZoTreeNextCol(tree, &view, col, &col) == 0);
    printf("\n");
    if (ZoTreeNextRow(tree, &view, row, &row) != 0) break;
  }
  ZoTreeDone(tree);
  return 0;
}
