// The bad-node message's display (platform/message.h).
#include "platform/message.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#endif

// Shows text under caption and waits for the user on Windows (task-modal,
// no owner window); elsewhere writes "caption: text" and a line feed to
// standard error as one call, so lines of concurrent trees do not mix. A
// null text or caption shows as empty.
void show_message(const char *text, const char *caption) {
  if (!text) text = "";
  if (!caption) caption = "";
#if defined(_WIN32)
  MessageBoxA(nullptr, text, caption, MB_OK | MB_TASKMODAL);
#else
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
#endif
}
