// Number-to-text services (platform/numtext.h).
#include "platform/numtext.h"

// Writes value in the given base (lowercase digits) at dest, NUL-terminated;
// returns a pointer to the NUL. Digits are produced backwards into a local
// buffer first, so dest needs only the text's own length plus one.
static char *text_in_base(char *dest, uint32_t value, uint32_t base) {
  static const char digits[] = "0123456789abcdef";
  char reversed[32];
  int length = 0;
  do {
    reversed[length++] = digits[value % base];
    value /= base;
  } while (value != 0);
  while (length > 0) *dest++ = reversed[--length];
  *dest = '\0';
  return dest;
}

// Decimal text of value; null when dest is null.
char *text_unsigned(char *dest, uint32_t value) { return dest ? text_in_base(dest, value, 10) : nullptr; }

// Decimal text of a level number or count; null when dest is null.
char *text_level_count(char *dest, uint32_t value) { return dest ? text_in_base(dest, value, 10) : nullptr; }

// Hexadecimal text of a node index; null when dest is null.
char *text_node_index(char *dest, uint32_t index) { return dest ? text_in_base(dest, index, 16) : nullptr; }
