// UTF-8 text (utf8.h): the byte-order mark, well-formedness, display widths.
#include "utf8.h"

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <locale.h>

namespace wvtree {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr char32_t kBad = 0xFFFFFFFF;

// Length of the sequence that lead starts, 0 for a byte that starts none.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes the character at text[at], advancing at; kBad for a malformed one
// (at then moves one byte).
char32_t decode(std::string_view text, size_t &at) {
  auto lead = static_cast<unsigned char>(text[at]);
  size_t n = sequence_length(lead);
  if (n == 0 || at + n > text.size()) {
    ++at;
    return kBad;
  }
  char32_t value = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kBad;
    }
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++at;
    return kBad;
  }
  at += n;
  return value;
}

// The UTF-8 C locale, made once; null where the system has none.
locale_t utf8_locale() {
  static locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return made ? made : newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(nullptr));
  }();
  return locale;
}

// The C library's wcwidth, read under the UTF-8 locale in this thread only.
class WidthReader {
public:
  WidthReader() : locale_(utf8_locale()), previous_(locale_ ? uselocale(locale_) : locale_t(nullptr)) {}
  ~WidthReader() {
    if (locale_) uselocale(previous_);
  }
  WidthReader(const WidthReader &) = delete;
  WidthReader &operator=(const WidthReader &) = delete;

  size_t columns(char32_t c) const {
    if (!locale_ || c == kBad) return 1;
    int width = wcwidth(wchar_t(c));
    return width < 0 ? 1 : size_t(width);
  }

private:
  locale_t locale_;
  locale_t previous_;
};

} // namespace

std::string_view skip_bom(std::string_view text) {
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

Utf8Fault find_utf8_fault(std::string_view text) {
  size_t line = 1, lineStart = 0;
  for (size_t at = 0; at < text.size();) {
    size_t start = at;
    if (text[at] == '\n') {
      ++line;
      lineStart = ++at;
      continue;
    }
    if (decode(text, at) == kBad)
      return {line, start - lineStart + 1, static_cast<unsigned char>(text[start])};
  }
  return {};
}

std::string describe(const Utf8Fault &fault) {
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02x", fault.byte);
  return std::string("invalid UTF-8 (byte ") + byte + " at column " + std::to_string(fault.column) + ")";
}

size_t display_width(std::string_view text) {
  WidthReader reader;
  size_t width = 0;
  for (size_t at = 0; at < text.size();) width += reader.columns(decode(text, at));
  return width;
}

std::string cut_to_width(std::string_view text, size_t width) {
  if (display_width(text) <= width) return std::string(text);
  if (width == 0) return {};
  WidthReader reader;
  std::string out;
  size_t used = 0;
  for (size_t at = 0; at < text.size();) {
    size_t start = at;
    size_t columns = reader.columns(decode(text, at));
    if (used + columns > width - 1) break; // the ellipsis takes the last column
    used += columns;
    out.append(text.substr(start, at - start));
  }
  return out + "\u2026";
}

std::string pad_to_width(std::string_view text, size_t width) {
  size_t used = display_width(text);
  return std::string(text) + std::string(used < width ? width - used : 0, ' ');
}

} // namespace wvtree
