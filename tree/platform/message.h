// The one visible report of the library: a task-modal message box with no
// owner on Windows; one line "caption: text" on standard error elsewhere.
#ifndef WVTREEN_PLATFORM_MESSAGE_H
#define WVTREEN_PLATFORM_MESSAGE_H

void show_message(const char *text, const char *caption);

#endif
