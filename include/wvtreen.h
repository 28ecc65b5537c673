/**
 * \file wvtreen.h
 * \brief wvtreen: an ordered tree of numbered nodes kept in memory for a client.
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
 *
 * The terms that many functions share are defined once, in \ref wvtreen_terms.
 */

/**
 * \page wvtreen_terms Terms used throughout the reference
 *
 * \section wvtreen_node_access Node access failures
 * Every function that is given a node reads it, and often its relatives,
 * through node access. Node access fails with:
 *  - ZOTREE_E_PARAM for a null tree, for node index 0, and for an index that
 *    is neither the root nor held by the tree; the last case shows the
 *    \ref wvtreen_bad_node "bad-node message" first;
 *  - ZOTREE_E_NOMEM when the tree's node table, made on the first access,
 *    cannot be allocated;
 *  - on the first access of index 1 in a tree, which creates the root (level
 *    1): ZOTREE_E_NOMEM when its record cannot be allocated, and the
 *    \ref wvtreen_notification_results "notification results" of its
 *    creation.
 *
 * A function that names node access failures gives them for each node it
 * reads, the nodes it was given first.
 *
 * \section wvtreen_notification_results Notification results
 * The client's notifications (ZoTreeSet, ZOTREE_ATTR_*_PROC) may refuse what
 * they are told of, and their result is then the status:
 *  - the high-water notification, sent when a record's index reaches the
 *    tree's high-water mark: a negative result fails the allocation (the
 *    record is taken away again); a positive one is ignored;
 *  - the node-created notification: any non-zero result fails the creation,
 *    and the node is freed again (which sends the node-freed notification);
 *  - the node-freed notification: when one is set, its result is the status
 *    of ZoTreeNodeFree (the deletes free what they take out and do not
 *    use it).
 *
 * These values are the client's own: they need not be ZOTREE_E_* codes and
 * may be positive. A function whose statuses include notification results
 * can therefore return any value its client's notifications return.
 *
 * \section wvtreen_slot_lookup Slot lookup failures
 * A node's slot (its 0-based place in its parent's child list) is looked up
 * through the position index, never by searching the list. The lookup gives
 * the \ref wvtreen_node_access "node access failures" of the node and of its
 * parent, and ZOTREE_E_STALE when the parent does not list the node: a node
 * taken out of its list (freed, extracted, deleted) keeps naming its old
 * parent, and so do the records of a \ref wvtreen_damage "damaged tree".
 *
 * \section wvtreen_damage Damaged trees
 * The records of a tree built through this interface agree with each other.
 * Records restored from a stream need not: a child list may name a node of
 * another parent or level, counts may not hold, a chain of parents may not
 * end. Every walk is bounded by the levels and by the number of records, so
 * such a tree never makes a call crash or run on; the call fails instead,
 * with ZOTREE_E_STALE where records contradict each other, and
 * ZOTREE_E_INTERNAL where a move finds another node than the one it was
 * given, or a record too short for its own child count is saved.
 *
 * \section wvtreen_top_node Top node, Ex and plain forms
 * The navigation and range functions come in two forms. The Ex form takes,
 * right after the tree, a top node that bounds the walk: it never steps
 * above top, and a walk that would leave top's sub-tree ends there. The
 * plain form is the Ex form with top 1, the root.
 *
 * \section wvtreen_step_results Step results
 * Each step writes a node index to *result, and 0 on every failure. A null
 * result is refused with ZOTREE_E_PARAM. ZOTREE_E_PATH marks the end of the
 * walk: no such node within the top node. Its other statuses are
 * \ref wvtreen_node_access "node access failures" and
 * \ref wvtreen_slot_lookup "slot lookup failures" of the nodes it passes.
 *
 * A node never placed (from ZoTreeNodeNew, not yet added) has no parent:
 * the steps end at it with ZOTREE_E_PATH, except where a page's row is
 * looked up in its parent's list, which then reads index 0 and gives
 * ZOTREE_E_PARAM. A node taken out of its list (freed, extracted, deleted)
 * keeps naming its old parent; its slot lookup fails with ZOTREE_E_STALE.
 *
 * \section wvtreen_views Views
 * A ZoTreeView describes the client's display: which levels are shown, which
 * branches are expanded (bit ZOTREE_VIEW_EXPANDED of a node's byte in
 * nodeFlags) and how many pages stand in one row. The visible-peer, row,
 * column and range functions need one and refuse a null view with
 * ZOTREE_E_PARAM; those that cut pages into rows refuse a pagesPerRow of 0
 * with ZOTREE_E_PARAM too. A node whose index is at or above nodeFlagCount
 * has no byte: it counts as expanded, and its flags read as 0. Levels 8 and
 * above have no entry in levelShown and count as hidden.
 *
 * \section wvtreen_stream_results Stream results
 * ZoTreeSaveBranch and ZoTreeRestoreBranch reach a stream only through the
 * operations they are given. A negative handle from create or open, a
 * non-zero result of write, and close's result are passed through as they
 * are. The built-in file streams (a null ZoTreeStreamOps) give:
 *  - ZOTREE_E_PARAM for a null name;
 *  - ZOTREE_E_NOMEM when every slot of their table of open files is taken;
 *  - ZOTREE_E_NOTFOUND when a file cannot be opened or created, when a
 *    write stores fewer bytes than it was given, or when the flush at close
 *    fails;
 *  - ZOTREE_E_NODELETE when a file cannot be removed.
 *
 * \section wvtreen_bad_node The bad-node message
 * An index that is neither the root nor held by the tree is reported before
 * it is refused: on Windows with a task-modal message box, elsewhere with
 * one line "caption: text" on standard error or through the tree's message
 * handler (wvtreenSetMessageHandler). The caption is "ZoTreeNodeLock", the
 * text "Bad node! (index N)." or its translation.
 */
#ifndef WVTREEN_H
#define WVTREEN_H

#include <stddef.h>
#include <stdint.h>

/**
 * \defgroup wvtreen_basics Versions, statuses, attributes and types
 * \brief The library's version, its status codes, the attribute codes of
 * ZoTreeSet and ZoTreeGet, the flag bits, and the types of the interface.
 * \{
 */

/** \name Version
 * The library's version; the build checks it against its project version.
 * \{ */
#define WVTREEN_VERSION_MAJOR 1        /**< Major version: changes break callers. */
#define WVTREEN_VERSION_MINOR 0        /**< Minor version: additions. */
#define WVTREEN_VERSION_PATCH 0        /**< Patch version: fixes. */
#define WVTREEN_VERSION_STRING "1.0.0" /**< The three numbers as text. */
/** \} */

/** Calling convention of every export and every callback: __stdcall in the
 * 32-bit Windows build, the platform's default elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define ZOTREE_CALL __stdcall
#else
#define ZOTREE_CALL
#endif

/** Export decoration. The library is built with WVTREEN_BUILDING; code that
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

/** \name Status codes
 * The text of each: wvtreenLoadString natively, the DLL's string table on
 * Windows, wvtreen_status_text in both.
 * \{ */
#define ZOTREE_OK 0               /**< Success. */
#define ZOTREE_E_EOF (-4458)      /**< "Got to end of file before done." */
#define ZOTREE_E_NOMEM (-4500)    /**< "Not enough memory." */
#define ZOTREE_E_PARAM (-4501)    /**< "Bad parameter." */
#define ZOTREE_E_TAG (-4502)      /**< "Tag not found." */
#define ZOTREE_E_PATH (-4506)     /**< "Path is bad." (end of every walk) */
#define ZOTREE_E_NOTFOUND (-4514) /**< "File not found." */
#define ZOTREE_E_NODELETE (-4524) /**< "Can't delete file." */
#define ZOTREE_E_STALE (-6071)    /**< A node missing from its parent's child list. */
#define ZOTREE_E_INTERNAL (-6999) /**< "Internal Zorvane Error." */
/** \} */

/** \name Attribute codes of ZoTreeSet and ZoTreeGet
 * \{ */
#define ZOTREE_ATTR_HIGH_WATER_PROC 256      /**< A ZoTreeHighWaterProc. */
#define ZOTREE_ATTR_NODE_CREATED_PROC 257    /**< A ZoTreeNodeCreatedProc. */
#define ZOTREE_ATTR_TREE_DONE_PROC 258       /**< A ZoTreeTreeDoneProc. */
#define ZOTREE_ATTR_CLIENT_DATA 259          /**< The value the Ex notifications are given. */
#define ZOTREE_ATTR_HIGH_WATER 260           /**< The high-water mark; read only. */
#define ZOTREE_ATTR_NODE_FREED_PROC 263      /**< A ZoTreeNodeFreedProc. */
#define ZOTREE_ATTR_CLIENT_VALUE1 265        /**< A 32-bit value kept for the client. */
#define ZOTREE_ATTR_CLIENT_VALUE2 266        /**< A second one. */
#define ZOTREE_ATTR_HIGH_WATER_PROC_EX 267   /**< A ZoTreeHighWaterProcEx. */
#define ZOTREE_ATTR_NODE_CREATED_PROC_EX 268 /**< A ZoTreeNodeCreatedProcEx. */
#define ZOTREE_ATTR_NODE_FREED_PROC_EX 269   /**< A ZoTreeNodeFreedProcEx. */
#define ZOTREE_ATTR_TREE_DONE_PROC_EX 270    /**< A ZoTreeTreeDoneProcEx. */
/** \} */

/** Bit of a record's flag byte set while a node stands in no child list. */
#define ZOTREE_FLAG_DETACHED 0x20
/** Bit of a view's per-node byte that marks a branch expanded. */
#define ZOTREE_VIEW_EXPANDED 0x01

/** Opaque tree handle, from ZoTreeNew to ZoTreeDone. */
typedef struct ZoTree ZoTree;

/** The client's description of a display (see \ref wvtreen_views). */
typedef struct ZoTreeView {
  uint8_t *nodeFlags;     /**< Per-node flag bytes, indexed by node index. */
  uint32_t nodeFlagCount; /**< Bytes in nodeFlags; indices at or above have none. */
  uint8_t levelShown[8];  /**< Non-zero: nodes of level 0..7 are shown. */
  uint16_t pagesPerRow;   /**< Pages side by side in one row, at least 1. */
} ZoTreeView;

/** What ZoTreeGetInfo reports of a node. */
typedef struct ZoTreeNodeInfo {
  uint8_t level;       /**< The node's level. */
  uint8_t flags;       /**< Record flags OR the view's byte for the node. */
  uint32_t childCount; /**< A branch's child count; 0 for a page. */
  uint32_t slot;       /**< A page's cached slot as stored; 0 for a branch. */
} ZoTreeNodeInfo;

/** The client's stream operations for ZoTreeSaveBranch / ZoTreeRestoreBranch.
 * Handles are signed 32-bit values, 0 included; a negative handle is a
 * failure status. write returns 0 when every byte was written; read returns
 * the number of bytes read, fewer than asked only at the end of the stream. */
typedef struct ZoTreeStreamOps {
  uint16_t tag; /**< Never read; the built-in table holds 3. */
  /** Makes the stream name, empty, for writing: a handle or a failure. */
  int32_t(ZOTREE_CALL *create)(const void *name, uint32_t, uint32_t, uint32_t, uint32_t);
  /** Deletes the stream name: 0 or a failure. */
  int32_t(ZOTREE_CALL *remove)(const void *name, uint32_t);
  /** Opens the stream name for reading from its start: a handle or a failure. */
  int32_t(ZOTREE_CALL *open)(const void *name, uint32_t, uint32_t, uint32_t, uint32_t);
  /** Closes handle: 0 or a failure. */
  int32_t(ZOTREE_CALL *close)(int32_t handle);
  /** Writes length bytes: 0 when every byte was written, else a failure. */
  int32_t(ZOTREE_CALL *write)(int32_t handle, const void *bytes, uint32_t length);
  /** Reads up to length bytes: the count read, fewer only at the end. */
  int32_t(ZOTREE_CALL *read)(int32_t handle, void *bytes, uint32_t length);
  void(ZOTREE_CALL *extra)(void); /**< Never called. */
} ZoTreeStreamOps;

/** \name Client notifications
 * Set with ZoTreeSet; the Ex form, when set, wins over the plain one, and
 * is given the tree's ZOTREE_ATTR_CLIENT_DATA. What their results do:
 * \ref wvtreen_notification_results.
 * \{ */
/** Told the new high-water mark when a record's index reaches the old one. */
typedef int32_t(ZOTREE_CALL *ZoTreeHighWaterProc)(ZoTree *tree, uint32_t newMark);
/** ZoTreeHighWaterProc with the client data. */
typedef int32_t(ZOTREE_CALL *ZoTreeHighWaterProcEx)(ZoTree *tree, uintptr_t clientData, uint32_t newMark);
/** Told of every node made, the root included. */
typedef int32_t(ZOTREE_CALL *ZoTreeNodeCreatedProc)(ZoTree *tree, uint32_t index, uint32_t level);
/** ZoTreeNodeCreatedProc with the client data. */
typedef int32_t(ZOTREE_CALL *ZoTreeNodeCreatedProcEx)(ZoTree *tree, uintptr_t clientData, uint32_t index,
                                                      uint32_t level);
/** Told of every node freed, children before their parent. */
typedef int32_t(ZOTREE_CALL *ZoTreeNodeFreedProc)(ZoTree *tree, uint32_t index);
/** ZoTreeNodeFreedProc with the client data. */
typedef int32_t(ZOTREE_CALL *ZoTreeNodeFreedProcEx)(ZoTree *tree, uintptr_t clientData, uint32_t index);
/** Told by ZoTreeDone once the records are gone; its result is not used. */
typedef int32_t(ZOTREE_CALL *ZoTreeTreeDoneProc)(ZoTree *tree);
/** ZoTreeTreeDoneProc with the client data. */
typedef int32_t(ZOTREE_CALL *ZoTreeTreeDoneProcEx)(ZoTree *tree, uintptr_t clientData);
/** \} */

/** \} */

/**
 * \defgroup wvtreen_handle Tree handle
 * \brief Making and destroying a tree, its attributes, and the exports kept
 * for callers of an older interface.
 * \{
 */

/** Makes an empty tree.
 * \param[out] out receives the new tree; null on failure.
 * \retval 0 success.
 * \retval ZOTREE_E_NOMEM the handle cannot be allocated.
 * \retval ZOTREE_E_PARAM out is null. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNew(ZoTree **out);
/** Destroys the tree and every record, then sends the tree-done notification.
 * \param tree the tree; null is accepted and does nothing.
 * \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeDone(ZoTree *tree);
/** Stores an attribute.
 * \param tree the tree.
 * \param code a ZOTREE_ATTR_* code other than ZOTREE_ATTR_HIGH_WATER.
 * \param value the value: a callback as a pointer-sized value, the client
 *   data, or a 32-bit value (the client values, cut to 32 bits).
 * \retval 0 success.
 * \retval ZOTREE_E_TAG an unknown or read-only code; nothing changes.
 * \retval ZOTREE_E_PARAM tree is null. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeSet(ZoTree *tree, int32_t code, uintptr_t value);
/** Reads an attribute.
 * \param tree the tree.
 * \param code a ZOTREE_ATTR_* code.
 * \param[out] out receives the value (a 32-bit one zero-extended).
 * \retval 0 success.
 * \retval ZOTREE_E_TAG an unknown code; nothing is written.
 * \retval ZOTREE_E_PARAM tree or out is null. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeGet(ZoTree *tree, int32_t code, uintptr_t *out);

/** \name Kept for callers of an older interface
 * Each accepts its arguments, touches nothing and returns 0.
 * \{ */
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeCommitPages(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitAdd(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeUnlockOldParents(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePDCLockParents(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePDCUnlockParents(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeSaveLock(uintptr_t, uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeUnsaveLock(uintptr_t, uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitNew(uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitFree(uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitUnlock(uintptr_t, uintptr_t);
/** Does nothing. \return always 0. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitWait(uintptr_t, uintptr_t);
/** \} */

/** \} */

/**
 * \defgroup wvtreen_nodes Nodes and flags
 * \brief Drawing new nodes, freeing them, their flags and what they hold.
 *
 * A mask within 0x0F works on the view's byte for the node (view may be
 * null, or have no byte for the node: nothing happens, and neither the
 * tree nor the node is read); a mask with any bit of 0xF0 works on the
 * record's flag byte, with the whole low 8 bits of the mask.
 * \{
 */

/** Marks node and its sub-tree freed (the detached flag), notifying children
 * before parents; the records stay. Does not take node out of its parent's
 * child list: ZoTreeNodeDelete does.
 * \param tree the tree.
 * \param node the node.
 * \return when a node-freed notification is set, its result for node (the
 *   children's failures are then dropped); otherwise 0, or the status of the
 *   last child that failed.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM and the other \ref wvtreen_node_access "node access
 *   failures" of node and of its descendants.
 * \return Also \ref wvtreen_notification_results "notification results". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFree(ZoTree *tree, uint32_t node);
/** Draws a never-used index and creates its record of the given level, in no
 * child list. The node is placed with ZoTreeNodeAdd or ZoTreeInsert.
 * \param tree the tree.
 * \param level 0 for a page, 2 to 255 for a branch (level-1 branches come
 *   from ZoDeepNodeNew of wvtreen_deep.h).
 * \param[out] out receives the index on success; may be null.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM tree is null, or level is 1 or above 255.
 * \retval ZOTREE_E_NOMEM no index or record can be had.
 * \return Also \ref wvtreen_notification_results "notification results"
 *   (high water, node created); a refused node is freed and its index
 *   spent. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeNew(ZoTree *tree, uint32_t level, uint32_t *out);

/** Describes a node.
 * \param tree the tree.
 * \param view the view whose byte for node is ORed into the flags; may be null.
 * \param node the node.
 * \param[out] info receives the node's level, flags, child count and stored
 *   slot; untouched on failure.
 * \param infoSize not read.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM info is null, and the other
 *   \ref wvtreen_node_access "node access failures". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeGetInfo(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              ZoTreeNodeInfo *info, uint32_t infoSize);
/** Reads a node's level.
 * \param tree the tree.
 * \param node the node.
 * \param[out] level receives the level; untouched on failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM level is null, and the other
 *   \ref wvtreen_node_access "node access failures". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeGetLevel(ZoTree *tree, uint32_t node, uint8_t *level);
/** XORs the mask into the node's flags.
 * \param tree the tree.
 * \param view the view, for a mask within 0x0F; may be null.
 * \param node the node.
 * \param mask the bits; the byte they select: see \ref wvtreen_nodes.
 * \retval 0 success, and always for a view mask.
 * \retval ZOTREE_E_PARAM and the other \ref wvtreen_node_access "node access
 *   failures", for a record mask. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeToggleFlag(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                 uint32_t mask);
/** Sets or clears the mask in the node's flags.
 * \param tree the tree.
 * \param view the view, for a mask within 0x0F; may be null.
 * \param node the node.
 * \param mask the bits; the byte they select: see \ref wvtreen_nodes.
 * \param on non-zero to set the bits, 0 to clear them.
 * \retval 0 success, and always for a view mask.
 * \retval ZOTREE_E_PARAM and the other \ref wvtreen_node_access "node access
 *   failures", for a record mask. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeSetFlag(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t mask, uint32_t on);
/** Tests the mask in the node's flags.
 * \param tree the tree.
 * \param view the view, for a mask within 0x0F; may be null.
 * \param node the node.
 * \param mask the bits; the byte they select: see \ref wvtreen_nodes.
 * \retval 1 a bit of the mask is set.
 * \retval 0 none is, or the view has no byte for node.
 * \retval ZOTREE_E_PARAM and the other \ref wvtreen_node_access "node access
 *   failures", for a record mask. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeTestFlag(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                               uint32_t mask);
/** Sets or clears the mask on every descendant of node down to the nodes of
 * level, those included; node itself is unchanged.
 * \param tree the tree.
 * \param view the view, for a mask within 0x0F; may be null.
 * \param node the node whose descendants change.
 * \param mask the bits; the byte they select: see \ref wvtreen_nodes.
 * \param on non-zero to set the bits, 0 to clear them.
 * \param level the lowest level changed.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM and the other \ref wvtreen_node_access "node access
 *   failures" of the nodes walked.
 * \retval ZOTREE_E_STALE a \ref wvtreen_damage "damaged tree": a child that
 *   does not name its parent or is not one level below it, a list that
 *   names a child twice. The nodes flagged before stay flagged. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeFlagChildren(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                   uint32_t mask, uint32_t on, uint32_t level);

/** \} */

/**
 * \defgroup wvtreen_edit Counts and editing
 * \brief Level counts, and placing, moving, extracting and deleting nodes.
 *
 * Every edit keeps each ancestor's level counts exact; cached positions are
 * recomputed on their next use. The nodes an edit reads give their
 * \ref wvtreen_node_access "node access failures" and
 * \ref wvtreen_slot_lookup "slot lookup failures"; a
 * \ref wvtreen_damage "damaged tree" may give ZOTREE_E_STALE.
 * \{
 */

/** Counts a node's descendants of one level.
 * \param tree the tree.
 * \param node the node.
 * \param level the level counted: node's own (the count is then 1) or any
 *   level below it.
 * \param[out] count receives the count; 0 for a level out of range.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM count is null, level is below 0 or above node's,
 *   and the other \ref wvtreen_node_access "node access failures". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeTotalCounts(ZoTree *tree, uint32_t node, int32_t level,
                                                  uint32_t *count);
/** Places node right after reference in pre-order, creating intermediate
 * branches and splitting branches as strict levels need:
 *  - node below reference's level: node becomes reference's first
 *    descendant, under new first-child branches of the levels between;
 *  - the same level: node becomes reference's next peer;
 *  - above it: node becomes the next peer of reference's ancestor one level
 *    below node and takes that ancestor's later peers as its children, an
 *    intermediate of each level between taking the later peers on its way.
 *
 * A failure part-way leaves the intermediates already placed; ZoDeepNodeAdd
 * of wvtreen_deep.h undoes them, and makes level-1 intermediates too.
 * \param tree the tree.
 * \param reference the node that node is to follow.
 * \param node the node to place, in no child list (from ZoTreeNodeNew, or
 *   taken out by an edit).
 * \param[out] result may be null; receives, in the higher case, the first
 *   intermediate created, else node; 0 on a failure after both nodes were
 *   read.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM node already stands in a child list (nothing
 *   changes) or is the root; node has the root's level; reference is the
 *   root in the same-level case; the add needs a level-1 intermediate (only
 *   the root is made at level 1 here); and the other
 *   \ref wvtreen_node_access "node access failures".
 * \retval ZOTREE_E_PATH node's level is above the root's.
 * \retval ZOTREE_E_NOMEM a child list cannot grow, or an intermediate
 *   cannot be made.
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree".
 * \return Also the \ref wvtreen_notification_results "notification results"
 *   of the intermediates' creation. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeAdd(ZoTree *tree, uint32_t reference, uint32_t node,
                                              uint32_t *result);
/** ZoTreeNodeAdd(tree, *position, node, position): places node after the
 * node in *position, which then holds ZoTreeNodeAdd's result; so a run of
 * inserts appends in order.
 * \param tree the tree.
 * \param[in,out] position the node to follow; receives the result.
 * \param node the node to place.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM position is null.
 * \return Otherwise ZoTreeNodeAdd's statuses (ZOTREE_E_PARAM,
 *   ZOTREE_E_PATH, ZOTREE_E_NOMEM, ZOTREE_E_STALE, notification results). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeInsert(ZoTree *tree, uint32_t *position, uint32_t node);
/** Moves the run of up to count peers starting at src: right after dest when
 * dest has src's level, else to the front of the first branch one level
 * above src in dest's sub-tree. The tree is unchanged on failure.
 * \param tree the tree.
 * \param dest the node the run follows, or the node below which it goes.
 * \param src the first node of the run; it must stand in a child list.
 * \param count the most nodes moved; the run stops at its parent's last
 *   child. 0 moves nothing.
 * \return the number of nodes moved (0 for a count of 0), or a negative
 *   status.
 * \retval ZOTREE_E_PARAM src is dest; src is the root or was never placed;
 *   dest, of src's level, has no parent; and the other
 *   \ref wvtreen_node_access "node access failures".
 * \retval ZOTREE_E_PATH dest is below src's level or has no descendant one
 *   level above src, or the run cannot go where dest says.
 * \retval ZOTREE_E_NOMEM the run's list or the new child list cannot be had.
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree".
 * \retval ZOTREE_E_INTERNAL another node than src stands at src's slot
 *   (a damaged tree). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeMoveEx(ZoTree *tree, uint32_t dest, uint32_t src, uint32_t count);
/** ZoTreeNodeMoveEx with a count of 1.
 * \param tree the tree.
 * \param dest the node src follows, or the node below which it goes.
 * \param src the node moved.
 * \retval 0 success.
 * \return Otherwise ZoTreeNodeMoveEx's statuses (ZOTREE_E_PARAM,
 *   ZOTREE_E_PATH, ZOTREE_E_NOMEM, ZOTREE_E_STALE, ZOTREE_E_INTERNAL). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeMove(ZoTree *tree, uint32_t dest, uint32_t src);
/** Appends node's children to its previous peer's, then takes node out of
 * its parent's list and frees it.
 * \param tree the tree.
 * \param node the node.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH node is the root, a first child or never placed;
 *   or node has children and its previous peer has none.
 * \retval ZOTREE_E_PARAM and the other \ref wvtreen_node_access "node
 *   access failures".
 * \retval ZOTREE_E_NOMEM the children cannot be moved (nothing changes).
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree".
 * \retval ZOTREE_E_INTERNAL a damaged tree, as for ZoTreeNodeMoveEx. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeExtract(ZoTree *tree, uint32_t node);
/** Takes the run of up to count peers from node out of their parent's list
 * and frees them with their sub-trees (ZoTreeNodeFree; its notifications'
 * results are not used).
 * \param tree the tree.
 * \param node the first node of the run.
 * \param count the most nodes deleted; the run stops at the parent's last
 *   child. 0 deletes nothing.
 * \return the number of nodes deleted, or a negative status; nothing
 *   changes on failure.
 * \retval ZOTREE_E_PATH node is the root or was never placed.
 * \retval ZOTREE_E_NOMEM the run's list cannot be had.
 * \retval ZOTREE_E_PARAM and the other \ref wvtreen_node_access "node
 *   access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeDelete(ZoTree *tree, uint32_t node, uint32_t count);
/** Takes an empty branch out of its parent's list and frees it, then its
 * parent while that becomes empty (the root stays).
 * \param tree the tree.
 * \param node the branch.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH node is the root or was never placed.
 * \retval ZOTREE_E_NODELETE node is a page or a branch with children.
 * \retval ZOTREE_E_PARAM and the other \ref wvtreen_node_access "node
 *   access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeDelIfBarren(ZoTree *tree, uint32_t node);

/** \} */

/**
 * \defgroup wvtreen_steps Tree steps
 * \brief Walks from a node to its parent, its pre-order neighbours and its peers.
 *
 * Every step gives the \ref wvtreen_step_results "step results"; the Ex forms are bounded by a
 * \ref wvtreen_top_node "top node", the plain forms by the root.
 * \{
 */

/** The parent of node: the branch whose child list holds it; for a node taken out of its list, the
 * branch that held it.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH node is top or has no parent (the root, or a node never placed).
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeParentEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
/** ZoTreeParentEx with top 1.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreeParentEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeParent(ZoTree *tree, uint32_t node, uint32_t *result);

/** The node after node in pre-order: its first child, else the next peer of node or of its nearest
 * ancestor below top that has one.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH no node follows within top.
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
/** ZoTreeNextEx with top 1.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreeNextEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNext(ZoTree *tree, uint32_t node, uint32_t *result);

/** The node before node in pre-order: the last node of its previous peer's sub-tree, else its
 * parent.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH node is top, or no node comes before it within top.
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
/** ZoTreePrevEx with top 1.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreePrevEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrev(ZoTree *tree, uint32_t node, uint32_t *result);

/** The next child of node's parent.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH node is top, the last child, or never placed.
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPeerEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
/** ZoTreeNextPeerEx with top 1.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreeNextPeerEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPeer(ZoTree *tree, uint32_t node, uint32_t *result);

/** The previous child of node's parent.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH node is top, the first child, or never placed.
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPeerEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
/** ZoTreePrevPeerEx with top 1.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreePrevPeerEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPeer(ZoTree *tree, uint32_t node, uint32_t *result);

/** \} */

/**
 * \defgroup wvtreen_page_steps Page and level steps
 * \brief Walks over the pages, or the nodes of one level, in pre-order.
 *
 * Every step gives the \ref wvtreen_step_results "step results"; the Ex forms are bounded by a
 * \ref wvtreen_top_node "top node", the plain forms by the root.
 * \{
 */

/** The first page (level 0) after node in pre-order.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH no page follows within top.
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPageEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
/** ZoTreeNextPageEx with top 1.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreeNextPageEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextPage(ZoTree *tree, uint32_t node, uint32_t *result);

/** The last page (level 0) before node in pre-order.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH no page comes before node within top.
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPageEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t *result);
/** ZoTreePrevPageEx with top 1.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreePrevPageEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevPage(ZoTree *tree, uint32_t node, uint32_t *result);

/** The first node of a level after node in pre-order.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param level the level walked (its low 8 bits).
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH no node of the level follows within top.
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextInLevelEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t level,
                                                    uint32_t *result);

/** The last node of a level before node in pre-order.
 * \param tree the tree.
 * \param top the top node.
 * \param node the node to step from.
 * \param level the level walked (its low 8 bits).
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH no node of the level comes before node within top.
 * \retval ZOTREE_E_PARAM result is null; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevInLevelEx(ZoTree *tree, uint32_t top, uint32_t node, uint32_t level,
                                                    uint32_t *result);

/** ZoTreeNextInLevelEx with top 1 and node's own level.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreeNextInLevelEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextInLevel(ZoTree *tree, uint32_t node, uint32_t *result);

/** ZoTreePrevInLevelEx with top 1 and node's own level.
 * \param tree the tree.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreePrevInLevelEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevInLevel(ZoTree *tree, uint32_t node, uint32_t *result);

/** \} */

/**
 * \defgroup wvtreen_view_steps View steps
 * \brief Walks over the tree as a view shows it: visible peers, display rows, and the pages of a
 * row (see \ref wvtreen_views).
 *
 * Every step gives the \ref wvtreen_step_results "step results"; the Ex forms are bounded by a
 * \ref wvtreen_top_node "top node", the plain forms by the root.
 * \{
 */

/** The next peer of node as the view shows the tree: the children of parents of hidden levels run
 * together, across as many hidden levels as there are.
 * \param tree the tree.
 * \param top the top node.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH the list ends: at the edge of a shown parent, at top, or at a hidden parent
 *   without children.
 * \retval ZOTREE_E_PARAM result or view is null; and the other \ref wvtreen_node_access "node
 *   access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextVisiblePeerEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                        uint32_t node, uint32_t *result);
/** ZoTreeNextVisiblePeerEx with top 1.
 * \param tree the tree.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreeNextVisiblePeerEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextVisiblePeer(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                      uint32_t *result);

/** The previous peer of node as the view shows the tree (see ZoTreeNextVisiblePeerEx).
 * \param tree the tree.
 * \param top the top node.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH the list ends, as for ZoTreeNextVisiblePeerEx.
 * \retval ZOTREE_E_PARAM result or view is null; and the other \ref wvtreen_node_access "node
 *   access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevVisiblePeerEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                        uint32_t node, uint32_t *result);
/** ZoTreePrevVisiblePeerEx with top 1.
 * \param tree the tree.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreePrevVisiblePeerEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevVisiblePeer(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                      uint32_t *result);

/** The first node of the next display row: a shown branch, or the first page of a row of
 * pagesPerRow pages. A collapsed shown branch is passed over with its sub-tree; a page that is
 * itself top gives 0 with *result 0.
 * \param tree the tree.
 * \param top the top node.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH no row follows within top.
 * \retval ZOTREE_E_PARAM result or view is null, or its pagesPerRow is 0; node is a page never
 *   placed; and the other \ref wvtreen_node_access "node access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextRowEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                uint32_t node, uint32_t *result);
/** ZoTreeNextRowEx with top 1.
 * \param tree the tree.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreeNextRowEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextRow(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t *result);

/** The first node of the previous display row (see ZoTreeNextRowEx). A page that is itself top
 * gives 0 with *result 0.
 * \param tree the tree.
 * \param top the top node.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH no row comes before node's within top.
 * \retval ZOTREE_E_PARAM result or view is null, or its pagesPerRow is 0; node is a page never
 *   placed; and the other \ref wvtreen_node_access "node access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevRowEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                uint32_t node, uint32_t *result);
/** ZoTreePrevRowEx with top 1.
 * \param tree the tree.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreePrevRowEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevRow(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t *result);

/** The next page in node's row.
 * \param tree the tree.
 * \param top the top node.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH node is a branch or top, or ends its row.
 * \retval ZOTREE_E_PARAM result or view is null, or its pagesPerRow is 0; node is a page never
 *   placed; and the other \ref wvtreen_node_access "node access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextColEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                uint32_t node, uint32_t *result);
/** ZoTreeNextColEx with top 1.
 * \param tree the tree.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreeNextColEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNextCol(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t *result);

/** The previous page in node's row.
 * \param tree the tree.
 * \param top the top node.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH node is a branch or top, or begins its row (a page never placed begins
 *   it).
 * \retval ZOTREE_E_PARAM result or view is null, or its pagesPerRow is 0; and the other
 *   \ref wvtreen_node_access "node access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure" or a \ref wvtreen_damage
 *   "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevColEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                uint32_t node, uint32_t *result);
/** ZoTreePrevColEx with top 1.
 * \param tree the tree.
 * \param view the view.
 * \param node the node to step from.
 * \param[out] result receives the node reached; 0 on every failure.
 * \return As ZoTreePrevColEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePrevCol(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                              uint32_t *result);

/** \} */

/**
 * \defgroup wvtreen_positions Positions and ranges
 * \brief Between a node and its position among the nodes of a level, and
 * between a node and a value of a scroll range.
 * \{
 */

/** Finds the node of a level at a position among a node's descendants of
 * that level, in pre-order.
 * \param tree the tree.
 * \param node the node searched: its own level with position 0 gives node.
 * \param position the 0-based position.
 * \param level the level of the node sought.
 * \param[out] result receives the node found; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH there is no such node: the position is past the
 *   last one, or level is above node's.
 * \retval ZOTREE_E_PARAM result is null, and the other
 *   \ref wvtreen_node_access "node access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_damage "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeFindNode(ZoTree *tree, uint32_t node, uint32_t position, uint32_t level,
                                               uint32_t *result);
/** Counts the nodes of node's level that stand before it within one of its
 * ancestors.
 * \param tree the tree.
 * \param node the node.
 * \param level the ancestor: the one of that level (0 or more; node's own
 *   level gives 0, a level above the root's counts within the whole tree),
 *   or -level levels up (below 0; -1 gives node's slot).
 * \param[out] count receives the count; written only on success. A node
 *   with no parent (the root, or a node never placed) gives its stored
 *   slot.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM count is null, and the other
 *   \ref wvtreen_node_access "node access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   (node's parent does not list it) or a \ref wvtreen_damage "damaged
 *   tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeCount(ZoTree *tree, uint32_t node, int32_t level, uint32_t *count);
/** The value of node's row in a range [low, high] given to top.
 *
 * The range is shared out by equal division, without counting rows: top
 * takes low for its own row when its level is shown (and starts at low
 * otherwise); the rest, [b, hi], is cut into steps of q = (hi - b) / n for
 * its n children, child k starting at b + k * q and ending at b + (k + 1) * q
 * - 1, the last child ending at hi; each child shares out its part in the
 * same way. The pages of a row take the value of the row's first page. A
 * node of a hidden level gets one below its range's start. All arithmetic
 * is unsigned 32-bit and wraps: a range narrower than the children gives
 * steps of 0, and low 0 with top hidden gives 0xFFFFFFFF.
 * \param tree the tree.
 * \param top the top node, which owns the range.
 * \param view the view: shown levels and pages per row.
 * \param node the node, in top's sub-tree.
 * \param low the range's first value.
 * \param high the range's last value.
 * \param[out] result receives the value on success; may be null.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM node lies outside top's sub-tree, view is null or
 *   its pagesPerRow is 0, and the other \ref wvtreen_node_access "node
 *   access failures".
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePosFromNodeEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                    uint32_t node, uint32_t low, uint32_t high,
                                                    uint32_t *result);
/** ZoTreePosFromNodeEx with top 1.
 * \param tree the tree.
 * \param view the view.
 * \param node the node.
 * \param low the range's first value.
 * \param high the range's last value.
 * \param[out] result receives the value on success; may be null.
 * \return As ZoTreePosFromNodeEx (0, ZOTREE_E_PARAM, ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreePosFromNode(ZoTree *tree, const ZoTreeView *view, uint32_t node,
                                                  uint32_t low, uint32_t high, uint32_t *result);
/** The node at a value of a range [low, high] given to top, the range
 * divided as ZoTreePosFromNodeEx divides it.
 *
 * The descent follows expanded shown branches only: a shown branch that is
 * collapsed, childless or without a byte in nodeFlags answers for its whole
 * range, and a page gives the first page of its row. A step of 0 is taken
 * as 1; a position past a branch's last child, or below its range (which
 * wraps), goes to the last child. A failure below top ends the descent at
 * the node above, which is the answer.
 * \param tree the tree.
 * \param top the top node, which owns the range.
 * \param view the view: shown levels, expanded branches, pages per row.
 * \param low the range's first value.
 * \param high the range's last value.
 * \param position the value.
 * \param[out] result receives the node; 0 on every failure.
 * \retval 0 success.
 * \retval ZOTREE_E_PATH top is a hidden page or a hidden empty branch.
 * \retval ZOTREE_E_PARAM result or view is null or the view's pagesPerRow
 *   is 0, and the other \ref wvtreen_node_access "node access failures"
 *   of top.
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFromPosEx(ZoTree *tree, uint32_t top, const ZoTreeView *view,
                                                    uint32_t low, uint32_t high, uint32_t position,
                                                    uint32_t *result);
/** ZoTreeNodeFromPosEx with top 1.
 * \param tree the tree.
 * \param view the view.
 * \param low the range's first value.
 * \param high the range's last value.
 * \param position the value.
 * \param[out] result receives the node; 0 on every failure.
 * \return As ZoTreeNodeFromPosEx (0, ZOTREE_E_PATH, ZOTREE_E_PARAM,
 *   ZOTREE_E_STALE). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFromPos(ZoTree *tree, const ZoTreeView *view, uint32_t low,
                                                  uint32_t high, uint32_t position, uint32_t *result);

/** \} */

/**
 * \defgroup wvtreen_streams Branch streams
 * \brief Saving a branch as a byte stream and restoring it; the layout is in
 * wvtreen_stream.h, in-memory streams in wvtreen_deep.h.
 * \{
 */

/** Writes node and its sub-tree, down to a depth, as records in pre-order,
 * then the end mark.
 * \param tree the tree.
 * \param node the first node saved.
 * \param depth the levels saved from node's own downward; 0, or more than
 *   node's level, saves the whole sub-tree.
 * \param streamName the stream's name, passed to ops untouched; with the
 *   built-in file streams a NUL-terminated path.
 * \param ops the stream operations; null for the built-in file streams.
 * \return close's status after a complete save; otherwise the first
 *   failure, after the stream was closed and removed (a failed create
 *   leaves nothing to remove).
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM tree is null, or streamName is null with the
 *   built-in streams; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_NOMEM a record cannot be copied.
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree".
 * \retval ZOTREE_E_INTERNAL a record too short for its own child count (a
 *   damaged tree).
 * \return Also the \ref wvtreen_stream_results "stream results"
 *   (ZOTREE_E_NOTFOUND, ZOTREE_E_NODELETE with the built-in streams). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeSaveBranch(ZoTree *tree, uint32_t node, uint32_t depth,
                                                 const void *streamName, const ZoTreeStreamOps *ops);
/** Recreates every record of a saved stream under its saved index, placing
 * nothing in a child list and changing no count of the tree's; the tree's
 * index counters move past the restored indices. Records restored before a
 * failure stay.
 * \param tree the tree.
 * \param streamName the stream's name, passed to ops untouched; with the
 *   built-in file streams a NUL-terminated path.
 * \param ops the stream operations; null for the built-in file streams.
 * \return close's status after a complete restore; otherwise the first
 *   failure, after the stream was closed.
 * \retval 0 success.
 * \retval ZOTREE_E_EOF the stream ends early or without its end mark.
 * \retval ZOTREE_E_PARAM tree is null, or streamName is null with the
 *   built-in streams; a record of index 0 or of an index that would wrap
 *   the counters; and the other \ref wvtreen_node_access "node access
 *   failures".
 * \retval ZOTREE_E_NOMEM a record cannot be allocated.
 * \retval ZOTREE_E_INTERNAL the client's high-water notification made a
 *   new record of the index being restored.
 * \return Also the \ref wvtreen_stream_results "stream results"
 *   (ZOTREE_E_NOTFOUND with the built-in streams) and the
 *   \ref wvtreen_notification_results "notification results" of the
 *   high-water notification. */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeRestoreBranch(ZoTree *tree, const void *streamName,
                                                    const ZoTreeStreamOps *ops);

/** \} */

/**
 * \defgroup wvtreen_text Node text
 * \brief A node's place rendered as text from a template.
 *
 * Templates hold plain characters and tokens, each recognised at the head
 * of what is left of the template ("#" serves for "@" throughout):
 *  - "TreeVersion" (any case, or its translation): "0", whatever the
 *    library's version;
 *  - "@n": the node index in lowercase hexadecimal; "@N": in decimal;
 *  - "@d" (one digit): "@d" followed by d + 1;
 *  - "@de" (two digits), e >= d: the 1-based number of node's level-d node
 *    among the level-d nodes of its level-e (or higher) ancestor, or of the
 *    tree; "1" for e = d; e < d: the number of level-e nodes below the
 *    level-d node.
 *
 * The template "COUNTS" dumps the node's counters instead.
 * \{
 */

/** ZoTreeStringEx without a size: the caller promises room for the whole
 * text.
 * \param tree the tree.
 * \param node the node.
 * \param[out] output receives the text, terminated.
 * \param templ the template; null is taken as empty.
 * \return As ZoTreeStringEx (0, ZOTREE_E_PARAM, ZOTREE_E_NOMEM). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeString(ZoTree *tree, uint32_t node, char *output, const char *templ);
/** Expands a template for a node. A token that cannot be expanded (its
 * level node or number not found) is copied as plain text.
 * \param tree the tree.
 * \param node the node.
 * \param[out] output receives the text, cut to size - 1 characters and
 *   terminated.
 * \param size the bytes of output; 0: unlimited.
 * \param templ the template; null is taken as empty.
 * \param reserved1 not read.
 * \param reserved2 not read.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM output is null or size is negative; for "COUNTS",
 *   and the other \ref wvtreen_node_access "node access failures" (output
 *   then untouched).
 * \retval ZOTREE_E_NOMEM no scratch for a token (output then empty). */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeStringEx(ZoTree *tree, uint32_t node, char *output, int32_t size,
                                               const char *templ, const void *reserved1,
                                               const void *reserved2);
/** Expands the token at the head of templ.
 * \param tree the tree.
 * \param node the node.
 * \param[out] output receives the token's text, cut to room - 1 characters
 *   and terminated; nothing is written for a room of 0 or less.
 * \param room the bytes of output; a token is recognised only when room is
 *   more than 3.
 * \param templ the template; null holds no token.
 * \param reserved1 not read.
 * \param reserved2 not read.
 * \param[out] consumed receives the template characters taken; 0 when the
 *   head is no token.
 * \param[out] byteLength receives 0.
 * \retval 0 a token was expanded, or the head is no token.
 * \retval ZOTREE_E_PARAM output, consumed or byteLength is null, and the
 *   other \ref wvtreen_node_access "node access failures" of the nodes a
 *   level token reads.
 * \retval ZOTREE_E_PATH a level token whose node or number was not found.
 * \retval ZOTREE_E_STALE a level token's count met a
 *   \ref wvtreen_slot_lookup "slot lookup failure" or a
 *   \ref wvtreen_damage "damaged tree". */
WVTREEN_API int32_t ZOTREE_CALL ZoTreeStringToken(ZoTree *tree, uint32_t node, char *output, int32_t room,
                                                  const char *templ, const void *reserved1,
                                                  const void *reserved2, int32_t *consumed,
                                                  uint32_t *byteLength);

/** \} */

#if !defined(_WIN32)
/**
 * \defgroup wvtreen_native Native extras
 * \brief Exports of the native library only, standing in for what the
 * Windows build has from its platform.
 * \{
 */

/** Native stand-in for the Windows string table: copies the text of a
 * status. wvtreen_status_text of wvtreen_status.h works in both builds.
 * \param id the status's absolute value (4501 for ZOTREE_E_PARAM).
 * \param[out] buffer receives the text, cut to size - 1 bytes and
 *   terminated; the empty text for an unknown id.
 * \param size the bytes of buffer.
 * \return the bytes copied, terminator not counted; 0 for an unknown id,
 *   and, with nothing written, for a size of 0 or less or a null buffer. */
WVTREEN_API int32_t wvtreenLoadString(uint32_t id, char *buffer, int32_t size);

/** Receives the library's messages for one tree in place of the standard
 * error line. It is called from inside the export that found the fault and
 * must not call the library with that tree.
 * \param context the context given to wvtreenSetMessageHandler.
 * \param caption the caption ("ZoTreeNodeLock"); never null, valid only for
 *   the call.
 * \param text the text ("Bad node! (index 7)."); never null, valid only for
 *   the call. */
typedef void(ZOTREE_CALL *wvtreenMessageHandler)(void *context, const char *caption, const char *text);

/** Native stand-in for the Windows message box (\ref wvtreen_bad_node):
 * installs the receiver of a tree's messages. Until the first call, each
 * message is one line "caption: text" on standard error. Nothing is shared
 * between trees.
 * \param tree the tree.
 * \param handler the receiver; null makes the tree silent.
 * \param context given back to handler with every message.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM tree is null. */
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

/** \} */
#endif

/**
 * \defgroup wvtreen_batch Batch walks and memory streams
 * \brief Exports of the native library only: many steps of one walk in one
 * call, and branch streams saved to and restored from memory without a
 * call per piece.
 *
 * A batch walk takes the same single step many times in one call and fills
 * the caller's array with the nodes it reaches, as a loop of that step would:
 * the same nodes, in the same order, ending with the same status. The walk
 * is one of the WVTREEN_WALK_* values, each named after its step.
 *
 * A branch saved into memory, or restored from it, has exactly the bytes of
 * the stream format (wvtreen_stream.h) that ZoTreeSaveBranch writes and
 * ZoTreeRestoreBranch reads, without a call through ZoTreeStreamOps for
 * every record.
 * \{
 */

/** \name Walks of wvtreenWalk
 * \{ */
#define WVTREEN_WALK_NEXT 1               /**< ZoTreeNextEx: pre-order. */
#define WVTREEN_WALK_PREV 2               /**< ZoTreePrevEx. */
#define WVTREEN_WALK_NEXT_PEER 3          /**< ZoTreeNextPeerEx: with top a parent, its children. */
#define WVTREEN_WALK_PREV_PEER 4          /**< ZoTreePrevPeerEx. */
#define WVTREEN_WALK_NEXT_PAGE 5          /**< ZoTreeNextPageEx. */
#define WVTREEN_WALK_PREV_PAGE 6          /**< ZoTreePrevPageEx. */
#define WVTREEN_WALK_NEXT_IN_LEVEL 7      /**< ZoTreeNextInLevelEx with the cursor's level. */
#define WVTREEN_WALK_PREV_IN_LEVEL 8      /**< ZoTreePrevInLevelEx with the cursor's level. */
#define WVTREEN_WALK_NEXT_VISIBLE_PEER 9  /**< ZoTreeNextVisiblePeerEx; needs a view. */
#define WVTREEN_WALK_PREV_VISIBLE_PEER 10 /**< ZoTreePrevVisiblePeerEx; needs a view. */
#define WVTREEN_WALK_NEXT_ROW 11          /**< ZoTreeNextRowEx; needs a view. */
#define WVTREEN_WALK_PREV_ROW 12          /**< ZoTreePrevRowEx; needs a view. */
#define WVTREEN_WALK_NEXT_COL 13          /**< ZoTreeNextColEx; needs a view. */
#define WVTREEN_WALK_PREV_COL 14          /**< ZoTreePrevColEx; needs a view. */
/** \} */

/** Where a batch walk stands, owned by the caller and passed back on every
 * call. The caller sets walk, top, node (the node the walk starts after)
 * and, for the in-level walks, level; a cursor filled with zeros and then
 * those fields is ready. The library keeps hints in the last two fields: it
 * checks them against the tree on every call, so they may hold anything
 * (an edit between two calls, or a node set by the caller, only costs one
 * full step). */
typedef struct wvtreenWalkCursor {
  uint32_t walk;       /**< WVTREEN_WALK_*. */
  uint32_t top;        /**< The node that bounds the walk (1: the whole tree). */
  uint32_t node;       /**< The start, then the last node given. */
  uint32_t level;      /**< In-level walks: the level (low 8 bits); else unused. */
  uint32_t hintParent; /**< The library's: node's parent when last seen. */
  uint32_t hintSlot;   /**< The library's: node's slot in it. */
} wvtreenWalkCursor;

/** Memory a save appends to, owned by the caller. */
typedef struct wvtreenMemoryStream wvtreenMemoryStream;

/** Makes stream->capacity at least needed, moving stream->bytes if it must
 * (the first stream->size bytes kept). It must not call the library with
 * the tree being saved.
 * \param stream the stream being saved into.
 * \param needed the bytes stream->capacity must reach.
 * \return 0 on success, else a non-zero status that the save returns. */
typedef int32_t(ZOTREE_CALL *wvtreenGrowProc)(wvtreenMemoryStream *stream, size_t needed);

/** Memory a save appends to, owned by the caller. */
struct wvtreenMemoryStream {
  uint8_t *bytes;       /**< The bytes; may be null while capacity is 0. */
  size_t size;          /**< Bytes in use: a save appends after them. */
  size_t capacity;      /**< Bytes at bytes. */
  wvtreenGrowProc grow; /**< Asked for more room; null: the room is fixed. */
  void *context;        /**< The caller's, for grow. */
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

/** \} */

#ifdef __cplusplus
}
#endif

#endif /* WVTREEN_H */
