/*
 * wvtreen: an ordered tree of numbered nodes kept in memory for a client.
 *
 * Pages (level 0) hang under branches; every child stands exactly one level
 * below its parent; the root is node index 1 and 0 means "no node". Every
 * branch keeps per-level counts and cached positions, so the library converts
 * quickly between a node and its position among the nodes of a level, maps
 * nodes onto a scroll range, walks the tree, saves and restores branches as
 * byte streams and renders a node's place as text.
 *
 * Statuses: every function returns a signed 32-bit status, 0 for success and
 * a negative ZOTREE_E_* code for failure. ZoTreeNodeMoveEx and
 * ZoTreeNodeDelete return a count on success and ZoTreeTestFlag returns 1 or
 * 0, so test for a negative value. A client callback's own non-zero result is
 * passed through where a function says so.
 *
 * Out-arguments: the navigation, find and node-from-position functions write
 * 0 to their node result on every failure; the others leave their
 * out-arguments alone on failure unless stated.
 *
 * Threads: a tree handle, with every node in it, must be used by one thread at
 * a time. Different handles share nothing and may be used on different
 * threads. The library takes no locks of its own.
 *
 * Caveats:
 *  - The library never retains a ZoTreeView, ZoTreeStreamOps, buffer or name
 *    beyond the call that was given it; it writes only the view's per-node
 *    flag bytes, and only through the flag functions.
 *  - An index that is neither the root nor held by the tree is refused with
 *    ZOTREE_E_PARAM after the bad-node message (a message box on Windows, one
 *    line on standard error elsewhere, or the tree's handler: see
 *    wvtreenSetMessageHandler).
 *  - Freed nodes keep their records until ZoTreeDone; their indices are never
 *    handed out again.
 */
#ifndef WVTREEN_H
#define WVTREEN_H

#include <stddef.h>
#include <stdint.h>

/* The library's version; the build checks it against its project version. */
#define WVTREEN_VERSION_MAJOR 1
#define WVTREEN_VERSION_MINOR 0
#define WVTREEN_VERSION_PATCH 0
#define WVTREEN_VERSION_STRING "1.0.0"

/* Calling convention of every export and every callback. */
#if defined(_WIN32) && !defined(_WIN64)
#define ZOTREE_CALL __stdcall
#else
#define ZOTREE_CALL
#endif

/* Export decoration. The library is built with WVTREEN_BUILDING; code that
 * links the static library directly defines WVTREEN_STATIC. */
#if defined(_WIN32)
#if defined(WVTREEN_BUILDING) || defined(WVTREEN_STATIC)
#define WVTREEN_API
#else
#define WVTREEN_API __declspec(dllimport)
#endif
#else
#if defined(WVTREEN_BUILDING)
#define WVTREEN_API __attribute__((visibility("default")))
#else
#define WVTREEN_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes (text of each: wvtreenLoadString / string table) ---- */
#define ZOTREE_OK 0
#define ZOTREE_E_EOF (-4458)      /* "Got to end of file before done." */
#define ZOTREE_E_NOMEM (-4500)    /* "Not enough memory." */
#define ZOTREE_E_PARAM (-4501)    /* "Bad parameter." */
#define ZOTREE_E_TAG (-4502)      /* "Tag not found." */
#define ZOTREE_E_PATH (-4506)     /* "Path is bad." (end of every walk) */
#define ZOTREE_E_NOTFOUND (-4514) /* "File not found." */
#define ZOTREE_E_NODELETE (-4524) /* "Can't delete file." */
#define ZOTREE_E_STALE (-6071)    /* node missing from its parent's child list */
#define ZOTREE_E_INTERNAL (-6999) /* "Internal Zorvane Error." */

/* ---- Attribute codes of ZoTreeSet / ZoTreeGet ---- */
#define ZOTREE_ATTR_HIGH_WATER_PROC 256
#define ZOTREE_ATTR_NODE_CREATED_PROC 257
#define ZOTREE_ATTR_TREE_DONE_PROC 258
#define ZOTREE_ATTR_CLIENT_DATA 259
#define ZOTREE_ATTR_HIGH_WATER 260 /* read only */
#define ZOTREE_ATTR_NODE_FREED_PROC 263
#define ZOTREE_ATTR_CLIENT_VALUE1 265
#define ZOTREE_ATTR_CLIENT_VALUE2 266
#define ZOTREE_ATTR_HIGH_WATER_PROC_EX 267
#define ZOTREE_ATTR_NODE_CREATED_PROC_EX 268
#define ZOTREE_ATTR_NODE_FREED_PROC_EX 269
#define ZOTREE_ATTR_TREE_DONE_PROC_EX 270

/* Bit of a record's flag byte set while a node stands in no child list. */
#define ZOTREE_FLAG_DETACHED 0x20
/* Bit of a view's per-node byte that marks a branch expanded. */
#define ZOTREE_VIEW_EXPANDED 0x01

typedef struct ZoTree ZoTree; /* opaque tree handle */

/* The client's description of a display. */
typedef struct ZoTreeView {
  uint8_t *nodeFlags;     /* per-node flag bytes, indexed by node index */
  uint32_t nodeFlagCount; /* bytes in nodeFlags; indices at or above have none */
  uint8_t levelShown[8];  /* non-zero: nodes of level 0..7 are shown */
  uint16_t pagesPerRow;   /* pages side by side in one row, at least 1 */
} ZoTreeView;

/* What ZoTreeGetInfo reports of a node. */
typedef struct ZoTreeNodeInfo {
  uint8_t level;       /* the node's level */
  uint8_t flags;       /* record flags OR the view's byte for the node */
  uint32_t childCount; /* a branch's child count; 0 for a page */
  uint32_t slot;       /* a page's cached slot as stored; 0 for a branch */
} ZoTreeNodeInfo;

/* The client's stream operations for ZoTreeSaveBranch / ZoTreeRestoreBranch.
 * Handles are signed 32-bit values, 0 included; a negative handle is a
 * failure status. write returns 0 when every byte was written; read returns
 * the number of bytes read, fewer than asked only at the end of the stream. */
typedef struct ZoTreeStreamOps {
  uint16_t tag; /* never read; the built-in table holds 3 */
  int32_t(ZOTREE_CALL *create)(const void *name, uint32_t, uint32_t, uint32_t, uint32_t);
  int32_t(ZOTREE_CALL *remove)(const void *name, uint32_t);
  int32_t(ZOTREE_CALL *open)(const void *name, uint32_t, uint32_t, uint32_t, uint32_t);
  int32_t(ZOTREE_CALL *close)(int32_t handle);
  int32_t(ZOTREE_CALL *write)(int32_t handle, const void *bytes, uint32_t length);
  int32_t(ZOTREE_CALL *read)(int32_t handle, void *bytes, uint32_t length);
  void(ZOTREE_CALL *extra)(void); /* never called */
} ZoTreeStreamOps;

/* ---- Client notifications; the Ex form, when set, wins over the plain ---- */
typedef int32_t(ZOTREE_CALL *ZoTreeHighWaterProc)(ZoTree *tree, uint32_t newMark);
typedef int32_t(ZOTREE_CALL *ZoTreeHighWaterProcEx)(ZoTree *tree, uintptr_t clientData, uint32_t newMark);
typedef int32_t(ZOTREE_CALL *ZoTreeNodeCreatedProc)(ZoTree *tree, uint32_t index, uint32_t level);
typedef int32_t(ZOTREE_CALL *ZoTreeNodeCreatedProcEx)(ZoTree *tree, uintptr_t clientData, uint32_t index,
                                                      uint32_t level);
typedef int32_t(ZOTREE_CALL *ZoTreeNodeFreedProc)(ZoTree *tree, uint32_t index);
typedef int32_t(ZOTREE_CALL *ZoTreeNodeFreedProcEx)(ZoTree *tree, uintptr_t clientData, uint32_t index);
typedef int32_t(ZOTREE_CALL *ZoTreeTreeDoneProc)(ZoTree *tree);
typedef int32_t(ZOTREE_CALL *ZoTreeTreeDoneProcEx)(ZoTree *tree, uintptr_t clientData);

/* ==== Tree handle ==== */

/* Makes an empty tree; *out is null on failure. 0, ZOTREE_E_NOMEM,
 * ZOTREE_E_PARAM (null out). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNew(ZoTree **out);
/* Destroys the tree and every record, then sends the tree-done notification.
 * A null handle is accepted. Always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeDone(ZoTree *tree);
/* Stores an attribute (ZOTREE_ATTR_*). 0, ZOTREE_E_TAG for an unknown or
 * read-only code, ZOTREE_E_PARAM for a null tree. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeSet(ZoTree *tree, int32_t code, uintptr_t value);
/* Reads an attribute into *out. 0, ZOTREE_E_TAG (nothing written),
 * ZOTREE_E_PARAM for a null tree or out. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeGet(ZoTree *tree, int32_t code, uintptr_t *out);

/* Kept for callers of an older interface: each accepts its arguments, touches
 * nothing and returns 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeCommitPages(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitAdd(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeUnlockOldParents(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePDCLockParents(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePDCUnlockParents(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeSaveLock(uintptr_t, uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeUnsaveLock(uintptr_t, uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitNew(uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitFree(uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitUnlock(uintptr_t, uintptr_t);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitWait(uintptr_t, uintptr_t);

/* ==== Nodes ==== */

/* Marks node and its sub-tree freed (detached flag), notifying children
 * before parents; records stay. Does not unlink node from its parent. The
 * node-freed notification's result, when set, is the status. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFree(ZoTree *tree, uint32_t node);
/* Draws a never-used index and creates its record of the given level, in no
 * child list; *out (may be null) receives the index. ZOTREE_E_PARAM for
 * level 1 or above 255, ZOTREE_E_NOMEM, or the node-created notification's
 * refusal. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeNew(ZoTree *tree, uint32_t level, uint32_t *out);

/* ==== Flags and node info ==== */
/* A mask within 0x0F works on the view's byte (view may be null: nothing
 * happens); a mask with any bit of 0xF0 works on the record's flag byte. */

/* Fills *info (infoSize is not read). Node access failures. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeGetInfo(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              ZoTreeNodeInfo *info, uint32_t infoSize);
/* Writes the node's level to *level. Node access failures. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeGetLevel(ZoTree *tree, uint32_t node, uint8_t *level);
/* XORs the mask into the node's flags. 0 or a node access failure. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeToggleFlag(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                 uint32_t mask);
/* Sets (on non-zero) or clears the mask. 0 or a node access failure. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeSetFlag(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t mask, uint32_t on);
/* 1 when a bit of the mask is set, 0 when none is, or a negative status. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeTestFlag(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                               uint32_t mask);
/* Sets or clears the mask on every descendant of node down to the nodes of
 * level; node itself is unchanged. Node access failures. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeFlagChildren(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                   uint32_t mask, uint32_t on, uint32_t level);

/* ==== Counts and editing ==== */

/* *count = number of level descendants of node (1 for its own level).
 * ZOTREE_E_PARAM with *count 0 for a level below 0 or above the node's. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeTotalCounts(ZoTree *tree, uint32_t node, int32_t level,
                                                  uint32_t *count);
/* Places node right after reference in pre-order, creating intermediate
 * branches and splitting branches as strict levels need. *result (may be
 * null): in the higher-level case the first intermediate created, else node;
 * 0 on a failure after both nodes were read. ZOTREE_E_PATH above the root's
 * level; ZOTREE_E_PARAM for the root's level, a node already placed, or an
 * add that needs a level-1 intermediate (only the root is made at level 1
 * here; ZoDeepNodeAdd of wvtreen_deep.h makes them); ZOTREE_E_NOMEM. A
 * failure part-way leaves the intermediates already placed; ZoDeepNodeAdd
 * undoes them. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeAdd(ZoTree *tree, uint32_t reference, uint32_t node,
                                              uint32_t *result);
/* ZoTreeNodeAdd(tree, *position, node, position): advances a running
 * position. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeInsert(ZoTree *tree, uint32_t *position, uint32_t node);
/* Moves the run of up to count peers starting at src right after dest (same
 * level) or to the front of the first branch one level above src in dest's
 * sub-tree. Returns the number moved, or ZOTREE_E_PARAM (src = dest),
 * ZOTREE_E_PATH, ZOTREE_E_NOMEM, ZOTREE_E_STALE, ZOTREE_E_INTERNAL; the tree
 * is unchanged on failure. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeMoveEx(ZoTree *tree, uint32_t dest, uint32_t src, uint32_t count);
/* ZoTreeNodeMoveEx with a count of 1; 0 on success. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeMove(ZoTree *tree, uint32_t dest, uint32_t src);
/* Appends node's children to its previous peer's, then removes and frees
 * node. ZOTREE_E_PATH for the root, a first child, or a previous peer
 * without children when node has some. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeExtract(ZoTree *tree, uint32_t node);
/* Removes and frees the run of up to count peers from node. Returns the
 * number deleted, ZOTREE_E_PATH for the root, ZOTREE_E_NOMEM. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeDelete(ZoTree *tree, uint32_t node, uint32_t count);
/* Removes and frees an empty branch, then its parent while that becomes
 * empty. ZOTREE_E_PATH for the root, ZOTREE_E_NODELETE for a page or a
 * branch with children. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeDelIfBarren(ZoTree *tree, uint32_t node);

/* ==== Steps ==== */
/* Each writes a node index to *result, 0 on every failure; ZOTREE_E_PATH
 * marks the end of a walk. The Ex form never climbs above top; the plain
 * form is the Ex form with top 1. Node access failures and ZOTREE_E_STALE
 * pass through. */

WVTREEN_API int32_t ZOTREE_CALL ZoTreeParentEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeParent(ZoTree *tree, uint32_t node, uint32_t *result);
/* Pre-order successor within top. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNext(ZoTree *tree, uint32_t node, uint32_t *result);
/* Pre-order predecessor within top. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrev(ZoTree *tree, uint32_t node, uint32_t *result);
/* Next / previous child of the same parent. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPeerEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPeer(ZoTree *tree, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPeerEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPeer(ZoTree *tree, uint32_t node, uint32_t *result);
/* Next / previous page (level 0) in pre-order. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPageEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPage(ZoTree *tree, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPageEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPage(ZoTree *tree, uint32_t node, uint32_t *result);
/* Next / previous node of a level (low 8 bits) in pre-order; the plain forms
 * use node's own level. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextInLevelEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t level,
                                                    uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevInLevelEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t level,
                                                    uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextInLevel(ZoTree *tree, uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevInLevel(ZoTree *tree, uint32_t node, uint32_t *result);
/* Next / previous peer as a view shows them: the children of parents of
 * hidden levels run together. ZOTREE_E_PARAM for a null view. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextVisiblePeerEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                        uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextVisiblePeer(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                      uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevVisiblePeerEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                        uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevVisiblePeer(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                      uint32_t *result);
/* Next / previous display row: a shown branch, or the first page of a row of
 * pagesPerRow pages. A page that is itself top gives 0 with *result 0.
 * ZOTREE_E_PARAM for a null view or a pagesPerRow of 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextRowEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextRow(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevRowEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevRow(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t *result);
/* Next / previous page in the same row. ZOTREE_E_PATH at a row's end or on a
 * branch; ZOTREE_E_PARAM for a null view or a pagesPerRow of 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextColEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextCol(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevColEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                uint32_t node, uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevCol(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t *result);

/* ==== Positions ==== */

/* *result = the node of level `level` at 0-based `position` among node's
 * level descendants in pre-order (node itself for its own level and 0).
 * ZOTREE_E_PATH when there is none. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeFindNode(ZoTree *tree, uint32_t node, uint32_t position, uint32_t level,
                                               uint32_t *result);
/* *count = number of nodes of node's level before it within its ancestor of
 * level `level` (>= 0) or `-level` levels up (< 0; -1 gives the slot).
 * *count is written only on success. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeCount(ZoTree *tree, uint32_t node, int32_t level, uint32_t *count);
/* Range position of node within [low, high] given to top; *result may be
 * null. The range is shared out by equal division, without counting rows:
 * top takes low for its own row when its level is shown (and starts at low
 * otherwise); the rest, [b, hi], is cut into steps of q = (hi - b) / n for
 * its n children, child k starting at b + k * q and ending at b + (k + 1) * q
 * - 1, the last child ending at hi; each child shares out its part in the
 * same way. The pages of a row take the value of the row's first page. A
 * node of a hidden level gets one below its range's start. All arithmetic
 * is unsigned 32-bit and wraps: a range narrower than the children gives
 * steps of 0, and low 0 with top hidden gives 0xFFFFFFFF.
 * ZOTREE_E_PARAM for a node outside top, a null view or a pagesPerRow of 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePosFromNodeEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                    uint32_t node, uint32_t low, uint32_t high,
                                                    uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreePosFromNode(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                  uint32_t low, uint32_t high, uint32_t *result);
/* The node at a range position, divided as ZoTreePosFromNodeEx divides it,
 * following expanded shown branches only: a shown branch that is collapsed,
 * childless or without a byte in nodeFlags answers for its whole range, and
 * a page gives the first page of its row. A step of 0 is taken as 1; a
 * position past a branch's last child, or below its range (which wraps),
 * goes to the last child. ZOTREE_E_PATH when top is a hidden page or a
 * hidden empty branch. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFromPosEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                    uint32_t low, uint32_t high, uint32_t position,
                                                    uint32_t *result);
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFromPos(ZoTree *tree, const ZoTreeView *view, uint32_t low,
                                                  uint32_t high, uint32_t position, uint32_t *result);

/* ==== Streams ==== */

/* Writes node and its sub-tree down to depth levels (0: all) as records in
 * pre-order and an end mark. ops null: built-in file streams, streamName a
 * NUL-terminated path. Returns close's status, else the first failure (the
 * stream is then removed). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeSaveBranch(ZoTree *tree, uint32_t node, uint32_t depth,
                                                 const void *streamName, const ZoTreeStreamOps *ops);
/* Recreates every record of a saved stream under its saved index. Returns
 * close's status, ZOTREE_E_EOF for a stream that ends early or without its
 * end mark, ZOTREE_E_PARAM for index 0 or an index that would wrap the
 * counters, or the first failure. Records restored before a failure stay. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeRestoreBranch(ZoTree *tree, const void *streamName,
                                                    const ZoTreeStreamOps *ops);

/* ==== Text ==== */

/* ZoTreeStringEx without a size. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeString(ZoTree *tree, uint32_t node, char *output, const char *templ);
/* Expands templ into output (size bytes, 0: unlimited): "TreeVersion", "@n",
 * "@N", "@d", "@de" ("#" for "@"); "COUNTS" dumps the node's counters. The
 * version keyword (any case, or its translation) always expands to "0",
 * whatever the library's version.
 * ZOTREE_E_PARAM for a null output or a negative size; ZOTREE_E_NOMEM. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeStringEx(ZoTree *tree, uint32_t node, char *output, int32_t size,
                                               const char *templ, const void *reserved1,
                                               const void *reserved2);
/* Expands the token at the head of templ into output (room bytes); *consumed
 * receives the characters taken (0: no token), *byteLength 0. A non-zero
 * status: a level token whose node or number was not found. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeStringToken(ZoTree *tree, uint32_t node, char *output, int32_t room,
                                                  const char *templ, const void *reserved1,
                                                  const void *reserved2, int32_t *consumed,
                                                  uint32_t *byteLength);

#if !defined(_WIN32)
/* Native stand-in for the Windows string table: copies the text of status
 * id (the absolute value of a code) into buffer, cut to size - 1 bytes and
 * terminated; returns the bytes copied. Unknown id: empty text, 0. size <= 0
 * or a null buffer: nothing written, 0. */
WVTREEN_API int32_t wvtreenLoadString(uint32_t id, char *buffer, int32_t size);

/* Receives the library's messages for one tree in place of the standard
 * error line: caption ("ZoTreeNodeLock") and text ("Bad node! (index 7).")
 * are never null and last only for the call. It is called from inside the
 * export that found the fault and must not call the library with that tree. */
typedef void(ZOTREE_CALL *wvtreenMessageHandler)(void *context, const char *caption, const char *text);

/* Native stand-in for the Windows message box: installs handler, with the
 * context it is given back, as the receiver of tree's messages. A null
 * handler makes the tree silent. Until the first call, each message is one
 * line "caption: text" on standard error. Nothing is shared between trees.
 * 0, or ZOTREE_E_PARAM for a null tree. */
WVTREEN_API int32_t wvtreenSetMessageHandler(ZoTree *tree, wvtreenMessageHandler handler, void *context);

/**
 * @brief Reports the version of the library loaded at run time.
 *
 * The WVTREEN_VERSION_* macros give the version of the header a program was
 * compiled with; this gives the version of the shared library it runs with,
 * which may be newer (any 1.y.z library serves a program built with 1.x
 * headers, x <= y).
 *
 * @param major Receives the major version; may be null.
 * @param minor Receives the minor version; may be null.
 * @param patch Receives the patch version; may be null.
 * @return The version as text, "MAJOR.MINOR.PATCH", in static storage.
 */
WVTREEN_API const char *wvtreenVersion(int32_t *major, int32_t *minor, int32_t *patch);

/**
 * @brief Gives the address of the tree's change counter, which the library
 *        raises on every change of a child list, every record it makes
 *        (nodes drawn, restores, the root's creation) and every node freed.
 *
 * A reader that keeps nodes of a walk ahead of its caller (the C++ layer's
 * ranges keep a batch) compares the counter with its value when it read
 * them: an edit in between raises it, and the reader walks again from the
 * last node it gave. Only the tree's own thread may read it. Its value
 * means nothing but its changes; it wraps after 2^32 of them.
 *
 * @param tree    the tree handle.
 * @param counter receives the counter's address, valid until ZoTreeDone.
 * @return 0; ZOTREE_E_PARAM for a null tree or counter.
 */
WVTREEN_API int32_t wvtreenChangeCounter(ZoTree *tree, const uint32_t **counter);
#endif

/* ---- Batch walks (the functions native only) ----
 *
 * A batch walk takes the same single step many times in one call and fills
 * the caller's array with the nodes it reaches, as a loop of that step would:
 * the same nodes, in the same order, ending with the same status. The walk
 * is one of the WVTREEN_WALK_* values, each named after its step. */
#define WVTREEN_WALK_NEXT 1               /* ZoTreeNextEx: pre-order */
#define WVTREEN_WALK_PREV 2               /* ZoTreePrevEx */
#define WVTREEN_WALK_NEXT_PEER 3          /* ZoTreeNextPeerEx: with top a parent, its children */
#define WVTREEN_WALK_PREV_PEER 4          /* ZoTreePrevPeerEx */
#define WVTREEN_WALK_NEXT_PAGE 5          /* ZoTreeNextPageEx */
#define WVTREEN_WALK_PREV_PAGE 6          /* ZoTreePrevPageEx */
#define WVTREEN_WALK_NEXT_IN_LEVEL 7      /* ZoTreeNextInLevelEx with the cursor's level */
#define WVTREEN_WALK_PREV_IN_LEVEL 8      /* ZoTreePrevInLevelEx with the cursor's level */
#define WVTREEN_WALK_NEXT_VISIBLE_PEER 9  /* ZoTreeNextVisiblePeerEx; needs a view */
#define WVTREEN_WALK_PREV_VISIBLE_PEER 10 /* ZoTreePrevVisiblePeerEx; needs a view */
#define WVTREEN_WALK_NEXT_ROW 11          /* ZoTreeNextRowEx; needs a view */
#define WVTREEN_WALK_PREV_ROW 12          /* ZoTreePrevRowEx; needs a view */
#define WVTREEN_WALK_NEXT_COL 13          /* ZoTreeNextColEx; needs a view */
#define WVTREEN_WALK_PREV_COL 14          /* ZoTreePrevColEx; needs a view */

/* Where a batch walk stands, owned by the caller and passed back on every
 * call. The caller sets walk, top, node (the node the walk starts after)
 * and, for the in-level walks, level; a cursor filled with zeros and then
 * those fields is ready. The library keeps hints in the last two fields: it
 * checks them against the tree on every call, so they may hold anything
 * (an edit between two calls, or a node set by the caller, only costs one
 * full step). */
typedef struct wvtreenWalkCursor {
  uint32_t walk;       /* WVTREEN_WALK_* */
  uint32_t top;        /* the node that bounds the walk (1: the whole tree) */
  uint32_t node;       /* the start, then the last node given */
  uint32_t level;      /* in-level walks: the level (low 8 bits); else unused */
  uint32_t hintParent; /* the library's: node's parent when last seen */
  uint32_t hintSlot;   /* the library's: node's slot in it */
} wvtreenWalkCursor;

/* ---- Memory streams (the functions native only) ----
 *
 * A branch saved into memory, or restored from it, in exactly the bytes of
 * the stream format (wvtreen_stream.h) that ZoTreeSaveBranch writes and
 * ZoTreeRestoreBranch reads, without a call through ZoTreeStreamOps for
 * every record. */

typedef struct wvtreenMemoryStream wvtreenMemoryStream;

/* Makes stream->capacity at least needed, moving stream->bytes if it must
 * (the first stream->size bytes kept); 0 on success, else a non-zero status
 * that the save returns. It must not call the library with the tree being
 * saved. */
typedef int32_t(ZOTREE_CALL *wvtreenGrowProc)(wvtreenMemoryStream *stream, size_t needed);

/* Memory a save appends to, owned by the caller. */
struct wvtreenMemoryStream {
  uint8_t *bytes;       /* the bytes; may be null while capacity is 0 */
  size_t size;          /* bytes in use: a save appends after them */
  size_t capacity;      /* bytes at bytes */
  wvtreenGrowProc grow; /* asked for more room; null: the room is fixed */
  void *context;        /* the caller's, for grow */
};

#if !defined(_WIN32)
/**
 * @brief Takes up to room steps of the cursor's walk in one call.
 *
 * Step k starts from the node step k - 1 reached (the first from
 * cursor->node) and its node goes to nodes[k]. The call stops at the first
 * step that fails, whose status it returns, or once room nodes are written.
 * cursor->node then holds the last node written (unchanged when none was),
 * so the next call goes on from there; a call after the end takes the
 * failing step again and gives its status again.
 *
 * @param tree   the tree handle.
 * @param cursor the walk, as described at wvtreenWalkCursor; read and
 *               written.
 * @param view   the view for the visible-peer, row and column walks; not
 *               read by the others (may be null for them).
 * @param nodes  room entries for the nodes reached; may be null when room
 *               is 0.
 * @param room   entries at nodes.
 * @param filled receives the number of nodes written, 0 on a failure of the
 *               arguments.
 * @return 0 when room nodes were written (the walk may go on), or when a row
 *         step succeeded without a node (a page that is itself top: *filled
 *         is then below room, and the walk is over);
 *         ZOTREE_E_PATH at the end of the walk, as its step gives it;
 *         ZOTREE_E_PARAM for a null filled or cursor, null nodes with room
 *         above 0, an unknown walk, a null view (or one with pagesPerRow 0,
 *         for rows and columns) for a walk that needs one, and for the
 *         step's own bad parameters (node index 0, an index without a
 *         record, after the bad-node message);
 *         ZOTREE_E_STALE for a damaged tree; ZOTREE_E_NOMEM; the
 *         node-created notification's own result when a step's first
 *         access of index 1 makes the root and the client refuses it; and
 *         every other failure of the step, unchanged.
 */
WVTREEN_API int32_t wvtreenWalk(ZoTree *tree, wvtreenWalkCursor *cursor, const ZoTreeView *view,
                                uint32_t *nodes, uint32_t room, uint32_t *filled);

/**
 * @brief Saves node and the levels below it into memory, as ZoTreeSaveBranch
 *        would through a stream.
 *
 * The bytes are appended to stream after its first stream->size bytes and
 * are the very bytes ZoTreeSaveBranch writes for the same arguments. The
 * library may first ask grow for about the room the branch needs, and then
 * for more as it writes; it asks for no room when the capacity suffices.
 *
 * @param tree   the tree handle.
 * @param node   the start node, any node of the tree.
 * @param depth  levels to save from the start node's own down: 1 the node
 *               alone; 0, or more than its level + 1, everything below it.
 * @param stream the memory to append to.
 * @return 0 with stream->size past the saved bytes; on any failure
 *         stream->size as it was (nothing saved is kept, as a failed save
 *         removes its stream):
 *         ZOTREE_E_PARAM for a null tree or stream, a stream whose size
 *         exceeds its capacity or whose bytes are null with a capacity, and
 *         a start node without a record (after the bad-node message);
 *         ZOTREE_E_NOMEM when the room runs out and there is no grow;
 *         grow's own non-zero status;
 *         ZOTREE_E_STALE and ZOTREE_E_INTERNAL for a damaged tree, and every
 *         other failure of the save's node access and steps, unchanged.
 */
WVTREEN_API int32_t wvtreenSaveBranchToMemory(ZoTree *tree, uint32_t node, uint32_t depth,
                                              wvtreenMemoryStream *stream);

/**
 * @brief Restores a saved branch from size bytes at bytes, as
 *        ZoTreeRestoreBranch would from a stream holding them.
 *
 * Every record up to the end mark is recreated under its saved index; the
 * end mark must be the last 4 bytes. The bytes are only read.
 *
 * @param tree  the tree handle.
 * @param bytes the stream's bytes; may be null when size is 0.
 * @param size  their number.
 * @return 0 after a complete restore;
 *         ZOTREE_E_PARAM for a null tree, null bytes with a size, or a
 *         record of index 0 or one that would wrap the index counters;
 *         ZOTREE_E_EOF for bytes that end early, inside a record or without
 *         the end mark (an empty stream included);
 *         ZOTREE_E_NOMEM, the high-water notification's refusal,
 *         ZOTREE_E_INTERNAL, and every other failure of record
 *         allocation and node access, unchanged. Records restored before a
 *         failure stay, as with ZoTreeRestoreBranch.
 */
WVTREEN_API int32_t wvtreenRestoreBranchFromMemory(ZoTree *tree, const void *bytes, size_t size);
#endif

#ifdef __cplusplus
}
#endif

#endif /* WVTREEN_H */
