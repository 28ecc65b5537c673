// Lookup of the status texts by the absolute value of a status code.
#ifndef WVTREEN_RESOURCES_STATUS_TEXTS_H
#define WVTREEN_RESOURCES_STATUS_TEXTS_H

#include <cstdint>

// The text stored under id, or null when there is none.
const char *status_text(uint32_t id);

#endif
