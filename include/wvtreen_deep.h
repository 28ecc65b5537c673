/**
 * \file wvtreen_deep.h
 * \brief Deep trees for clients, and in-memory branch streams.
 *
 * Header-only C99 (usable from C and C++), built on the public interface of
 * wvtreen.h alone, with the stream layout of wvtreen_stream.h.
 *
 * Why it exists: a fresh tree's root has level 1 and holds only pages, and
 * ZoTreeNodeNew refuses level 1. A tree with sections above the pages
 * therefore needs branch streams twice over:
 *  - ZoDeepSetRoot restores a one-record stream of index 1 with the wanted
 *    level into a tree that has made no record yet;
 *  - ZoDeepNodeNew makes a level-1 branch: it draws an index with
 *    ZoTreeNodeNew(tree, 0, &i), then restores a one-record stream of an
 *    unplaced level-1 branch with index i, whose record then hides the
 *    drawn page. The caller places it with ZoTreeNodeAdd as any new node.
 *  - ZoDeepNodeAdd is ZoTreeNodeAdd for deep trees. ZoTreeNodeAdd makes the
 *    intermediate branches a strict-level add needs through ZoTreeNodeNew,
 *    so it fails (ZOTREE_E_PARAM) wherever a level-1 one is needed (a page
 *    below a branch of level 2 or more; a branch of level 2 or more after a
 *    page that has a later peer), and it keeps what it made before the
 *    failure. ZoDeepNodeAdd makes every intermediate first, level-1 ones
 *    through ZoDeepNodeNew, places them with one-level adds, and undoes
 *    its work when any step fails.
 *
 * In-memory streams (ZoDeepStreamOps):
 *  - Names. The stream name given to ZoTreeSaveBranch or
 *    ZoTreeRestoreBranch is the address of a ZoDeepBuffer owned by the
 *    caller; the library passes it through untouched. create empties the
 *    buffer and appends to it; open reads it from the start; remove frees
 *    its bytes. A null name is refused with ZOTREE_E_PARAM.
 *  - Handles. An open stream is a slot in a small table (ZODEEP_MAX_OPEN
 *    entries) holding its name and read position; the handle is the slot
 *    number. The library opens a stream and closes it within one call, on
 *    the caller's thread, so the table is per thread where the compiler
 *    offers thread-local storage (C11, C++11, GCC and clang, MSVC), and
 *    otherwise shared: then use it from one thread at a time. In C each
 *    translation unit that includes this header has its own table, so a
 *    handle is meaningful only to the ops table it came from; in C++ the
 *    program has one, which wvtreen.hpp's own streams share.
 *  - Bytes. A buffer's bytes come from malloc and grow by doubling;
 *    ZoDeepBufferFree releases them. A buffer with capacity 0 owns no bytes:
 *    its bytes may point at the caller's own array, which is then only ever
 *    read (a create forgets such bytes rather than freeing them). A write
 *    that cannot grow the buffer fails with ZOTREE_E_NOMEM, and the save
 *    then removes the stream.
 *
 * Every function returns a wvtreen status (0 or a negative ZOTREE_E_*).
 */
#ifndef WVTREEN_DEEP_H
#define WVTREEN_DEEP_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "wvtreen.h"
#include "wvtreen_stream.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * \defgroup wvtreen_deep Deep trees and in-memory streams
 * \brief Roots and branches of any level, adds below any branch, and
 * branch streams held in memory (wvtreen_deep.h says why they exist).
 * \{
 */

/** A growable byte buffer; the name of one in-memory stream. */
typedef struct ZoDeepBuffer {
  uint8_t *bytes;    /**< The stream's bytes; null when empty. */
  uint32_t size;     /**< Bytes held. */
  uint32_t capacity; /**< Bytes allocated; 0: bytes are not the buffer's own. */
} ZoDeepBuffer;

/** An empty buffer, for initialising a ZoDeepBuffer. */
#define ZODEEP_BUFFER_INIT                                                                                   \
  { 0, 0, 0 }
/** Streams open at once, per table. */
#define ZODEEP_MAX_OPEN 16

/** \cond WVTREEN_INTERNAL */

#if defined(__cplusplus) && __cplusplus >= 201103L
#define ZODEEP_THREAD_LOCAL thread_local
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L && !defined(__STDC_NO_THREADS__)
#define ZODEEP_THREAD_LOCAL _Thread_local
#elif defined(__GNUC__)
#define ZODEEP_THREAD_LOCAL __thread
#elif defined(_MSC_VER)
#define ZODEEP_THREAD_LOCAL __declspec(thread)
#else
#define ZODEEP_THREAD_LOCAL
#endif

/** \endcond */

/** Releases the buffer's own bytes and empties it.
 * \param buffer the buffer; null does nothing. */
static inline void ZoDeepBufferFree(ZoDeepBuffer *buffer) {
  if (!buffer) return;
  if (buffer->capacity != 0) free(buffer->bytes);
  buffer->bytes = 0;
  buffer->size = 0;
  buffer->capacity = 0;
}

/** \cond WVTREEN_INTERNAL */

/* ---- Open streams ---- */

typedef struct ZoDeepOpenStream {
  const void *name;  /* the stream's name; null: the slot is free */
  uint32_t position; /* next byte to read */
  int writing;       /* made by create: append only */
} ZoDeepOpenStream;

/* The table of open streams. C++ gives it external linkage, so that every
 * ops table of the program, inline functions included, finds the same. */
#ifdef __cplusplus
#define ZODEEP_TABLE_LINKAGE inline
#else
#define ZODEEP_TABLE_LINKAGE static inline
#endif
ZODEEP_TABLE_LINKAGE ZoDeepOpenStream *zodeep_slots(void) {
  static ZODEEP_THREAD_LOCAL ZoDeepOpenStream openStreams[ZODEEP_MAX_OPEN];
  return openStreams;
}

/* The open stream of handle, or null for a handle that is not open. */
static inline ZoDeepOpenStream *zodeep_stream(int32_t handle) {
  if (handle < 0 || handle >= ZODEEP_MAX_OPEN) return 0;
  ZoDeepOpenStream *stream = &zodeep_slots()[handle];
  return stream->name ? stream : 0;
}

/* Files the stream name in the lowest free slot. The handle, ZOTREE_E_PARAM
 * for a null name, ZOTREE_E_NOMEM when every slot is taken. */
static inline int32_t zodeep_attach(const void *name, int writing) {
  if (!name) return ZOTREE_E_PARAM;
  ZoDeepOpenStream *openStreams = zodeep_slots();
  for (int32_t h = 0; h < ZODEEP_MAX_OPEN; ++h) {
    if (openStreams[h].name) continue;
    openStreams[h].name = name;
    openStreams[h].position = 0;
    openStreams[h].writing = writing;
    return h;
  }
  return ZOTREE_E_NOMEM;
}

/* create: empties the named buffer (keeping its own bytes for reuse) and
 * opens it for appending. */
static inline int32_t ZOTREE_CALL zodeep_create(const void *name, uint32_t a, uint32_t b, uint32_t c,
                                                uint32_t d) {
  (void)a, (void)b, (void)c, (void)d;
  int32_t handle = zodeep_attach(name, 1);
  if (handle < 0) return handle;
  ZoDeepBuffer *buffer = (ZoDeepBuffer *)name;
  if (buffer->capacity == 0) buffer->bytes = 0;
  buffer->size = 0;
  return handle;
}

/* remove: releases the named buffer's bytes. */
static inline int32_t ZOTREE_CALL zodeep_remove(const void *name, uint32_t a) {
  (void)a;
  if (!name) return ZOTREE_E_PARAM;
  ZoDeepBufferFree((ZoDeepBuffer *)name);
  return 0;
}

/* open: opens the named buffer for reading from its first byte. */
static inline int32_t ZOTREE_CALL zodeep_open(const void *name, uint32_t a, uint32_t b, uint32_t c,
                                              uint32_t d) {
  (void)a, (void)b, (void)c, (void)d;
  return zodeep_attach(name, 0);
}

/* close: frees the slot. ZOTREE_E_PARAM for a handle that is not open. */
static inline int32_t ZOTREE_CALL zodeep_close(int32_t handle) {
  ZoDeepOpenStream *stream = zodeep_stream(handle);
  if (!stream) return ZOTREE_E_PARAM;
  stream->name = 0;
  return 0;
}

/* write: appends length bytes. 0; ZOTREE_E_PARAM for a handle not open for
 * writing; ZOTREE_E_NOMEM when the buffer cannot grow (it is unchanged). */
static inline int32_t ZOTREE_CALL zodeep_write(int32_t handle, const void *bytes, uint32_t length) {
  ZoDeepOpenStream *stream = zodeep_stream(handle);
  if (!stream || !stream->writing || (!bytes && length != 0)) return ZOTREE_E_PARAM;
  ZoDeepBuffer *buffer = (ZoDeepBuffer *)stream->name;
  if (length > UINT32_MAX - buffer->size) return ZOTREE_E_NOMEM;
  uint32_t needed = buffer->size + length;
  if (needed > buffer->capacity) {
    uint32_t capacity = buffer->capacity < 256 ? 256 : buffer->capacity;
    while (capacity < needed) capacity = capacity > UINT32_MAX / 2 ? needed : capacity * 2;
    uint8_t *grown = (uint8_t *)realloc(buffer->capacity ? buffer->bytes : 0, capacity);
    if (!grown) return ZOTREE_E_NOMEM;
    if (buffer->capacity == 0 && buffer->size != 0) memcpy(grown, buffer->bytes, buffer->size);
    buffer->bytes = grown;
    buffer->capacity = capacity;
  }
  if (length != 0) memcpy(buffer->bytes + buffer->size, bytes, length);
  buffer->size = needed;
  return 0;
}

/* read: copies up to length bytes from the read position; the count
 * copied, fewer only at the end; 0 for a handle that is not open. */
static inline int32_t ZOTREE_CALL zodeep_read(int32_t handle, void *bytes, uint32_t length) {
  ZoDeepOpenStream *stream = zodeep_stream(handle);
  if (!stream || !bytes) return 0;
  const ZoDeepBuffer *buffer = (const ZoDeepBuffer *)stream->name;
  uint32_t left = buffer->size - stream->position;
  uint32_t n = length < left ? length : left;
  if (n > INT32_MAX) n = INT32_MAX;
  if (n != 0) memcpy(bytes, buffer->bytes + stream->position, n);
  stream->position += n;
  return (int32_t)n;
}

static inline void ZOTREE_CALL zodeep_extra(void) {}
/** \endcond */

/** The in-memory stream table: pass it to ZoTreeSaveBranch and
 * ZoTreeRestoreBranch with a ZoDeepBuffer's address as the stream name.
 * Its operations give ZOTREE_E_PARAM for a null name or a handle that is
 * not open, and ZOTREE_E_NOMEM when every slot is taken or a buffer cannot
 * grow.
 * \return the table; static, never null. */
static inline const ZoTreeStreamOps *ZoDeepStreamOps(void) {
  static const ZoTreeStreamOps ops = {
      0, zodeep_create, zodeep_remove, zodeep_open, zodeep_close, zodeep_write, zodeep_read, zodeep_extra};
  return &ops;
}

/** Restores a stream held in memory through the in-memory streams.
 * \param tree the tree.
 * \param bytes the stream, read only and never kept.
 * \param size the stream's bytes.
 * \retval ZOTREE_E_PARAM bytes is null with a size that is not 0.
 * \return Otherwise ZoTreeRestoreBranch's statuses (0, ZOTREE_E_EOF,
 *   ZOTREE_E_PARAM, ZOTREE_E_NOMEM, ZOTREE_E_INTERNAL, notification
 *   results). */
static inline int32_t ZoDeepRestoreBytes(ZoTree *tree, const void *bytes, uint32_t size) {
  if (!bytes && size != 0) return ZOTREE_E_PARAM;
  ZoDeepBuffer borrowed;
  borrowed.bytes = (uint8_t *)bytes;
  borrowed.size = size;
  borrowed.capacity = 0;
  return ZoTreeRestoreBranch(tree, &borrowed, ZoDeepStreamOps());
}

/* ---- Deep trees ---- */

/** \cond WVTREEN_INTERNAL */
/* Restores one branch record of level (1..255) and index: parent 0, flags
 * 0, no children, every counter 0; then the end mark. */
static inline int32_t zodeep_restore_branch(ZoTree *tree, uint32_t index, uint32_t level) {
  uint8_t stream[ZOTREE_STREAM_BRANCH_SIZE(255, 0) + ZOTREE_STREAM_END_MARK_SIZE];
  uint32_t record = ZOTREE_STREAM_BRANCH_SIZE(level, 0);
  memset(stream, 0, record);
  stream[ZOTREE_STREAM_OFFSET_LEVEL] = (uint8_t)level;
  zotree_stream_put_u32(stream + ZOTREE_STREAM_OFFSET_INDEX, index);
  zotree_stream_put_u32(stream + record, ZOTREE_STREAM_END_MARK);
  return ZoDeepRestoreBytes(tree, stream, record + ZOTREE_STREAM_END_MARK_SIZE);
}

/** \endcond */

/** Gives a tree a root (index 1) of any level, with no children. The client
 * hears the high-water notification (26) but no node-created notification.
 * \param tree the tree; it must not have made any record yet (call this
 *   right after ZoTreeNew and ZoTreeSet).
 * \param level the root's level, 1 to 255.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM tree is null, level is out of range, or the tree
 *   has made a record.
 * \return Otherwise ZoTreeRestoreBranch's statuses (ZOTREE_E_NOMEM,
 *   \ref wvtreen_notification_results "notification results"). */
static inline int32_t ZoDeepSetRoot(ZoTree *tree, uint32_t level) {
  uintptr_t highWater = 0;
  if (!tree || level == 0 || level > 255) return ZOTREE_E_PARAM;
  int32_t status = ZoTreeGet(tree, ZOTREE_ATTR_HIGH_WATER, &highWater);
  if (status != 0) return status;
  if (highWater != 0) return ZOTREE_E_PARAM;
  return zodeep_restore_branch(tree, 1, level);
}

/** Makes a new tree whose root has any level.
 * \param[out] out receives the tree; null on failure.
 * \param level the root's level, 1 to 255.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM out is null or level is out of range.
 * \retval ZOTREE_E_NOMEM the tree or its root cannot be allocated. */
static inline int32_t ZoDeepTreeNew(ZoTree **out, uint32_t level) {
  if (!out) return ZOTREE_E_PARAM;
  *out = 0;
  if (level == 0 || level > 255) return ZOTREE_E_PARAM;
  ZoTree *tree = 0;
  int32_t status = ZoTreeNew(&tree);
  if (status != 0) return status;
  status = ZoDeepSetRoot(tree, level);
  if (status != 0) {
    ZoTreeDone(tree);
    return status;
  }
  *out = tree;
  return 0;
}

/** ZoTreeNodeNew for every level, level 1 included: a new node in no child
 * list. A level-1 branch is a drawn page's index restored as a branch; the
 * node-created notification reports it as level 0.
 * \param tree the tree.
 * \param level the node's level, 0 to 255.
 * \param[out] out receives the index on success; may be null.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM tree is null or level is above 255.
 * \retval ZOTREE_E_NOMEM no index or record can be had.
 * \retval ZOTREE_E_INTERNAL the client's high-water notification made a
 *   new record of the drawn index.
 * \return Also \ref wvtreen_notification_results "notification results";
 *   after a failed restore the drawn index is spent. */
static inline int32_t ZoDeepNodeNew(ZoTree *tree, uint32_t level, uint32_t *out) {
  if (level != 1) return ZoTreeNodeNew(tree, level, out);
  uint32_t index = 0;
  int32_t status = ZoTreeNodeNew(tree, 0, &index);
  if (status != 0) return status;
  status = zodeep_restore_branch(tree, index, 1);
  if (status != 0) return status;
  if (out) *out = index;
  return 0;
}

/* ---- Adding below any branch ---- */

/** \cond WVTREEN_INTERNAL */
/* The level of node into *level; ZoTreeGetLevel's status. */
static inline int32_t zodeep_level(ZoTree *tree, uint32_t node, uint32_t *level) {
  uint8_t value = 0;
  int32_t status = ZoTreeGetLevel(tree, node, &value);
  if (status == 0) *level = value;
  return status;
}

/* Places node, of one level above cur and in no child list, as the next
 * peer of cur's parent P, and moves P's children after cur to node (the
 * step of ZoTreeNodeAdd's higher case). The later children go first, into
 * node while it is still outside the tree, so that the last step, the add
 * of node after P, changes one child list or nothing; when it fails they
 * are moved back after cur. 0; ZOTREE_E_PARAM when P is the root or node
 * is placed; the failures of the lookups, the moves and the add, with the
 * structure as it was. */
static inline int32_t zodeep_add_after_parent(ZoTree *tree, uint32_t cur, uint32_t node) {
  uint32_t parent = 0, slot = 0, children = 0, level = 0, later = 0, first = 0;
  int32_t status = ZoTreeParent(tree, cur, &parent);
  if (status == 0) status = zodeep_level(tree, cur, &level);
  if (status == 0) status = ZoTreeNodeCount(tree, cur, -1, &slot);
  if (status == 0) status = ZoTreeTotalCounts(tree, parent, (int32_t)level, &children);
  if (status != 0) return status;
  if (slot >= children) return ZOTREE_E_STALE;
  later = children - slot - 1;
  if (later != 0) {
    status = ZoTreeNextPeer(tree, cur, &first);
    if (status != 0) return status;
    status = ZoTreeNodeMoveEx(tree, node, first, later);
    if (status < 0) return status;
    if ((uint32_t)status != later) {
      /* Fewer moved than counted: the records contradict each other. */
      if (status > 0 && ZoTreeNextEx(tree, node, node, &first) == 0)
        ZoTreeNodeMoveEx(tree, cur, first, (uint32_t)status);
      return ZOTREE_E_STALE;
    }
  }
  status = ZoTreeNodeAdd(tree, parent, node, 0);
  if (status != 0 && later != 0 && ZoTreeNextEx(tree, node, node, &first) == 0)
    ZoTreeNodeMoveEx(tree, cur, first, later);
  return status;
}

/** \endcond */

/** ZoTreeNodeAdd for trees of any depth: places node (in no child list)
 * right after reference in pre-order, making the intermediate branches
 * strict levels need, level-1 ones included, in the three cases of
 * ZoTreeNodeAdd and with its result:
 *  - lower (node's level below reference's): node becomes reference's
 *    first descendant, under a chain of new first-child branches of the
 *    levels in between;
 *  - equal: node becomes reference's next peer;
 *  - higher: node becomes the next peer of P, the parent of reference's
 *    ancestor A one level below node, and takes P's children after A;
 *    each level between that lies above the level of reference's
 *    pre-order successor gets an intermediate that takes the later peers
 *    on its way in the same manner.
 *
 * A failure leaves the structure as it was: every child list, parent and
 * count (the intermediates already placed are taken out again, every
 * intermediate made is freed). What stays is what no undo can take back:
 * the indices drawn (never handed out again), the records of the freed
 * intermediates (until ZoTreeDone), the notifications sent (node created,
 * node freed, high water) and refreshed position caches. The undo steps
 * (a delete of one node, extracts, moves back) are those that need the
 * least memory; one that fails in turn for want of memory would leave a
 * freed or an empty intermediate in place.
 * \param tree the tree.
 * \param reference the node that node is to follow.
 * \param node the node to place, in no child list.
 * \param[out] result may be null; receives what ZoTreeNodeAdd gives: in
 *   the higher case the first intermediate made (the lowest), else node
 *   (the lower case included); 0 on any failure after both levels were
 *   read, untouched when reading them fails.
 * \retval 0 success.
 * \retval ZOTREE_E_PARAM node already stands in a child list, is the root
 *   or has the root's level; and the other \ref wvtreen_node_access "node
 *   access failures".
 * \retval ZOTREE_E_PATH node's level is above the root's.
 * \retval ZOTREE_E_NOMEM an intermediate or a child list cannot be had.
 * \retval ZOTREE_E_STALE a \ref wvtreen_slot_lookup "slot lookup failure"
 *   or a \ref wvtreen_damage "damaged tree".
 * \return Also the failures of ZoDeepNodeNew (ZOTREE_E_INTERNAL,
 *   \ref wvtreen_notification_results "notification results"). */
static inline int32_t ZoDeepNodeAdd(ZoTree *tree, uint32_t reference, uint32_t node, uint32_t *result) {
  uint32_t made[256];  /* the intermediates, in the order they are placed */
  uint32_t placed = 0; /* how many of them stand in the tree */
  uint32_t count = 0, refLevel = 0, level = 0, parent = 0, slot = 0, i = 0;
  int32_t status = zodeep_level(tree, reference, &refLevel);
  if (status == 0) status = zodeep_level(tree, node, &level);
  if (status != 0) return status;
  if (result) *result = 0;
  /* A node that stands in a child list, or the root, is refused before
   * anything is made (the last add would refuse it too). */
  if (node == 1 || (ZoTreeParent(tree, node, &parent) == 0 && ZoTreeNodeCount(tree, node, -1, &slot) == 0))
    return ZOTREE_E_PARAM;

  if (level == refLevel || level + 1 == refLevel) {
    /* No intermediate: one change of one child list, or none. */
    status = ZoTreeNodeAdd(tree, reference, node, 0);
    if (status == 0 && result) *result = node;
    return status;
  }

  if (level < refLevel) {
    /* Lower: the chain of levels refLevel - 1 down to level + 1, each the
     * first child of the one above, is made and linked outside the tree;
     * then its head goes below reference and node below its tail. */
    count = refLevel - level - 1;
    for (i = 0; i < count; ++i) {
      status = ZoDeepNodeNew(tree, refLevel - 1 - i, &made[i]);
      if (status != 0) break;
      if (i != 0) {
        status = ZoTreeNodeAdd(tree, made[i - 1], made[i], 0);
        if (status != 0) {
          ++i;
          break;
        }
      }
    }
    if (status == 0) {
      status = ZoTreeNodeAdd(tree, reference, made[0], 0);
      if (status == 0) {
        status = ZoTreeNodeAdd(tree, made[count - 1], node, 0);
        if (status == 0) {
          if (result) *result = node;
          return 0;
        }
        /* The chain, node not in it, leaves reference again, freed. */
        ZoTreeNodeDelete(tree, made[0], 1);
        return status;
      }
    }
    /* Nothing of the chain is in the tree: made[0] frees the linked part,
     * the rest is freed one by one. */
    for (uint32_t j = 0; j < i; ++j) {
      uint32_t above = 0;
      if (j == 0 || ZoTreeParent(tree, made[j], &above) != 0) ZoTreeNodeFree(tree, made[j]);
    }
    return status;
  }

  {
    /* Higher: the ancestors of reference up to P, and the levels that get
     * an intermediate, are found before anything changes. */
    uint32_t ancestors[256]; /* ancestors[k]: reference's ancestor of level refLevel + k */
    uint32_t successor = 0, successorLevel = 256, grand = 0, k = 0;
    ancestors[0] = reference;
    for (k = 1; k <= level - refLevel; ++k) {
      status = ZoTreeParent(tree, ancestors[k - 1], &ancestors[k]);
      if (status != 0) return status;
    }
    if (ZoTreeParent(tree, ancestors[level - refLevel], &grand) != 0)
      return ZOTREE_E_PARAM; /* P is the root */
    if (ZoTreeNext(tree, reference, &successor) == 0) {
      status = zodeep_level(tree, successor, &successorLevel);
      if (status != 0) return status;
    }
    for (uint32_t v = refLevel + 1; v < level; ++v) {
      if (v <= successorLevel) continue;
      status = ZoDeepNodeNew(tree, v, &made[count]);
      if (status != 0) break;
      ++count;
    }
    if (status == 0) {
      /* Lowest level first: each takes the later peers of the ancestor one
       * level below it, the intermediates placed before among them. */
      uint32_t next = 0;
      for (uint32_t v = refLevel + 1; v < level && status == 0; ++v) {
        if (v <= successorLevel) continue;
        status = zodeep_add_after_parent(tree, ancestors[v - 1 - refLevel], made[next]);
        if (status == 0) placed = ++next;
      }
      if (status == 0) status = zodeep_add_after_parent(tree, ancestors[level - 1 - refLevel], node);
      if (status == 0) {
        if (result) *result = count != 0 ? made[0] : node;
        return 0;
      }
    }
    /* Undone highest first: an extract hands an intermediate's children
     * back to its previous peer, the parent they came from, and frees it. */
    while (placed != 0) ZoTreeNodeExtract(tree, made[--placed]);
    for (i = 0; i < count; ++i) {
      uint32_t above = 0;
      if (ZoTreeParent(tree, made[i], &above) != 0) ZoTreeNodeFree(tree, made[i]);
    }
    return status;
  }
}

/** \} */

#ifdef __cplusplus
}
#endif

#endif
