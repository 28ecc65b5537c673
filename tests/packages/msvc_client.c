/* A client of wvtreen.dll in Microsoft's form: compiled for the MSVC ABI
 * and linked by lld-link against wvtreen.lib alone, with no C runtime (none
 * is at hand), so it returns its verdict as the exit status: 0 when the
 * three pages it added are walked back. */
#include <wvtreen.h>

int __stdcall start(void) {
  ZoTree *tree;
  uint32_t position = 1, node, page, pages = 0;
  if (ZoTreeNew(&tree) != 0) return 10;
  for (int i = 0; i < 3; i++)
    if (ZoTreeNodeNew(tree, 0, &node) != 0 || ZoTreeInsert(tree, &position, node) != 0) return 11;
  for (int32_t s = ZoTreeNextPage(tree, 1, &page); s == 0; s = ZoTreeNextPage(tree, page, &page)) pages++;
  ZoTreeDone(tree);
  return pages == 3 ? 0 : 12;
}
