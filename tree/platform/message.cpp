#include "platform/message.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>

void show_message(const char *text, const char *caption) {
  MessageBoxA(nullptr, text, caption, MB_TASKMODAL);
}
#else
void show_message(const char *text, const char *caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
}
#endif
