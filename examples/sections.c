/* A tree with sections above the pages, from C: a root of level 2 and
 * level-1 sections come from wvtreen_deep.h, pages from ZoTreeInsert. The
 * tree is saved to memory, restored into a second handle and described.
 * Every call's status is checked. */
#include <stdio.h>

#include "wvtreen.h"
#include "wvtreen_deep.h"

static int check(const char *what, int32_t status) {
  if (status == 0) return 0;
  fprintf(stderr, "%s failed: %d\n", what, (int)status);
  return 1;
}

/* Adds a section after reference and count pages into it. */
static int add_section(ZoTree *tree, uint32_t *reference, int count) {
  uint32_t section = 0;
  if (check("ZoDeepNodeNew", ZoDeepNodeNew(tree, 1, &section))) return 1;
  if (check("ZoTreeInsert", ZoTreeInsert(tree, reference, section))) return 1;
  uint32_t position = section;
  for (int i = 0; i < count; ++i) {
    uint32_t page = 0;
    if (check("ZoTreeNodeNew", ZoTreeNodeNew(tree, 0, &page))) return 1;
    if (check("ZoTreeInsert", ZoTreeInsert(tree, &position, page))) return 1;
  }
  return 0;
}

int main(void) {
  ZoTree *tree = NULL;
  if (check("ZoDeepTreeNew", ZoDeepTreeNew(&tree, 2))) return 1;
  uint32_t reference = 1;
  int pages[] = {3, 1, 2};
  for (int s = 0; s < 3; ++s) {
    if (add_section(tree, &reference, pages[s])) return 1;
    /* The next section goes after the tree's last page: a level-1 node
     * added after a page becomes the next peer of the page's section. */
    uint32_t total = 0;
    if (check("ZoTreeTotalCounts", ZoTreeTotalCounts(tree, 1, 0, &total))) return 1;
    if (check("ZoTreeFindNode", ZoTreeFindNode(tree, 1, total - 1, 0, &reference))) return 1;
  }

  ZoDeepBuffer saved = ZODEEP_BUFFER_INIT;
  if (check("ZoTreeSaveBranch", ZoTreeSaveBranch(tree, 1, 0, &saved, ZoDeepStreamOps()))) return 1;
  if (check("ZoTreeDone", ZoTreeDone(tree))) return 1;

  ZoTree *copy = NULL;
  if (check("ZoTreeNew", ZoTreeNew(&copy))) return 1;
  if (check("ZoTreeRestoreBranch", ZoTreeRestoreBranch(copy, &saved, ZoDeepStreamOps()))) return 1;
  printf("stream of %u bytes restored\n", saved.size);
  ZoDeepBufferFree(&saved);

  int32_t step = 0;
  for (uint32_t node = 1; step == 0; step = ZoTreeNext(copy, node, &node)) {
    char text[64];
    uint8_t level = 0;
    if (check("ZoTreeGetLevel", ZoTreeGetLevel(copy, node, &level))) return 1;
    const char *templ = level == 1   ? "section @1, pages: @10"
                        : level == 0 ? "  page @0 of section @1, page @02 of the book"
                                     : "book of @20 pages";
    if (check("ZoTreeString", ZoTreeString(copy, node, text, templ))) return 1;
    printf("%s\n", text);
  }
  /* The walk ends past the last node with ZOTREE_E_PATH. */
  if (step != ZOTREE_E_PATH && check("ZoTreeNext", step)) return 1;
  return check("ZoTreeDone", ZoTreeDone(copy));
}
