/* A first client: builds a small tree of pages under the root, walks it in
 * pre-order and by display rows, and prints what it sees. Every call's
 * status is checked; a walk ends where its step answers ZOTREE_E_PATH. */
#include <stdio.h>

#include "wvtreen.h"

static int fail(const char *what, int32_t status) {
  char text[96];
  wvtreenLoadString((uint32_t)(-status), text, (int32_t)sizeof text);
  fprintf(stderr, "%s failed: %d %s\n", what, (int)status, text);
  return 1;
}

/* 0 for a step that moved, 1 for the end of a walk; any other status is
 * reported and gives -1. */
static int step_ended(const char *what, int32_t status) {
  if (status == 0) return 0;
  if (status == ZOTREE_E_PATH) return 1;
  fail(what, status);
  return -1;
}

/* Prints the pages of the row that starts at row, or row alone for a branch. */
static int print_row(ZoTree *tree, const ZoTreeView *view, uint32_t row) {
  uint8_t level = 0;
  int32_t st = ZoTreeGetLevel(tree, row, &level);
  if (st != 0) return fail("ZoTreeGetLevel", st);
  int ended = 0;
  for (uint32_t col = row; ended == 0;) {
    printf(" %u", col);
    ended = level == 0 ? step_ended("ZoTreeNextCol", ZoTreeNextCol(tree, view, col, &col)) : 1;
  }
  printf("\n");
  return ended < 0;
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
  if ((st = ZoTreeTotalCounts(tree, 1, 0, &pages)) != 0) return fail("ZoTreeTotalCounts", st);
  printf("root holds %u pages\n", pages);

  printf("pre-order:");
  int ended = 0;
  for (uint32_t n = 1; ended == 0;) {
    printf(" %u", n);
    ended = step_ended("ZoTreeNext", ZoTreeNext(tree, n, &n));
  }
  printf("\n");
  if (ended < 0) return 1;

  uint8_t flags[32] = {0};
  flags[1] = ZOTREE_VIEW_EXPANDED;
  ZoTreeView view = {flags, sizeof flags, {1, 1, 0, 0, 0, 0, 0, 0}, 4};
  printf("rows of 4:\n");
  ended = 0;
  for (uint32_t row = 1; ended == 0;) {
    uint32_t value = 0;
    if ((st = ZoTreePosFromNode(tree, &view, row, 0, 9999, &value)) != 0)
      return fail("ZoTreePosFromNode", st);
    char label[64];
    if ((st = ZoTreeString(tree, row, label, "node @N")) < 0) return fail("ZoTreeString", st);
    printf("  %-8s at %4u:", label, value);
    if (print_row(tree, &view, row)) return 1;
    ended = step_ended("ZoTreeNextRow", ZoTreeNextRow(tree, &view, row, &row));
  }
  if (ended < 0) return 1;
  if ((st = ZoTreeDone(tree)) != 0) return fail("ZoTreeDone", st);
  return 0;
}
