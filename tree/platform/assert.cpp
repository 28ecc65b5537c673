// The report of a failed integrity check (platform/assert.h).
#include "platform/assert.h"

#include <cstdio>
#include <cstdlib>

void assert_failed(const char *condition, const char *file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}
