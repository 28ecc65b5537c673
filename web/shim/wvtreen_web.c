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

#include "wvtreen_web.h"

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

/* ---- Views ----
 *
 * A view as the C++ layer's wvtreen::view keeps it, so that every call
 * agrees about what it shows. The C interface reads a node without a flag
 * byte two ways (the row, column and visible-peer steps as expanded, the
 * range mapping as collapsed), so every call below that takes a view first
 * grows its bytes to the tree's high-water mark, new bytes holding the
 * view's default (expanded unless told otherwise). A node without a byte
 * reads as the default too, so growth changes no answer. */

struct WvWebView {
  ZoTreeView c;       /* first: the address is the ZoTreeView's */
  uint32_t allocated; /* bytes at c.nodeFlags; c.nodeFlagCount of them hold flags */
  uint8_t expandedByDefault;
};

/* Applies a mask of shown levels (bit n: level n, 0..7) and a row width. */
int32_t wvWebViewConfigure(WvWebView *view, uint32_t levelMask, uint32_t pagesPerRow) {
  if (!view || levelMask > 0xFF || pagesPerRow == 0 || pagesPerRow > UINT16_MAX) return ZOTREE_E_PARAM;
  for (uint32_t level = 0; level < 8; ++level)
    view->c.levelShown[level] = (uint8_t)((levelMask >> level) & 1u);
  view->c.pagesPerRow = (uint16_t)pagesPerRow;
  return 0;
}

/* A view with no flag bytes yet into *out (null on failure); nodes count as
 * expanded when expandedByDefault is non-zero. */
int32_t wvWebViewNew(uint32_t levelMask, uint32_t pagesPerRow, uint32_t expandedByDefault, WvWebView **out) {
  if (!out) return ZOTREE_E_PARAM;
  *out = 0;
  WvWebView *view = (WvWebView *)calloc(1, sizeof *view);
  if (!view) return ZOTREE_E_NOMEM;
  int32_t status = wvWebViewConfigure(view, levelMask, pagesPerRow);
  if (status != 0) {
    free(view);
    return status;
  }
  view->expandedByDefault = expandedByDefault != 0;
  *out = view;
  return 0;
}

void wvWebViewFree(WvWebView *view) {
  if (!view) return;
  free(view->c.nodeFlags);
  free(view);
}

/* What a node without a byte counts as, and what growth gives new bytes;
 * the bytes held keep their values. */
int32_t wvWebViewSetDefault(WvWebView *view, uint32_t expanded) {
  if (!view) return ZOTREE_E_PARAM;
  view->expandedByDefault = expanded != 0;
  return 0;
}

static uint8_t view_default_byte(const WvWebView *view) {
  return view->expandedByDefault ? ZOTREE_VIEW_EXPANDED : 0;
}

/* Gives nodes 0 .. count - 1 a byte each, new bytes of the default (so a
 * change of the default reaches every node without one). The allocation
 * doubles; the view is unchanged on failure: ZOTREE_E_PARAM past the limit,
 * ZOTREE_E_NOMEM. */
static int32_t view_cover(WvWebView *view, uint32_t count) {
  if (count > WVWEB_VIEW_MAX_NODES) return ZOTREE_E_PARAM;
  uint32_t held = view->c.nodeFlagCount;
  if (count <= held) return 0;
  if (count > view->allocated) {
    uint32_t grown = view->allocated < WVWEB_VIEW_MIN_BYTES ? WVWEB_VIEW_MIN_BYTES : view->allocated;
    while (grown < count) grown *= 2; /* stops at the limit, a power of two */
    uint8_t *bytes = (uint8_t *)realloc(view->c.nodeFlags, grown);
    if (!bytes) return ZOTREE_E_NOMEM;
    view->c.nodeFlags = bytes;
    view->allocated = grown;
  }
  memset(view->c.nodeFlags + held, view_default_byte(view), count - held);
  view->c.nodeFlagCount = count;
  return 0;
}

/* Grows the bytes to cover every node the tree holds. A tree larger than
 * the limit cannot fit the module's memory, so the limit caps the mark. */
int32_t wvWebViewFit(WvWebView *view, ZoTree *tree) {
  if (!view || !tree) return ZOTREE_E_PARAM;
  uintptr_t mark = 0;
  int32_t status = ZoTreeGet(tree, ZOTREE_ATTR_HIGH_WATER, &mark);
  if (status != 0) return status;
  return view_cover(view, mark < WVWEB_VIEW_MAX_NODES ? (uint32_t)mark : WVWEB_VIEW_MAX_NODES);
}

/* Sets (on non-zero) or clears node's expanded bit. A node without a byte
 * gets one unless it is to hold the default. ZOTREE_E_PARAM for node 0 or
 * one at or past the limit. */
int32_t wvWebViewSetExpanded(WvWebView *view, uint32_t node, uint32_t on) {
  if (!view || node == 0 || node >= WVWEB_VIEW_MAX_NODES) return ZOTREE_E_PARAM;
  if (node >= view->c.nodeFlagCount) {
    if ((on != 0) == (view->expandedByDefault != 0)) return 0;
    int32_t status = view_cover(view, node + 1);
    if (status != 0) return status;
  }
  if (on) {
    view->c.nodeFlags[node] |= ZOTREE_VIEW_EXPANDED;
  } else {
    view->c.nodeFlags[node] &= (uint8_t)~ZOTREE_VIEW_EXPANDED;
  }
  return 0;
}

/* 1 when node counts as expanded, else 0. */
int32_t wvWebViewIsExpanded(const WvWebView *view, uint32_t node) {
  if (!view || node == 0 || node >= WVWEB_VIEW_MAX_NODES) return ZOTREE_E_PARAM;
  if (node >= view->c.nodeFlagCount) return view->expandedByDefault != 0;
  return (view->c.nodeFlags[node] & ZOTREE_VIEW_EXPANDED) != 0;
}

/* Node indices the view holds bytes for. */
uint32_t wvWebViewCapacity(const WvWebView *view) { return view ? view->c.nodeFlagCount : 0; }

/* The largest node index a view accepts, plus one. */
uint32_t wvWebViewLimit(void) { return WVWEB_VIEW_MAX_NODES; }

/* ---- Calls that take a view, each fitting it first ---- */

typedef int32_t(ZOTREE_CALL *view_step_fn)(ZoTree *, uint32_t, const ZoTreeView *, uint32_t, uint32_t *);

/* The display steps in the order of their kind numbers. */
static const view_step_fn view_steps[] = {
    ZoTreeNextRowEx, ZoTreePrevRowEx,         ZoTreeNextColEx,
    ZoTreePrevColEx, ZoTreeNextVisiblePeerEx, ZoTreePrevVisiblePeerEx,
};

/* One display step of kind 0..5: next / previous row, column, visible peer. */
int32_t wvWebViewStep(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t kind, uint32_t node,
                      uint32_t *out) {
  if (kind >= sizeof view_steps / sizeof view_steps[0]) return ZOTREE_E_PARAM;
  int32_t status = wvWebViewFit(view, tree);
  if (status != 0) return status;
  return view_steps[kind](tree, top, &view->c, node, out);
}

int32_t wvWebPosFromNode(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t node, uint32_t low,
                         uint32_t high, uint32_t *out) {
  int32_t status = wvWebViewFit(view, tree);
  if (status != 0) return status;
  return ZoTreePosFromNodeEx(tree, top, &view->c, node, low, high, out);
}

int32_t wvWebNodeFromPos(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t low, uint32_t high,
                         uint32_t pos, uint32_t *out) {
  int32_t status = wvWebViewFit(view, tree);
  if (status != 0) return status;
  return ZoTreeNodeFromPosEx(tree, top, &view->c, low, high, pos, out);
}

/* ZoTreeGetInfo, its flags OR the view's byte for the node when given one. */
int32_t wvWebGetInfo(ZoTree *tree, WvWebView *view, uint32_t node, ZoTreeNodeInfo *info, uint32_t size) {
  if (view) {
    int32_t status = wvWebViewFit(view, tree);
    if (status != 0) return status;
  }
  return ZoTreeGetInfo(tree, view ? &view->c : 0, node, info, size);
}

/* ---- A screen of rows in one call ---- */

/* Rows a screen takes from the row walk at a time. */
#define WVWEB_ROW_CHUNK 64u

/* The pages of the row that page row begins, into pages[0 ..] (row first),
 * their number into *count, by one batch walk. While the pages' parent
 * level is shown, a row of pages is pagesPerRow of the parent's children by
 * slot, so the rest of the row is row's next peers up to the row's end,
 * which the walk takes as a run along the parent's list; otherwise (rows
 * then run across parents) the column walk. */
static int32_t row_pages(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t row, uint32_t *pages,
                         uint32_t *count) {
  uint32_t parent = 0;
  uint32_t slot = 0;
  uint32_t width = view->pagesPerRow;
  wvtreenWalkCursor cursor = {WVTREEN_WALK_NEXT_COL, top, row, 0, 0, 0};
  uint32_t room = width - 1u;
  if (view->levelShown[1] && ZoTreeParentEx(tree, top, row, &parent) == 0 &&
      ZoTreeNodeCount(tree, row, -1, &slot) == 0) {
    cursor.walk = WVTREEN_WALK_NEXT_PEER;
    cursor.top = parent;
    room = width - 1u - slot % width;
  }
  uint32_t filled = 0;
  pages[0] = row;
  int32_t status = wvtreenWalk(tree, &cursor, view, pages + 1, room, &filled);
  if (status != 0 && status != ZOTREE_E_PATH) return status;
  *count = 1 + filled;
  return 0;
}

/* Writes row's entry at words[*at]: [row, n, page 1 .. page n], n 0 for a
 * branch. 1 when it does not fit in capacity words (nothing written), else
 * 0 or a failing status. */
static int32_t screen_row(ZoTree *tree, uint32_t top, const ZoTreeView *view, uint32_t row, uint32_t *words,
                          uint32_t capacity, uint32_t *at) {
  uint8_t level = 0;
  int32_t status = ZoTreeGetLevel(tree, row, &level);
  if (status != 0) return status;
  uint32_t need = level ? 2u : 2u + view->pagesPerRow;
  if (capacity - *at < need) return 1;
  uint32_t count = 0;
  if (level == 0 && (status = row_pages(tree, top, view, row, words + *at + 2, &count)) != 0) return status;
  words[*at] = row;
  words[*at + 1] = count;
  *at += 2 + count;
  return 0;
}

/* Writes up to maxRows display rows from first (first included) to words,
 * each as [node, n, page 1 .. page n]: n is 0 for a branch's row. Stops
 * early at the walk's end or when the next row would not fit in capacity
 * words; *used receives the words written. The rows and each row's pages
 * come by batch walks, and the caller crosses into the module once. */
int32_t wvWebScreen(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t first, uint32_t maxRows,
                    uint32_t *words, uint32_t capacity, uint32_t *used) {
  if (!used || (!words && capacity)) return ZOTREE_E_PARAM;
  *used = 0;
  int32_t status = wvWebViewFit(view, tree);
  if (status != 0 || maxRows == 0) return status;
  uint32_t at = 0;
  if ((status = screen_row(tree, top, &view->c, first, words, capacity, &at)) != 0)
    return status > 0 ? 0 : status;
  *used = at;
  wvtreenWalkCursor rows = {WVTREEN_WALK_NEXT_ROW, top, first, 0, 0, 0};
  for (uint32_t left = maxRows - 1; left > 0;) {
    uint32_t chunk[WVWEB_ROW_CHUNK];
    uint32_t room = left < WVWEB_ROW_CHUNK ? left : WVWEB_ROW_CHUNK;
    uint32_t filled = 0;
    int32_t walked = wvtreenWalk(tree, &rows, &view->c, chunk, room, &filled);
    if (walked != 0 && walked != ZOTREE_E_PATH) return walked;
    for (uint32_t i = 0; i < filled; ++i) {
      if ((status = screen_row(tree, top, &view->c, chunk[i], words, capacity, &at)) != 0) {
        return status > 0 ? 0 : status;
      }
      *used = at;
    }
    if (walked != 0 || filled < room) break; /* the walk's end */
    left -= filled;
  }
  return 0;
}

/* ---- Walks in batches ---- */

/* The batch walk of each kind of wvWebWalk. */
static const uint32_t walk_kinds[] = {WVTREEN_WALK_NEXT, WVTREEN_WALK_NEXT_PAGE, WVTREEN_WALK_NEXT_ROW};

/* Up to room steps of one walk from node (kind 0: pre-order, 1: pages,
 * 2: display rows, which needs the view), each step from the node the last
 * one reached, into out; *filled receives the nodes written. 0 when room
 * nodes were written, ZOTREE_E_PATH at the walk's end, else the failing
 * step's status (the nodes before it written). One crossing for many
 * steps, taken by the library's batch walk. */
int32_t wvWebWalk(ZoTree *tree, uint32_t top, WvWebView *view, uint32_t kind, uint32_t node, uint32_t *out,
                  uint32_t room, uint32_t *filled) {
  if (!filled || (!out && room) || kind >= sizeof walk_kinds / sizeof walk_kinds[0]) return ZOTREE_E_PARAM;
  *filled = 0;
  if (kind == 2) {
    int32_t status = wvWebViewFit(view, tree);
    if (status != 0) return status;
  }
  wvtreenWalkCursor cursor = {walk_kinds[kind], top, node, 0, 0, 0};
  int32_t status = wvtreenWalk(tree, &cursor, kind == 2 ? &view->c : 0, out, room, filled);
  /* A row walk that ends without a node stops short with 0: the end too. */
  return status == 0 && *filled < room ? ZOTREE_E_PATH : status;
}
