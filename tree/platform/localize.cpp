// Translations of English texts (platform/localize.h) and their test seam.
#include "platform/localize.h"

#include <cstring>

// No translation source exists in this build: every lookup misses unless a
// test has installed one on its own thread. The entries point at the
// caller's texts, so nothing is allocated and nothing outlives the thread.
namespace {
struct Translation {
  const char *english;    // the key, compared whole
  const char *translated; // the text handed out as the lookup's handle
};

constexpr int kMaxTranslations = 16;
thread_local Translation installed[kMaxTranslations];
thread_local int installed_count = 0;

// The slot holding english, or -1.
int find_translation(const char *english) {
  for (int i = 0; i < installed_count; ++i)
    if (std::strcmp(installed[i].english, english) == 0) return i;
  return -1;
}
} // namespace

// The handle is the translated text itself; a miss gives null and the size
// of the English text, so callers can always fall back to copying it.
const void *loc_lookup(const char *english, uint32_t *size) {
  const char *text = nullptr;
  if (english) {
    int slot = find_translation(english);
    if (slot >= 0) text = installed[slot].translated;
  }
  if (size) {
    const char *measured = text ? text : (english ? english : "");
    *size = static_cast<uint32_t>(std::strlen(measured) + 1);
  }
  return text;
}

// Copies at most size - 1 bytes of the translation and always terminates; a
// null handle copies an empty text. Writes nothing when dest is null or size
// is 0.
char *loc_copy(char *dest, const void *handle, uint32_t size) {
  if (!dest || size == 0) return dest;
  const char *text = handle ? static_cast<const char *>(handle) : "";
  size_t length = std::strlen(text);
  if (length > size - 1) length = size - 1;
  std::memcpy(dest, text, length);
  dest[length] = '\0';
  return dest;
}

// Replaces, adds or (translated null) removes the entry for english; false
// when english is null or the table is full.
bool loc_set_translation(const char *english, const char *translated) {
  if (!english) return false;
  int slot = find_translation(english);
  if (!translated) {
    if (slot >= 0) installed[slot] = installed[--installed_count];
    return true;
  }
  if (slot < 0) {
    if (installed_count == kMaxTranslations) return false;
    slot = installed_count++;
  }
  installed[slot] = {english, translated};
  return true;
}

// Removes every translation installed on this thread.
void loc_clear_translations() { installed_count = 0; }
