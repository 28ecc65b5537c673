// The status texts (held once in status_texts.def) and wvtreenLoadString,
// which serves them to native clients as the string table does on Windows.
#include "resources/status_texts.h"

#include <cstring>

#include "wvtreen.h"

namespace {
struct StatusText {
  uint32_t id;
  const char *text;
};

constexpr StatusText kStatusTexts[] = {
#define X(id, text) {id, text},
#include "resources/status_texts.def"
#undef X
};
} // namespace

const char *status_text(uint32_t id) {
  for (const StatusText &entry : kStatusTexts)
    if (entry.id == id) return entry.text;
  return nullptr;
}

#if !defined(_WIN32)
int32_t wvtreenLoadString(uint32_t id, char *buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  const char *text = status_text(id);
  size_t n = text ? std::strlen(text) : 0;
  if (n > size_t(size) - 1) n = size_t(size) - 1;
  std::memcpy(buffer, text ? text : "", n);
  buffer[n] = '\0';
  return int32_t(n);
}
#endif
