/**
 * \file wvtreen_status.h
 * \brief The text of a wvtreen status, the same way in both builds.
 *
 * wvtreen_status.h: the text of a wvtreen status, the same way in both
 * builds. Header-only C99 (usable from C and C++); it adds no export.
 *
 * The texts live in two places: natively in the library, behind
 * wvtreenLoadString; on Windows in wvtreen.dll's string table, which
 * wvtreenLoadString does not exist to read. wvtreen_status_text hides the
 * difference, so a client written against it builds for both:
 *
 * \code
 *     char text[80];
 *     wvtreen_status_text(status, text, (int32_t)sizeof text);
 * \endcode
 *
 * On Windows it finds the module that holds ZoTreeNew (wvtreen.dll, or the
 * program itself when it links the static library with the string table),
 * without taking a reference on it, and reads the table there with
 * LoadStringA. That needs <windows.h>, which this header includes on
 * Windows (with NOMINMAX, so that std::min and std::max stay usable); that
 * is why the helper is not in wvtreen.h.
 */
#ifndef WVTREEN_STATUS_H
#define WVTREEN_STATUS_H

#include <stdint.h>

#include "wvtreen.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#define WVTREEN_STATUS_UNDEF_NOMINMAX
#endif
#include <windows.h>
#ifdef WVTREEN_STATUS_UNDEF_NOMINMAX
#undef NOMINMAX
#undef WVTREEN_STATUS_UNDEF_NOMINMAX
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Copies the library's text of a status.
 * \param status a ZOTREE_E_* code, or its absolute value.
 * \param[out] text receives the text, cut to size - 1 bytes and terminated;
 *   the empty text for a status without one (0, a notification's own
 *   result, an unknown code).
 * \param size the bytes of text.
 * \return the bytes copied, terminator not counted; 0 for a status without
 *   a text, and, with nothing written, for a size of 0 or less or a null
 *   text. */
static inline int32_t wvtreen_status_text(int32_t status, char *text, int32_t size) {
  uint32_t id = status < 0 ? 0u - (uint32_t)status : (uint32_t)status;
  if (!text || size <= 0) return 0;
  text[0] = '\0';
#if defined(_WIN32)
  {
    HMODULE module = 0;
    int copied = 0;
    /* An id above 65,535 names no string (LoadStringA takes 16 bits). */
    if (id == 0 || id > 0xFFFFu) return 0;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)(uintptr_t)&ZoTreeNew, &module))
      return 0;
    copied = LoadStringA(module, (UINT)id, text, (int)size);
    if (copied <= 0) {
      text[0] = '\0';
      return 0;
    }
    return (int32_t)copied;
  }
#else
  return wvtreenLoadString(id, text, size);
#endif
}

#ifdef __cplusplus
}
#endif

#endif /* WVTREEN_STATUS_H */
