// The form of a level-1 list (store/list_form.h): moving it into page blocks
// and back, and the pages' side of every edit of the blocks.
#include "store/list_form.h"

#include <algorithm>

#include "platform/alloc.h"
#include "store/child_list.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

// Child entries a record in blocks keeps: room for the pointer to them.
constexpr uint32_t kPointerEntries = (sizeof(PageBlocks *) + 3) / 4;

// Writes value into page's slot hint field, when page has a record.
void place_page(void *context, uint32_t page, uint32_t value) {
  auto *tree = static_cast<ZoTree *>(context);
  uint8_t *record = node_pin_in_table(tree, page);
  if (!record) return;
  rec_set_slot_hint(record, value);
  node_release(tree, page);
}

PagePlacer placer_of(ZoTree *tree) { return {place_page, tree}; }

// Every entry of the branch's list is a page that names it, listed once.
// Reads only, so a list refused keeps every cached value as it was; sorted
// is room for n entries.
bool list_fit_for_blocks(ZoTree *tree, uint32_t branch, const uint8_t *record, uint32_t n, uint32_t *sorted) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t page = br_child(record, i);
    uint8_t *child = page != 0 ? node_pin_in_table(tree, page) : nullptr;
    if (!child) return false;
    bool fits = rec_parent(child) == branch && rec_level(child) == 0;
    node_release(tree, page);
    if (!fits) return false;
    sorted[i] = page;
  }
  std::sort(sorted, sorted + n);
  return std::adjacent_find(sorted, sorted + n) == sorted + n;
}

} // namespace

void blocks_insert(ZoTree *tree, PageBlocks *list, uint32_t slot, const uint32_t *pages, uint32_t count) {
  page_blocks_insert(list, slot, pages, count, placer_of(tree));
}

void blocks_remove(ZoTree *tree, PageBlocks *list, uint32_t slot, uint32_t count, uint32_t *pages) {
  page_blocks_remove(list, slot, count, pages, placer_of(tree));
}

bool list_to_blocks(ZoTree *tree, uint32_t branch, uint8_t *record) {
  uint32_t n = br_child_count(record);
  if (rec_level(record) != 1 || br_in_blocks(record) || n == 0 || listed_children(record) != n ||
      uint64_t(n) * 4 < sizeof(PageBlocks *)) {
    return false;
  }
  PageBlocks *list = page_blocks_new();
  if (!list) return false;
  auto *sorted = static_cast<uint32_t *>(block_alloc(sizeof(uint32_t) * n, false));
  bool fits = sorted && list_fit_for_blocks(tree, branch, record, n, sorted);
  block_release(sorted);
  if (!fits) {
    page_blocks_discard(list);
    return false;
  }
  if (!page_blocks_fill(tree, list, record, n, placer_of(tree))) return false;
  // The record gives back its list's room, keeping a pointer's worth; if
  // that copy cannot be made, the record keeps its room unused.
  if (record_resize(tree, branch, 1, kPointerEntries) == 0) {
    record = node_record_again(tree, branch);
    br_set_child_capacity(record, kPointerEntries);
  }
  br_set_page_blocks(record, list);
  br_set_valid_up_to(record, 0, n);
  return true;
}

bool list_to_record(ZoTree *tree, uint32_t branch, uint8_t *record) {
  PageBlocks *list = br_page_blocks(record);
  uint32_t n = list->count;
  size_t listStart = branch_child_list_offset(rec_level(record));
  // Room for the pages and a half again, as a list grows; the pointer's
  // worth at least. If that copy cannot be made, the list stays in blocks.
  uint32_t capacity = n + n / 2 > kPointerEntries ? n + n / 2 : kPointerEntries;
  if (listStart + size_t(4) * capacity > node_record_size(record)) {
    if (record_resize(tree, branch, rec_level(record), capacity) != 0) return false;
    record = node_record_again(tree, branch);
  }
  br_set_child_capacity(record, capacity);
  uint8_t *entries = br_children(record);
  for (uint32_t slot = 0; slot < n; ++slot) {
    uint32_t page = page_blocks_child(list, slot);
    put_u32(entries + 4 * size_t(slot), page);
    place_page(tree, page, slot);
  }
  br_set_child_offset(record, uint32_t(listStart));
  br_set_valid_up_to(record, 0, n);
  page_blocks_free(tree, list);
  return true;
}

uint32_t stored_slot_hint(ZoTree *tree, const uint8_t *record) {
  uint32_t hint = rec_slot_hint(record);
  uint32_t parent = rec_parent(record);
  if (rec_level(record) != 0 || parent == 0 || !tree->nodeTable) return hint;
  uint8_t *parentRecord = node_pin_in_table(tree, parent);
  if (!parentRecord) return hint;
  uint32_t slot = hint;
  if (br_in_blocks(parentRecord) &&
      !page_blocks_slot(br_page_blocks(parentRecord), rec_index(record), rec_locator(record), &slot)) {
    slot = hint;
  }
  node_release(tree, parent);
  return slot;
}
