/*
 * Glue compiled into the WebAssembly module only, for the JavaScript layer:
 * trees with a root of any level, views whose flag bytes grow on demand, and
 * branch streams held in memory. Everything here is built on the public
 * headers; statuses are the library's own.
 */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "wvtreen.h"
#include "wvtreen_deep.h"

/* Node indices a view can hold a byte for: 128 MiB of flag bytes, far past
 * what a tree fits in the module's memory. A larger index is refused rather
 * than written past the array. */
#define WVWEB_VIEW_MAX_NODES (UINT32_C(1) << 27)
/* Bytes a view's array starts with; it then doubles. */
#define WVWEB_VIEW_MIN_BYTES UINT32_C(1024)

/* ---- Trees ---- */

/* A new tree whose root has level 1..255 into *out (null on failure). */
int32_t wvWebTreeNew(uint32_t rootLevel, ZoTree **out) {
  if (!out) return ZOTREE_E_PARAM;
  *out = 0;
  if (rootLevel == 1) return ZoTreeNew(out);
  return ZoDeepTreeNew(out, rootLevel);
}

/* A new node of any level, level 1 included, in no child list. */
int32_t wvWebNodeNew(ZoTree *tree, uint32_t level, uint32_t *out) {
  if (!tree || !out) return ZOTREE_E_PARAM;
  return ZoDeepNodeNew(tree, level, out);
}

/* A new tree holding the records of a saved stream. On failure the partly
 * restored tree is destroyed and *out is null. */
int32_t wvWebRestore(const uint8_t *bytes, uint32_t size, ZoTree **out) {
  if (!out) return ZOTREE_E_PARAM;
  *out = 0;
  ZoTree *tree = 0;
  int32_t status = ZoTreeNew(&tree);
  if (status != 0) return status;
  status = ZoDeepRestoreBytes(tree, bytes, size);
  if (status != 0) {
    ZoTreeDone(tree);
    return status;
  }
  *out = tree;
  return 0;
}

/* Writes ZoTreeNodeInfo's size and its fields' offsets (level, flags,
 * childCount, slot) to out[0..4]: the JavaScript layer reads the struct by
 * these, and reads level and flags as bytes, the others as aligned words. */
_Static_assert(sizeof(((ZoTreeNodeInfo *)0)->level) == 1 && sizeof(((ZoTreeNodeInfo *)0)->flags) == 1,
               "level and flags are read as bytes");
_Static_assert(sizeof(((ZoTreeNodeInfo *)0)->childCount) == 4 && sizeof(((ZoTreeNodeInfo *)0)->slot) == 4,
               "childCount and slot are read as 32-bit words");
_Static_assert(offsetof(ZoTreeNodeInfo, childCount) % 4 == 0 && offsetof(ZoTreeNodeInfo, slot) % 4 == 0,
               "childCount and slot are read as aligned words");

void wvWebNodeInfoLayout(uint32_t *out) {
  out[0] = (uint32_t)sizeof(ZoTreeNodeInfo);
  out[1] = (uint32_t)offsetof(ZoTreeNodeInfo, level);
  out[2] = (uint32_t)offsetof(ZoTreeNodeInfo, flags);
  out[3] = (uint32_t)offsetof(ZoTreeNodeInfo, childCount);
  out[4] = (uint32_t)offsetof(ZoTreeNodeInfo, slot);
}

/* ---- Saved streams ---- */

/* Saves node's branch down to depth levels into a buffer the caller owns
 * (zeroed before the first use, released with wvWebBufferFree). */
int32_t wvWebSave(ZoTree *tree, uint32_t node, uint32_t depth, ZoDeepBuffer *buffer) {
  if (!tree || !buffer) return ZOTREE_E_PARAM;
  return ZoTreeSaveBranch(tree, node, depth, buffer, ZoDeepStreamOps());
}

void wvWebBufferFree(ZoDeepBuffer *buffer) { ZoDeepBufferFree(buffer); }

/* ---- Views ---- */

/* Applies a mask of shown levels (bit n: level n, 0..7) and a row width. */
int32_t wvWebViewConfigure(ZoTreeView *view, uint32_t levelMask, uint32_t pagesPerRow) {
  if (!view || levelMask > 0xFF || pagesPerRow == 0 || pagesPerRow > UINT16_MAX) return ZOTREE_E_PARAM;
  for (uint32_t level = 0; level < 8; ++level) view->levelShown[level] = (uint8_t)((levelMask >> level) & 1u);
  view->pagesPerRow = (uint16_t)pagesPerRow;
  return 0;
}

/* A view with no flag bytes yet into *out (null on failure). */
int32_t wvWebViewNew(uint32_t levelMask, uint32_t pagesPerRow, ZoTreeView **out) {
  if (!out) return ZOTREE_E_PARAM;
  *out = 0;
  ZoTreeView *view = (ZoTreeView *)calloc(1, sizeof *view);
  if (!view) return ZOTREE_E_NOMEM;
  int32_t status = wvWebViewConfigure(view, levelMask, pagesPerRow);
  if (status != 0) {
    free(view);
    return status;
  }
  *out = view;
  return 0;
}

void wvWebViewFree(ZoTreeView *view) {
  if (!view) return;
  free(view->nodeFlags);
  free(view);
}

/* Grows the flag bytes to hold node's, new bytes zero (collapsed). The view
 * is unchanged on failure: ZOTREE_E_PARAM for index 0 or one past the
 * limit, ZOTREE_E_NOMEM. */
static int32_t view_cover(ZoTreeView *view, uint32_t node) {
  if (node == 0 || node >= WVWEB_VIEW_MAX_NODES) return ZOTREE_E_PARAM;
  uint32_t count = view->nodeFlagCount;
  if (node < count) return 0;
  uint32_t grown = count < WVWEB_VIEW_MIN_BYTES ? WVWEB_VIEW_MIN_BYTES : count;
  while (grown <= node) grown *= 2; /* stops at the limit, a power of two */
  uint8_t *bytes = (uint8_t *)realloc(view->nodeFlags, grown);
  if (!bytes) return ZOTREE_E_NOMEM;
  memset(bytes + count, 0, grown - count);
  view->nodeFlags = bytes;
  view->nodeFlagCount = grown;
  return 0;
}

/* Sets (on non-zero) or clears node's expanded bit. */
int32_t wvWebViewSetExpanded(ZoTreeView *view, uint32_t node, uint32_t on) {
  if (!view) return ZOTREE_E_PARAM;
  int32_t status = view_cover(view, node);
  if (status != 0) return status;
  if (on) {
    view->nodeFlags[node] |= ZOTREE_VIEW_EXPANDED;
  } else {
    view->nodeFlags[node] &= (uint8_t)~ZOTREE_VIEW_EXPANDED;
  }
  return 0;
}

/* 1 when node's expanded bit is set, 0 when clear or without a byte. */
int32_t wvWebViewIsExpanded(const ZoTreeView *view, uint32_t node) {
  if (!view || node == 0 || node >= WVWEB_VIEW_MAX_NODES) return ZOTREE_E_PARAM;
  if (node >= view->nodeFlagCount) return 0;
  return (view->nodeFlags[node] & ZOTREE_VIEW_EXPANDED) != 0;
}

/* Node indices the view holds bytes for. */
uint32_t wvWebViewCapacity(const ZoTreeView *view) { return view ? view->nodeFlagCount : 0; }

/* The largest node index a view accepts, plus one. */
uint32_t wvWebViewLimit(void) { return WVWEB_VIEW_MAX_NODES; }
