#include "platform/localize.h"

#include <cstring>
#include <string>
#include <unordered_map>

// Translations live in a per-thread table that only tests fill; a build
// without translations satisfies every caller.
namespace {
thread_local std::unordered_map<std::string, std::string> translations;
} // namespace

const void *loc_lookup(const char *english, uint32_t *size) {
  if (!english) {
    if (size) *size = 1;
    return nullptr;
  }
  auto it = translations.find(english);
  if (it == translations.end()) {
    if (size) *size = uint32_t(std::strlen(english) + 1);
    return nullptr;
  }
  if (size) *size = uint32_t(it->second.size() + 1);
  return &it->second;
}

char *loc_copy(char *dest, const void *handle, uint32_t size) {
  if (!dest || size == 0) return dest;
  const std::string *text = static_cast<const std::string *>(handle);
  size_t n = text ? text->size() : 0;
  if (n > size - 1) n = size - 1;
  if (n) std::memcpy(dest, text->data(), n);
  dest[n] = '\0';
  return dest;
}

void loc_set_translation(const char *english, const char *translated) {
  if (!english) return;
  if (translated)
    translations[english] = translated;
  else
    translations.erase(english);
}

void loc_clear_translations() { translations.clear(); }
