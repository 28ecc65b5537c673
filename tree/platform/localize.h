// Translations of English texts. By default none exists; tests install some
// through the seam below. Callers reserve the size that the lookup gives, then
// either copy the translation or copy that many bytes of the English text.
#ifndef WVTREEN_PLATFORM_LOCALIZE_H
#define WVTREEN_PLATFORM_LOCALIZE_H

#include <cstdint>

// Returns a handle to the translation of english, or null when there is
// none (or english is null); *size, when size is not null, always receives
// the bytes to reserve for the text, terminator included: the translation's
// length + 1, or strlen(english) + 1 when there is no translation.
const void *loc_lookup(const char *english, uint32_t *size);
// Copies the translation into dest (size bytes), cut to size - 1 bytes and
// always NUL-terminated (a null handle gives an empty text); returns dest.
// Writes nothing when dest is null or size is 0.
char *loc_copy(char *dest, const void *handle, uint32_t size);

// ---- Seam for tests (per thread) ----
// Installs (translated non-null) or removes a translation of english. Only
// the pointers are kept: both texts must outlive the installation. False
// when english is null or the table (16 entries) is full.
bool loc_set_translation(const char *english, const char *translated);
// Removes every translation installed on this thread.
void loc_clear_translations();

#endif
