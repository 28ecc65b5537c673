/* The fixture library of fixture.h; what it computes does not matter. */
#include "fixture.h"

#include <stdlib.h>

struct FixTree {
  uint32_t nodes;
};

int32_t FixTreeNew(FixTree **out) {
  *out = calloc(1, sizeof **out);
  return *out ? 0 : -1;
}

int32_t FixTreeDone(FixTree *tree) {
  free(tree);
  return 0;
}

#ifdef PLANT_PARAMETER_TYPE
int32_t FixTreeNodeNew(FixTree *tree, uint64_t level, uint32_t *out) {
#else
int32_t FixTreeNodeNew(FixTree *tree, uint32_t level, uint32_t *out) {
#endif
  *out = ++tree->nodes + (uint32_t)level;
  return 0;
}

int32_t FixTreeRows(FixTree *tree, const FixView *view, uint32_t *rows) {
  *rows = tree->nodes / (view->columns ? (uint32_t)view->columns : 1) + view->rows;
  return 0;
}

#ifndef PLANT_REMOVED_EXPORT
int32_t FixTreeNodeFree(FixTree *tree, uint32_t node) { return node <= tree->nodes ? 0 : -1; }
#endif

#ifdef PLANT_ADDED_FUNCTION
int32_t FixTreeNodeCount(FixTree *tree, uint32_t *count) {
  *count = tree->nodes;
  return 0;
}
#endif
