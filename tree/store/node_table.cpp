// The node table (store/node_table.h): levels made on demand, records made,
// replaced and dropped, hidden records kept.
#include "store/node_table.h"

#include <cstring>

#include "platform/alloc.h"
#include "platform/assert.h"

namespace {

// Grows the low directory to cover index; false when memory is exhausted
// (the directory stays as it was).
bool low_cover(NodeTable *table, uint32_t index) {
  uint32_t need = (index >> kLeafBits) + 1;
  uint32_t leaves = table->lowLeaves;
  while (leaves < need) leaves *= 2;
  auto *grown = static_cast<TableLeaf **>(arena_alloc(size_t(leaves) * sizeof(TableLeaf *), true));
  if (!grown) return false;
  std::memcpy(grown, table->low, size_t(table->lowLeaves) * sizeof(TableLeaf *));
  arena_release(table->low);
  table->low = grown;
  table->lowLeaves = leaves;
  return true;
}

// The leaf slot of index, making its levels when missing; null when memory
// is exhausted (nothing is left half made).
uint8_t **slot_made(NodeTable *table, uint32_t index) {
  TableLeaf **leaf = nullptr;
  if (index < kLowIndices) {
    if ((index >> kLeafBits) >= table->lowLeaves && !low_cover(table, index)) return nullptr;
    leaf = &table->low[index >> kLeafBits];
  } else {
    if (!table->top) {
      table->top = static_cast<TableMid **>(arena_alloc(kTopSlots * sizeof(TableMid *), true));
      if (!table->top) return nullptr;
    }
    TableMid *&mid = table->top[index >> (kLeafBits + kMidBits)];
    if (!mid) {
      mid = static_cast<TableMid *>(arena_alloc(sizeof(TableMid), true));
      if (!mid) return nullptr;
    }
    leaf = &mid->leaf[(index >> kLeafBits) & (kMidSlots - 1)];
  }
  if (!*leaf) {
    *leaf = static_cast<TableLeaf *>(arena_alloc(sizeof(TableLeaf), true));
    if (!*leaf) return nullptr;
  }
  return &(*leaf)->record[index & (kLeafSlots - 1)];
}

// The leaf slot of index when its levels exist, else null.
uint8_t **slot_of(NodeTable *table, uint32_t index) {
  TableLeaf *leaf = nullptr;
  if ((index >> kLeafBits) < table->lowLeaves) {
    leaf = table->low[index >> kLeafBits];
  } else if (index >= kLowIndices && table->top) {
    TableMid *mid = table->top[index >> (kLeafBits + kMidBits)];
    leaf = mid ? mid->leaf[(index >> kLeafBits) & (kMidSlots - 1)] : nullptr;
  }
  return leaf ? &leaf->record[index & (kLeafSlots - 1)] : nullptr;
}

// Room for one more hidden record; false when memory is exhausted.
bool hidden_room(NodeTable *table) {
  if (table->hiddenCount < table->hiddenRoom) return true;
  uint32_t room = table->hiddenRoom ? table->hiddenRoom * 2 : 8;
  if (room < table->hiddenRoom) return false;
  auto *grown = static_cast<HiddenRecord *>(arena_alloc(size_t(room) * sizeof(HiddenRecord), false));
  if (!grown) return false;
  if (table->hiddenCount)
    std::memcpy(grown, table->hidden, size_t(table->hiddenCount) * sizeof(HiddenRecord));
  arena_release(table->hidden);
  table->hidden = grown;
  table->hiddenRoom = room;
  return true;
}

} // namespace

// ---- Making and destroying ----

int32_t table_make(ZoTree *tree) {
  auto *table = static_cast<NodeTable *>(local_alloc(sizeof(NodeTable), true));
  if (!table) return ZOTREE_E_NOMEM;
  table->low = static_cast<TableLeaf **>(arena_alloc(kLowFirstLeaves * sizeof(TableLeaf *), true));
  if (!table->low) {
    local_release(table);
    return ZOTREE_E_NOMEM;
  }
  table->lowLeaves = kLowFirstLeaves;
  tree->nodeTable = table;
  return 0;
}

void table_destroy(NodeTable *table) {
  if (!table) return;
  // Every record goes, pinned or not: nothing can use the table afterwards.
  seam_give_blocks(table->recordCount);
  arena_release_all(&table->arena);
  for (uint32_t m = 0; m < table->lowLeaves; ++m) arena_release(table->low[m]);
  arena_release(table->low);
  for (uint32_t t = 1; table->top && t < kTopSlots; ++t) {
    TableMid *mid = table->top[t];
    if (!mid) continue;
    for (uint32_t m = 0; m < kMidSlots; ++m) arena_release(mid->leaf[m]);
    arena_release(mid);
  }
  arena_release(table->top);
  arena_release(table->hidden);
  local_release(table);
}

// ---- Records ----

uint8_t *table_record_new(NodeTable *table, uint32_t index, uint32_t size, bool zero) {
  if (!seam_take_block()) return nullptr;
  uint8_t **slot = slot_made(table, index);
  if (slot && *slot && !hidden_room(table)) slot = nullptr;
  uint8_t *record = slot ? arena_record_new(&table->arena, size, zero) : nullptr;
  if (!record) {
    seam_give_blocks(1);
    return nullptr;
  }
  if (*slot) table->hidden[table->hiddenCount++] = HiddenRecord{index, *slot};
  *slot = record;
  ++table->recordCount;
  return record;
}

uint8_t *table_record_spare(NodeTable *table, uint32_t size) {
  if (!seam_take_block()) return nullptr;
  uint8_t *record = arena_record_new(&table->arena, size, false);
  if (!record) seam_give_blocks(1);
  return record;
}

void table_record_replace(NodeTable *table, uint32_t index, uint8_t *record) {
  uint8_t **slot = slot_of(table, index);
  WVTREEN_ASSERT(slot && *slot);
  arena_record_free(&table->arena, *slot);
  *slot = record;
  seam_give_blocks(1);
}

void table_record_drop(NodeTable *table, uint32_t index) {
  uint8_t **slot = slot_of(table, index);
  if (!slot || !*slot) return;
  arena_record_free(&table->arena, *slot);
  *slot = nullptr;
  // The newest hidden record of index is the newest again.
  for (uint32_t h = table->hiddenCount; h-- > 0;) {
    if (table->hidden[h].index != index) continue;
    *slot = table->hidden[h].record;
    std::memmove(&table->hidden[h], &table->hidden[h + 1],
                 size_t(table->hiddenCount - h - 1) * sizeof(HiddenRecord));
    --table->hiddenCount;
    break;
  }
  --table->recordCount;
  seam_give_blocks(1);
}
