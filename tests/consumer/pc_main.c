/* Three pages under the root, walked with the C interface. */
#include <stdio.h>
#include <wvtreen.h>
#include <wvtreen_status.h>

int main(void) {
  ZoTree *tree;
  uint32_t position = 1, node, page;
  int32_t status = ZoTreeNew(&tree);
  for (int i = 0; i < 3 && status == 0; i++) {
    status = ZoTreeNodeNew(tree, 0, &node);
    if (status == 0) status = ZoTreeInsert(tree, &position, node);
  }
  if (status == 0) {
    for (status = ZoTreeNextPage(tree, 1, &page); status == 0; status = ZoTreeNextPage(tree, page, &page))
      printf("page %u\n", page);
    if (status == ZOTREE_E_PATH) status = 0; /* the end of the walk */
  }
  if (status != 0) {
    char text[80];
    wvtreen_status_text(status, text, (int32_t)sizeof text); /* the same in both builds */
    printf("%s\n", text);
  }
  ZoTreeDone(tree);
  return status != 0;
}
