// Node text: templates expanded against a node's place in the tree, and the
// "COUNTS" dump of a node's counters.
//
// Tokens, recognised only at the head of the remaining template and only
// while the room for a token's text is more than 3 bytes:
//   "TreeVersion" (any case) or its translation   -> "0"
//   "@n"  the node index in lowercase hexadecimal ("ff" for 255)
//   "@N"  the node index in decimal
//   "@d"  = "@d" followed by d + 1
//   "@de" e >= d: 1-based number of the level-d node among the level-d nodes
//         of its level-e (or higher) ancestor, or of the tree; "1" for e = d
//   "@de" e < d: the number of level-e nodes below the level-d node
// "#" serves for "@" throughout. The node itself is read only by the level
// tokens and the dump.
//
// Choices made here:
//  - Without a size, the expander is told a room of 128 at every position,
//    so tokens expand throughout a long template: the caller has promised
//    room for the whole text, and a template should not stop expanding
//    after 125 characters.
//  - A token whose text needs more bytes than the room is cut to room - 1
//    characters and still consumes the whole token, the same cut that
//    ZoTreeStringEx applies at the end of its output; nothing is written
//    past room bytes.
//  - A room of 0 or less gets nothing written at all (not even the
//    terminator) and expands no token.
//  - The scratch holds one token's text, so it is at most 128 bytes
//    whatever the size: a large output must not cost a large allocation.
//  - "COUNTS" with a non-zero size is cut to size - 1 characters and
//    terminated like any other text; with size 0 the caller's room is
//    trusted, as for every template.
//  - A negative size is refused with ZOTREE_E_PARAM.
//
// The level-token walk changes level by exactly one at every step (up to a
// parent, down to a first child) and treats any other step as "not found",
// so it ends within 255 steps on any tree, however damaged.
#include <cstring>

#include "platform/alloc.h"
#include "platform/localize.h"
#include "platform/numtext.h"
#include "position/find_count.h"
#include "store/counts.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

constexpr char kVersionKeyword[] = "TreeVersion";
constexpr size_t kVersionLength = 11;
constexpr char kCountsTemplate[] = "COUNTS";
// Scratch and room without a size: far more than the longest token text
// (10 digits and a NUL).
constexpr int32_t kTokenRoom = 128;
// Bytes a number text may need, terminator included.
constexpr size_t kNumberText = 12;

// ---- Bounded output ----

// Characters appended to a caller's buffer, never more than limit.
struct TextOut {
  char *out;
  size_t used;  // characters written, terminator not counted
  size_t limit; // characters allowed, terminator not counted
};

// Appends s, cut at the limit.
void text_append(TextOut *text, const char *s) {
  while (*s && text->used < text->limit) text->out[text->used++] = *s++;
}

// Appends value in decimal.
void text_append_unsigned(TextOut *text, uint32_t value) {
  char digits[kNumberText];
  text_unsigned(digits, value);
  text_append(text, digits);
}

// Appends a level number or count in its text form.
void text_append_level(TextOut *text, uint32_t value) {
  char digits[kNumberText];
  text_level_count(digits, value);
  text_append(text, digits);
}

// ---- The counts dump ----

// Writes node's counters: a page's slotHint alone; for a branch of level
// L, the line "L:slotHint", then "l:leadIn/levelCount/validUpTo" for each
// lower level, separated by line feeds. Node access failures, the output
// untouched.
int32_t write_counts(ZoTree *tree, uint32_t node, TextOut *text) {
  uint8_t *record = nullptr;
  int32_t status = node_pin(tree, node, &record);
  if (status != 0) return status;
  uint32_t level = rec_level(record);
  if (level == 0) {
    text_append_unsigned(text, stored_slot_hint(tree, record));
  } else {
    text_append_level(text, level);
    text_append(text, ":");
    text_append_unsigned(text, rec_slot_hint(record));
    for (uint32_t l = level; l-- > 0;) {
      text_append(text, "\n");
      text_append_level(text, l);
      text_append(text, ":");
      text_append_unsigned(text, br_lead_in(record, l));
      text_append(text, "/");
      text_append_unsigned(text, br_level_count(record, l));
      text_append(text, "/");
      text_append_unsigned(text, br_valid_up_to(record, l));
    }
  }
  node_release(tree, node);
  text->out[text->used] = '\0';
  return 0;
}

// ---- Token pieces ----

// Copies text into output, cut to room - 1 characters and terminated.
void put_token_text(char *output, int32_t room, const char *text) {
  size_t n = std::strlen(text);
  if (n > size_t(room) - 1) n = size_t(room) - 1;
  std::memcpy(output, text, n);
  output[n] = '\0';
}

// c in lower case when it is an ASCII capital; the locale plays no part.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Case-insensitive comparison of at most n characters, stopping at a NUL
// in either text: true when equal.
bool equal_ignoring_case(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

// The version keyword into keyword (kVersionLength + 1 bytes): its
// translation when one exists, cut to the characters that are compared,
// else "TreeVersion". Looked up afresh on every call.
void version_keyword(char *keyword) {
  uint32_t size = 0;
  const void *translation = loc_lookup(kVersionKeyword, &size);
  if (translation) {
    loc_copy(keyword, translation, kVersionLength + 1);
  } else {
    std::memcpy(keyword, kVersionKeyword, kVersionLength + 1);
  }
}

// The template characters the version keyword takes at the head of templ,
// or 0 when it is not there. A keyword shorter than 11 characters matches
// only a template that ends right after it.
size_t version_consumed(const char *templ) {
  char keyword[kVersionLength + 1];
  version_keyword(keyword);
  if (keyword[0] == '\0' || !equal_ignoring_case(templ, keyword, kVersionLength)) return 0;
  size_t left = std::strlen(templ);
  return left < kVersionLength ? left : kVersionLength;
}

// True for an ASCII decimal digit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Finds the level-d node on node's line into *found: node itself, its
// ancestor of level d, or the level-d node reached through first children.
// Each step must change the level by exactly one towards d. ZOTREE_E_PATH
// when there is no such node (or a step breaks that rule); node access
// failures.
int32_t find_level_node(ZoTree *tree, uint32_t node, uint32_t d, uint32_t *found) {
  uint32_t cur = node;
  bool first = true;
  uint32_t expected = 0;
  for (;;) {
    if (cur == 0) return ZOTREE_E_PATH;
    uint8_t *record = nullptr;
    int32_t status = node_pin(tree, cur, &record);
    if (status != 0) return status;
    uint32_t level = rec_level(record);
    uint32_t next = 0;
    bool lawful = first || level == expected;
    if (lawful && level < d) {
      next = rec_parent(record);
      expected = level + 1;
    } else if (lawful && level > d) {
      // The record's own size bounds the read, whatever its count says.
      next = listed_children(record) != 0 ? list_child(record, 0) : 0;
      expected = level - 1;
    }
    node_release(tree, cur);
    if (!lawful) return ZOTREE_E_PATH;
    if (level == d) {
      *found = cur;
      return 0;
    }
    cur = next;
    first = false;
  }
}

// The value of the level token (d, e) for node into *value. Walk, count
// and node access failures.
int32_t level_token_value(ZoTree *tree, uint32_t node, uint32_t d, uint32_t e, uint32_t *value) {
  uint32_t x = 0;
  int32_t status = find_level_node(tree, node, d, &x);
  if (status != 0) return status;
  if (e < d) return level_total(tree, x, int32_t(e), value);
  if (e == d) {
    *value = 1;
    return 0;
  }
  uint32_t before = 0;
  status = node_count(tree, x, int32_t(e), &before);
  if (status != 0) return status;
  *value = before + 1;
  return 0;
}

// Expands the "@" or "#" token at templ into output. *consumed stays 0
// when it is no token.
int32_t expand_at_token(ZoTree *tree, uint32_t node, char *output, int32_t room, const char *templ,
                        int32_t *consumed) {
  char text[kNumberText];
  char c = templ[1];
  if (c == 'n' || c == 'N') {
    if (c == 'n') {
      text_node_index(text, node);
    } else {
      text_unsigned(text, node);
    }
    put_token_text(output, room, text);
    *consumed = 2;
    return 0;
  }
  if (!is_digit(c)) return 0;
  uint32_t d = uint32_t(c - '0');
  bool twoDigits = is_digit(templ[2]);
  uint32_t e = twoDigits ? uint32_t(templ[2] - '0') : d + 1;
  uint32_t value = 0;
  int32_t status = level_token_value(tree, node, d, e, &value);
  if (status != 0) return status;
  text_level_count(text, value);
  put_token_text(output, room, text);
  *consumed = twoDigits ? 3 : 2;
  return 0;
}

// Expands the token at the head of templ into output (room bytes):
// *consumed receives the template characters it takes (0: no token),
// *byteLength always 0. Returns 0 when a token was expanded or the head is
// no token; a level token whose node or number is not found gives the walk's
// or count's status (ZOTREE_E_PATH, ZOTREE_E_PARAM, ZOTREE_E_STALE).
int32_t string_token(ZoTree *tree, uint32_t node, char *output, int32_t room, const char *templ,
                     int32_t *consumed, uint32_t *byteLength) {
  *consumed = 0;
  *byteLength = 0;
  if (room <= 0) return 0;
  output[0] = '\0';
  if (!templ || room <= 3) return 0;
  size_t version = version_consumed(templ);
  if (version != 0) {
    put_token_text(output, room, "0");
    *consumed = int32_t(version);
    return 0;
  }
  if (templ[0] != '@' && templ[0] != '#') return 0;
  return expand_at_token(tree, node, output, room, templ, consumed);
}

} // namespace

// Expands templ for node into output (size bytes, terminator included; 0:
// the caller gives enough room). A token that fails is copied as plain
// text. Returns 0; ZOTREE_E_PARAM for a null output or a negative size;
// ZOTREE_E_NOMEM without scratch (output then empty); for "COUNTS", node
// access failures with the output untouched.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeStringEx(ZoTree *tree, uint32_t node, char *output,
                                                          int32_t size, const char *templ,
                                                          const void *reserved1, const void *reserved2) {
  (void)reserved1; // read by no token
  (void)reserved2;
  if (!output || size < 0) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  if (!templ) templ = "";
  size_t limit = size == 0 ? SIZE_MAX : size_t(size) - 1;
  if (std::strcmp(templ, kCountsTemplate) == 0) {
    TextOut text = {output, 0, limit};
    return write_counts(tree, node, &text);
  }
  output[0] = '\0';
  int32_t scratchSize = size != 0 && size < kTokenRoom ? size : kTokenRoom;
  char *scratch = static_cast<char *>(block_alloc(size_t(scratchSize), false));
  if (!scratch) return ZOTREE_E_NOMEM;

  size_t count = 0;
  const char *p = templ;
  while (*p) {
    int32_t room = size == 0 ? kTokenRoom : size - int32_t(count);
    if (room > scratchSize) room = scratchSize;
    int32_t consumed = 0;
    uint32_t byteLength = 0;
    int32_t status = string_token(tree, node, scratch, room, p, &consumed, &byteLength);
    if (status == 0 && consumed != 0) {
      size_t n = std::strlen(scratch);
      if (n > limit - count) n = limit - count;
      std::memcpy(output + count, scratch, n);
      count += n;
      p += consumed;
    } else {
      if (count == limit) break;
      output[count++] = *p++;
    }
  }
  output[count] = '\0';
  block_release(scratch);
  return 0;
}

// string_token. ZOTREE_E_PARAM for a null output, consumed or byteLength.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeStringToken(ZoTree *tree, uint32_t node, char *output,
                                                             int32_t room, const char *templ,
                                                             const void *reserved1, const void *reserved2,
                                                             int32_t *consumed, uint32_t *byteLength) {
  (void)reserved1; // read by no token
  (void)reserved2;
  if (!output || !consumed || !byteLength) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  return string_token(tree, node, output, room, templ, consumed, byteLength);
}

// ZoTreeStringEx without a size.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeString(ZoTree *tree, uint32_t node, char *output,
                                                        const char *templ) {
  return ZoTreeStringEx(tree, node, output, 0, templ, nullptr, "");
}
