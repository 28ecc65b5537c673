/* A small library in the form of wvtreen's interface: a handle, a view
 * structure passed by pointer, functions returning statuses. Built as it
 * stands and with one planted change at a time (PLANT_*), it tests the ABI
 * check. */
#ifndef FIXTURE_H
#define FIXTURE_H
#include <stdint.h>

typedef struct FixTree FixTree;

typedef struct FixView {
  uint32_t rows;
#ifdef PLANT_STRUCT_FIELD
  uint64_t columns;
#else
  uint32_t columns;
#endif
  uint8_t *flags;
} FixView;

int32_t FixTreeNew(FixTree **out);
int32_t FixTreeDone(FixTree *tree);
#ifdef PLANT_PARAMETER_TYPE
int32_t FixTreeNodeNew(FixTree *tree, uint64_t level, uint32_t *out);
#else
int32_t FixTreeNodeNew(FixTree *tree, uint32_t level, uint32_t *out);
#endif
int32_t FixTreeRows(FixTree *tree, const FixView *view, uint32_t *rows);
#ifndef PLANT_REMOVED_EXPORT
int32_t FixTreeNodeFree(FixTree *tree, uint32_t node);
#endif
#ifdef PLANT_ADDED_FUNCTION
int32_t FixTreeNodeCount(FixTree *tree, uint32_t *count);
#endif

#endif
