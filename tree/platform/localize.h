// Translations of English texts. By default none exists; tests install some
// through the seam below.
#ifndef WVTREEN_PLATFORM_LOCALIZE_H
#define WVTREEN_PLATFORM_LOCALIZE_H

#include <cstdint>

// Returns a handle to the translation of english, or null when there is
// none; *size always receives the bytes to reserve for the text, terminator
// included (at most strlen(english) + 1 when there is no translation).
const void *loc_lookup(const char *english, uint32_t *size);
// Copies the translation into dest (size bytes), always NUL-terminated;
// returns dest.
char *loc_copy(char *dest, const void *handle, uint32_t size);

// ---- Seam for tests (per thread) ----
// Installs (translated non-null) or removes a translation of english.
void loc_set_translation(const char *english, const char *translated);
void loc_clear_translations();

#endif
