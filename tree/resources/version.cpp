// wvtreenVersion: the library's own version, fixed when it is compiled
// from the macros of the header it was built with.
#include "wvtreen.h"

#if !defined(_WIN32)
const char *wvtreenVersion(int32_t *major, int32_t *minor, int32_t *patch) {
  if (major) *major = WVTREEN_VERSION_MAJOR;
  if (minor) *minor = WVTREEN_VERSION_MINOR;
  if (patch) *patch = WVTREEN_VERSION_PATCH;
  return WVTREEN_VERSION_STRING;
}
#endif
