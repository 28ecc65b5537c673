// Node access (store/node_access.h): pin and release, the bad-node message,
// record allocation and resize, node creation and freeing (the two call
// each other: a refused creation frees the node, and a pin of the root
// creates it), and ZoTreeNodeFree.
#include "store/node_access.h"

#include <cstring>

#include "platform/alloc.h"
#include "platform/localize.h"
#include "platform/message.h"
#include "platform/numtext.h"
#include "store/handle.h"
#include "store/node_table.h"
#include "store/notify.h"
#include "store/record.h"

// ---- The bad-node message ----

namespace {

constexpr char kBadNodeText[] = "Bad node! (index %ld).";
constexpr char kBadNodeCaption[] = "ZoTreeNodeLock";
// The message is cut at 39 characters and its NUL.
constexpr size_t kBadNodeRoom = 40;

// Length of the conversion at text[0] == '%' when it is one that can stand
// for the index (%d, %i, %u, optionally with l), else 0.
size_t index_conversion_length(const char *text) {
  size_t n = 1;
  if (text[n] == 'l') ++n;
  return (text[n] == 'd' || text[n] == 'i' || text[n] == 'u') ? n + 1 : 0;
}

// True when text has exactly one conversion, an index conversion, and
// otherwise only plain characters and "%%". A translation is a client's text
// and must never make the formatting look for arguments that are not there.
bool is_index_template(const char *text) {
  int conversions = 0;
  for (size_t i = 0; text[i];) {
    if (text[i] != '%') {
      ++i;
    } else if (text[i + 1] == '%') {
      i += 2;
    } else {
      size_t n = index_conversion_length(text + i);
      if (n == 0) return false;
      ++conversions;
      i += n;
    }
  }
  return conversions == 1;
}

// Writes templ with its conversion replaced by index, as an unsigned 32-bit
// number, into out (kBadNodeRoom bytes), cut at kBadNodeRoom - 1 characters.
// templ must have passed is_index_template. The index is formatted by the
// platform's number text, never by a printf-style call on the client's text.
void format_index_template(char *out, const char *templ, uint32_t index) {
  char digits[11];
  size_t used = 0;
  auto put = [&](char c) {
    if (used < kBadNodeRoom - 1) out[used++] = c;
  };
  for (size_t i = 0; templ[i];) {
    if (templ[i] != '%') {
      put(templ[i++]);
    } else if (templ[i + 1] == '%') {
      put('%');
      i += 2;
    } else {
      text_unsigned(digits, index);
      for (const char *d = digits; *d; ++d) put(*d);
      i += index_conversion_length(templ + i);
    }
  }
  out[used] = '\0';
}

// Hands the message to the tree's receiver: the client's handler when one
// was installed (none: silent), else the platform's display.
void deliver_message(const ZoTree *tree, const char *text, const char *caption) {
#if !defined(_WIN32)
  if (tree->messages.installed) {
    if (tree->messages.handler) tree->messages.handler(tree->messages.context, caption, text);
    return;
  }
#else
  (void)tree;
#endif
  show_message(text, caption);
}

// Shows "Bad node! (index N)." or its translation. The translation is read
// into scratch of the size the lookup gives; when that scratch cannot be had
// or the text is no usable template, the English text serves.
void show_bad_node(const ZoTree *tree, uint32_t index) {
  uint32_t size = 0;
  const void *translation = loc_lookup(kBadNodeText, &size);
  char *scratch = size ? static_cast<char *>(block_alloc(size, false)) : nullptr;
  const char *templ = kBadNodeText;
  if (scratch) {
    if (translation) {
      loc_copy(scratch, translation, size);
    } else {
      std::strncpy(scratch, kBadNodeText, size);
    }
    scratch[size - 1] = '\0';
    if (is_index_template(scratch)) templ = scratch;
  }
  char text[kBadNodeRoom];
  format_index_template(text, templ, index);
  block_release(scratch);
  deliver_message(tree, text, kBadNodeCaption);
}

// The table of tree, made on first use. ZOTREE_E_NOMEM.
int32_t ensure_table(ZoTree *tree) {
  if (tree->nodeTable) return 0;
  return table_make(tree);
}

} // namespace

// ---- Pin and release ----

int32_t node_pin_slow(ZoTree *tree, uint32_t index, uint8_t **record) {
  if (!tree || index == 0 || !record) return ZOTREE_E_PARAM;
  *record = nullptr;
  int32_t status = ensure_table(tree);
  if (status != 0) return status;
  if ((*record = node_pin_in_table(tree, index))) return 0;
  if (index == 1) {
    status = node_create(tree, 1, 1);
    if (status != 0) return status;
    if ((*record = node_pin_in_table(tree, index))) return 0;
    return ZOTREE_E_PARAM;
  }
  show_bad_node(tree, index);
  return ZOTREE_E_PARAM;
}

int32_t node_pin_listed_slow(ZoTree *tree, uint32_t index, uint8_t **record) {
  if (!tree || index == 0 || !record) return ZOTREE_E_PARAM;
  *record = nullptr;
  int32_t status = ensure_table(tree);
  if (status != 0) return status;
  if ((*record = node_pin_in_table(tree, index))) return 0;
  show_bad_node(tree, index);
  return ZOTREE_E_PARAM;
}

int32_t node_pin_quiet_slow(ZoTree *tree, uint32_t index, uint8_t **record) {
  if (!tree || index == 0 || !record) return ZOTREE_E_PARAM;
  *record = nullptr;
  // Without a table there is no record to find, and none is made here.
  if (!tree->nodeTable) return ZOTREE_E_PARAM;
  *record = node_pin_in_table(tree, index);
  return *record ? 0 : ZOTREE_E_PARAM;
}

// ---- Records ----

namespace {

// The record size for level and capacity, or 0 when it would not fit an
// record's 32-bit size.
uint32_t checked_record_size(uint32_t level, uint32_t capacity) {
  size_t size = record_size(level, capacity);
  return size > UINT32_MAX - 64 ? 0 : uint32_t(size);
}

// Takes the newest record of index away again when nothing pins it. Used
// after a refused high-water notification: the record is found by index
// because the notification may have replaced it. Nothing pins it in fact:
// it is new, and the notification's calls gave back every pin they took.
void drop_unpinned(ZoTree *tree, uint32_t index) {
  if (!tree->nodeTable) return;
  uint8_t *found = table_find(tree->nodeTable, index);
  if (!found || arena_pins(found) != 0) return;
  table_record_drop(tree->nodeTable, index);
}

} // namespace

int32_t record_allocate(ZoTree *tree, uint32_t index, uint32_t level, uint32_t capacity) {
  // A level above kMaxLevel would not fit the level byte and would not match
  // the record's size; index 0 could never be pinned.
  if (!tree || index == 0 || level > kMaxLevel) return ZOTREE_E_PARAM;
  ++tree->changes;
  uint32_t size = checked_record_size(level, capacity);
  if (size == 0) return ZOTREE_E_NOMEM;
  int32_t status = ensure_table(tree);
  if (status != 0) return status;
  uint8_t *record = table_record_new(tree->nodeTable, index, size, true);
  if (!record) return ZOTREE_E_NOMEM;
  rec_set_index(record, index);
  rec_set_level(record, uint8_t(level));
  if (index < tree->highWater) return 0;
  tree->highWater = index + kHighWaterLead;
  status = notify_high_water(tree, tree->highWater);
  // A refused record must not stay behind uninitialised: for index 1 the
  // next access would take it for the root.
  if (status < 0) drop_unpinned(tree, index);
  return status;
}

int32_t record_resize(ZoTree *tree, uint32_t index, uint32_t level, uint32_t capacity) {
  if (!tree || level > kMaxLevel) return ZOTREE_E_PARAM;
  uint32_t size = checked_record_size(level, capacity);
  int32_t status = ensure_table(tree);
  if (status != 0) return status;
  uint8_t *old = table_find(tree->nodeTable, index);
  if (!old) return ZOTREE_E_NOTFOUND;
  if (size == 0) return ZOTREE_E_NOMEM;
  uint8_t *record = table_record_spare(tree->nodeTable, size);
  if (!record) return ZOTREE_E_NOMEM;
  uint32_t oldSize = arena_record_size(old);
  uint32_t kept = oldSize < size ? oldSize : size;
  std::memcpy(record, old, kept);
  std::memset(record + kept, 0, size - kept);
  arena_set_pins(record, arena_pins(old));
  table_record_replace(tree->nodeTable, index, record);
  return 0;
}

// ---- Node creation ----

int32_t node_create(ZoTree *tree, uint32_t index, uint32_t level) {
  int32_t status = record_allocate(tree, index, level, 1);
  if (status < 0) return status;
  uint8_t *record = nullptr;
  status = node_pin_quiet(tree, index, &record);
  if (status != 0) {
    node_free(tree, index);
    return status;
  }
  // The high-water notification came before this and may already have put
  // children into the new branch (it can reach the root, or compute the
  // index from the mark): a capacity set by that growth stays.
  if (level != 0) {
    br_set_child_offset(record, branch_child_list_offset(level));
    if (br_child_capacity(record) == 0) br_set_child_capacity(record, 1);
  }
  // Released before the client hears of the node, which may pin or resize it.
  node_release(tree, index);
  status = notify_node_created(tree, index, level);
  if (status != 0) {
    node_free(tree, index);
    return status;
  }
  return 0;
}

// ---- Freeing ----

namespace {

// The child at slot of index and whether the walk should free it: false
// past the last child, for a child already detached (freed before, or an
// ancestor met again in a damaged tree), so no node is visited twice, and
// for a child not exactly one level below, so the recursion goes down a
// level per call and never deeper than 256 calls. A child without a record
// is still handed on, so its failure is reported.
bool next_child_to_free(ZoTree *tree, uint32_t index, uint32_t slot, bool *past_end, uint32_t *child) {
  uint8_t *record = nullptr;
  *past_end = true;
  if (node_pin_quiet(tree, index, &record) != 0) return false;
  uint32_t level = rec_level(record);
  if (slot < listed_children(record)) {
    *past_end = false;
    *child = list_child(record, slot);
  }
  node_release(tree, index);
  if (*past_end) return false;
  uint8_t *childRecord = nullptr;
  if (node_pin_quiet(tree, *child, &childRecord) != 0) return true;
  bool descend = !rec_is_detached(childRecord) && rec_level(childRecord) + 1u == level;
  node_release(tree, *child);
  return descend;
}

} // namespace

int32_t node_free(ZoTree *tree, uint32_t node) {
  if (tree) ++tree->changes;
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  rec_set_detached(record, true);
  node_release(tree, node);

  // The child count is read afresh before each step: a notification may
  // change the list. Nothing stays pinned across the recursion.
  int32_t childStatus = 0;
  bool pastEnd = false;
  for (uint32_t slot = 0; !pastEnd; ++slot) {
    uint32_t child = 0;
    if (!next_child_to_free(tree, node, slot, &pastEnd, &child)) continue;
    int32_t s = node_free(tree, child);
    if (s != 0) childStatus = s;
  }

  bool sent = false;
  int32_t freed = notify_node_freed(tree, node, &sent);
  return sent ? freed : childStatus;
}

// ---- Export of node_free ----

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNodeFree(ZoTree *tree, uint32_t node) {
  EXPORT_PIN_CHECK(tree);
  return node_free(tree, node);
}
