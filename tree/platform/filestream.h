// The built-in stream operations over real files, used when a caller passes
// no stream table. Handles are small non-negative integers from one
// process-wide table of open files, guarded by a mutex (trees on different
// threads may save at once). The stream name is a NUL-terminated path.
#ifndef WVTREEN_PLATFORM_FILESTREAM_H
#define WVTREEN_PLATFORM_FILESTREAM_H

#include "wvtreen.h"

// Creates or truncates a file for writing; handle or ZOTREE_E_NOTFOUND.
int32_t ZOTREE_CALL file_create(const void *name, uint32_t, uint32_t, uint32_t, uint32_t);
// Deletes the file; 0 or ZOTREE_E_NODELETE.
int32_t ZOTREE_CALL file_remove(const void *name, uint32_t);
// Opens a file for reading; handle or ZOTREE_E_NOTFOUND.
int32_t ZOTREE_CALL file_open(const void *name, uint32_t, uint32_t, uint32_t, uint32_t);
// Flushes and closes; 0, or a negative status when the flush failed or the
// handle is not open.
int32_t ZOTREE_CALL file_close(int32_t handle);
// 0 when every byte was written, else a negative status.
int32_t ZOTREE_CALL file_write(int32_t handle, const void *bytes, uint32_t length);
// Bytes read, fewer than asked only at the end; a bad handle reads 0.
int32_t ZOTREE_CALL file_read(int32_t handle, void *bytes, uint32_t length);
void ZOTREE_CALL file_extra(void);

// The table of the seven services in the order of ZoTreeStreamOps, tag 3.
const ZoTreeStreamOps *builtin_stream_ops();

#endif
