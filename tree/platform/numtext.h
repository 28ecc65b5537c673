// Number-to-text services. Each writes a NUL-terminated text of the value at
// dest and returns a pointer to that NUL. dest must hold 11 bytes.
#ifndef WVTREEN_PLATFORM_NUMTEXT_H
#define WVTREEN_PLATFORM_NUMTEXT_H

#include <cstdint>

// Unsigned decimal, no leading zeros: "0", "4294967295".
char *text_unsigned(char *dest, uint32_t value);
// Level numbers and counts: unsigned decimal as well.
char *text_level_count(char *dest, uint32_t value);
// The second node-index form: lowercase hexadecimal, no prefix, no leading
// zeros ("ff" for 255), so that it differs visibly from the decimal form.
char *text_node_index(char *dest, uint32_t index);

#endif
