// UTF-8 text as the tool reads and shows it: the byte-order mark, the check
// that refuses malformed text with its line, and display widths.
#ifndef WVTREE_UTF8_H
#define WVTREE_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

namespace wvtree {

// text without a leading UTF-8 byte-order mark.
std::string_view skip_bom(std::string_view text);

// Where text first fails to be UTF-8: its 1-based line and column (in
// bytes) and the offending byte. Overlong forms, surrogates and values past
// U+10FFFF count as malformed.
struct Utf8Fault {
  size_t line = 0; // 0: the text is well formed
  size_t column = 0;
  unsigned char byte = 0;
};
Utf8Fault find_utf8_fault(std::string_view text);
// "invalid UTF-8 (byte 0xff at column 3)"
std::string describe(const Utf8Fault &fault);

// Columns that text takes on a terminal, by the C library's wcwidth under
// a UTF-8 locale: 2 for wide characters, 0 for combining ones, 1 for the
// rest and for whatever it does not know. Without a UTF-8 locale, each
// character counts as one column. text must be UTF-8.
size_t display_width(std::string_view text);

// text in at most width columns: whole, or cut to whole characters (their
// combining marks kept) and ended with an ellipsis.
std::string cut_to_width(std::string_view text, size_t width);
// text padded with spaces to width columns (text must not be wider).
std::string pad_to_width(std::string_view text, size_t width);

} // namespace wvtree

#endif
