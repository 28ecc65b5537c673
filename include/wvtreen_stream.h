/**
 * \file wvtreen_stream.h
 * \brief The byte layout of a branch stream, the bytes that
 * ZoTreeSaveBranch writes and ZoTreeRestoreBranch reads, as constants and
 * small inline helpers for code that reads or writes streams itself.
 *
 * Header-only C99 (usable from C and C++); it needs nothing of wvtreen.h.
 *
 * A stream is a run of node records and then the end mark, with no header,
 * version or record count. A save writes its records in pre-order: the
 * start node, each node before its children, children in slot order, a
 * whole sub-tree before its parent's next child. Every field wider than a
 * byte is an unsigned 32-bit integer, little-endian, at any offset (none is
 * aligned).
 *
 * Every record opens with the same 10 bytes (ZOTREE_STREAM_HEADER_SIZE);
 * its level decides the rest.
 *
 * Page (level 0), 14 bytes (ZOTREE_STREAM_PAGE_SIZE):
 * \verbatim
 *   OFFSET  SIZE  FIELD
 *   0       4     parent      the parent's node index; 0 for none
 *   4       1     level       0
 *   5       1     flags       the record's flag byte (ZOTREE_FLAG_DETACHED)
 *   6       4     index       the node's own index
 *   10      4     slotHint    the node's last known slot in its parent
 * \endverbatim
 *
 * Branch (level L, 1..255) with K children, 18 + 12*L + 4*K bytes
 * (ZOTREE_STREAM_BRANCH_SIZE):
 * \verbatim
 *   OFFSET      SIZE  FIELD
 *   0           4     parent
 *   4           1     level       L
 *   5           1     flags
 *   6           4     index
 *   10          4     childCount  as stored; K is childCount modulo 65,536
 *   14 + 12*l   12    level group l, for l = 0 .. L-1:
 *                       +0 leadIn      descendants of level l of the parent
 *                                      that stand before this branch
 *                       +4 levelCount  descendants of level l of this branch
 *                       +8 validUpTo   the children below this slot have
 *                                      correct cached level-l values
 *   14 + 12*L   4     slotHint
 *   18 + 12*L   4*K   children    node indices in slot order
 * \endverbatim
 * (parent, flags, index and slotHint mean what they mean in a page.)
 *
 * End mark: the 32-bit value 0x1234 (bytes 34 12 00 00), the last 4 bytes
 * of the stream. A reader knows it by place: where a record would begin,
 * exactly 4 bytes are left and they hold 0x1234. Those 4 bytes with more
 * after them begin a record (whose parent is 0x1234), so a reader that
 * meets the mark with bytes still to come reads on.
 *
 * Bounds: a reader takes K from childCount modulo 65,536 (a child list holds
 * at most 65,535 entries), never from childCount itself; the level byte
 * bounds L. A record is then at most 265,218 bytes, whatever its fields
 * claim, and ZOTREE_STREAM_RECORD_MAX covers it. No other field is a size:
 * parents, indices, counts and hints are values to check, not to follow.
 */
#ifndef WVTREEN_STREAM_H
#define WVTREEN_STREAM_H

#include <stdint.h>

/**
 * \defgroup wvtreen_stream_layout Stream layout
 * \brief The offsets and sizes of a branch stream's records, and helpers to
 * read and write their fields (the layout: wvtreen_stream.h).
 * \{
 */

/** \name Every record
 * \{ */
#define ZOTREE_STREAM_OFFSET_PARENT 0 /**< The parent's node index; 0 for none. */
#define ZOTREE_STREAM_OFFSET_LEVEL 4  /**< The level byte. */
#define ZOTREE_STREAM_OFFSET_FLAGS 5  /**< The record's flag byte. */
#define ZOTREE_STREAM_OFFSET_INDEX 6  /**< The node's own index. */
/** Bytes that open every record: parent, level, flags, index. */
#define ZOTREE_STREAM_HEADER_SIZE 10
/** \} */

/** \name Pages
 * \{ */
#define ZOTREE_STREAM_OFFSET_PAGE_SLOT_HINT 10 /**< A page's slotHint. */
#define ZOTREE_STREAM_PAGE_SIZE 14             /**< Bytes of a page record. */
/** \} */

/** \name Branches
 * \{ */
#define ZOTREE_STREAM_OFFSET_CHILD_COUNT 10 /**< A branch's childCount. */
/** Bytes a reader takes before it knows a branch's size: through childCount. */
#define ZOTREE_STREAM_BRANCH_HEADER_SIZE 14
/** A branch's bytes besides its level groups and children. */
#define ZOTREE_STREAM_BRANCH_FIXED_SIZE 18
#define ZOTREE_STREAM_GROUP_SIZE 12       /**< Bytes of one level group. */
#define ZOTREE_STREAM_GROUP_LEAD_IN 0     /**< A level group's leadIn, from its first byte. */
#define ZOTREE_STREAM_GROUP_LEVEL_COUNT 4 /**< A level group's levelCount. */
#define ZOTREE_STREAM_GROUP_VALID_UP_TO 8 /**< A level group's validUpTo. */
#define ZOTREE_STREAM_CHILD_ENTRY_SIZE 4  /**< Bytes of one child entry. */
/** The most entries a child list holds; K is childCount modulo one more. */
#define ZOTREE_STREAM_MAX_CHILDREN 65535

/** Offset of level group l (0 .. L-1) of a branch. */
#define ZOTREE_STREAM_OFFSET_GROUP(l) (ZOTREE_STREAM_BRANCH_HEADER_SIZE + ZOTREE_STREAM_GROUP_SIZE * (l))
/** Offset of the slotHint of a branch of level L. */
#define ZOTREE_STREAM_OFFSET_BRANCH_SLOT_HINT(L) ZOTREE_STREAM_OFFSET_GROUP(L)
/** Offset of the first child entry of a branch of level L. */
#define ZOTREE_STREAM_OFFSET_CHILDREN(L) (ZOTREE_STREAM_BRANCH_FIXED_SIZE + ZOTREE_STREAM_GROUP_SIZE * (L))
/** Bytes of a branch of level L with K child entries (K already reduced). */
#define ZOTREE_STREAM_BRANCH_SIZE(L, K)                                                                      \
  (ZOTREE_STREAM_OFFSET_CHILDREN(L) + ZOTREE_STREAM_CHILD_ENTRY_SIZE * (K))
/** The largest record: level 255 with 65,535 children. */
#define ZOTREE_STREAM_RECORD_MAX ZOTREE_STREAM_BRANCH_SIZE(255, ZOTREE_STREAM_MAX_CHILDREN)
/** \} */

/** \name End mark
 * \{ */
#define ZOTREE_STREAM_END_MARK 0x1234 /**< The end mark's value. */
#define ZOTREE_STREAM_END_MARK_SIZE 4 /**< Bytes of the end mark. */
/** \} */

/** Reads a little-endian 32-bit field.
 * \param p the field's first byte.
 * \return the field's value. */
static inline uint32_t zotree_stream_get_u32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/** Writes a little-endian 32-bit field.
 * \param[out] p the field's first byte.
 * \param v the value. */
static inline void zotree_stream_put_u32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

/** The entries of a child list.
 * \param childCount what the list's childCount field holds.
 * \return childCount modulo 65,536. */
static inline uint32_t zotree_stream_child_entries(uint32_t childCount) {
  return childCount % (ZOTREE_STREAM_MAX_CHILDREN + 1u);
}

/** The bytes of a record.
 * \param level what the record's level byte holds.
 * \param childCount what a branch's childCount field holds; ignored for a
 *   page.
 * \return the record's size, at most ZOTREE_STREAM_RECORD_MAX. */
static inline uint32_t zotree_stream_record_size(uint8_t level, uint32_t childCount) {
  if (level == 0) return ZOTREE_STREAM_PAGE_SIZE;
  return ZOTREE_STREAM_BRANCH_SIZE((uint32_t)level, zotree_stream_child_entries(childCount));
}

/** \} */

#endif /* WVTREEN_STREAM_H */
