// Child lists of either form: entries in the branch record
// (store/record.h) or a level-1 branch's pages in page blocks
// (store/page_blocks.h). Every read of a list that may be held in blocks
// goes through here. Such a read moves the blocks' cursor and memo, so the
// functions that may make it take the record as writable.
#ifndef WVTREEN_STORE_CHILD_LIST_H
#define WVTREEN_STORE_CHILD_LIST_H

#include <cstdint>

#include "store/arena.h"
#include "store/page_blocks.h"
#include "store/record.h"

// Entries of a pinned record's child list that may be read: childCount, cut
// to what the record really holds; 0 for a page. Every read of a child list
// is bounded by it, so a damaged count never sends a read past the record.
inline uint32_t listed_children(const uint8_t *record) {
  if (rec_level(record) == 0) return 0;
  if (br_in_blocks(record)) return br_child_count(record);
  uint32_t room = br_child_room(record, arena_record_size(record));
  uint32_t count = br_child_count(record);
  return count < room ? count : room;
}
// The child at slot (below listed_children) of a pinned branch.
inline uint32_t list_child(uint8_t *record, uint32_t slot) {
  if (br_in_blocks(record)) return page_blocks_child(br_page_blocks(record), slot);
  return br_child(record, slot);
}

// Whether hint, a child's slot hint, names that child in the pinned
// parentRecord's list: the list holds node at slot hint. Every reader that
// trusts a hint without renumbering asks this. Under a list in page blocks a
// page keeps a locator, not a slot: false (page_blocks_slot answers there).
inline bool slot_hint_names(const uint8_t *parentRecord, uint32_t hint, uint32_t node) {
  return !br_in_blocks(parentRecord) && hint < listed_children(parentRecord) &&
         br_child(parentRecord, hint) == node;
}

#endif
