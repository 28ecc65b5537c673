// The built-in stream operations over real files, used when a caller passes
// no stream table. Handles are small non-negative integers, the lowest free
// slot first, from one process-wide table of open files (256 slots) guarded
// by a lock: trees on different threads may save at once. The stream name
// is a NUL-terminated path. I/O is buffered; a handle made by create only
// writes, one made by open only reads.
#ifndef WVTREEN_PLATFORM_FILESTREAM_H
#define WVTREEN_PLATFORM_FILESTREAM_H

#include "wvtreen.h"

// Creates or truncates a file for writing; the handle, ZOTREE_E_PARAM for a
// null name, ZOTREE_E_NOMEM when the table is full, ZOTREE_E_NOTFOUND when
// the file cannot be made.
int32_t ZOTREE_CALL file_create(const void *name, uint32_t, uint32_t, uint32_t, uint32_t);
// Deletes the file; 0, ZOTREE_E_PARAM for a null name or ZOTREE_E_NODELETE.
int32_t ZOTREE_CALL file_remove(const void *name, uint32_t);
// Opens a file for reading; the handle, ZOTREE_E_PARAM, ZOTREE_E_NOMEM or
// ZOTREE_E_NOTFOUND as for create.
int32_t ZOTREE_CALL file_open(const void *name, uint32_t, uint32_t, uint32_t, uint32_t);
// Flushes and closes, freeing the handle; 0, ZOTREE_E_PARAM when the handle
// is not open, ZOTREE_E_NOTFOUND when the flush failed.
int32_t ZOTREE_CALL file_close(int32_t handle);
// 0 when every byte was written; ZOTREE_E_PARAM for a handle not open for
// writing (or null bytes), ZOTREE_E_NOTFOUND when the file took fewer bytes.
int32_t ZOTREE_CALL file_write(int32_t handle, const void *bytes, uint32_t length);
// Bytes read, fewer than asked only at the end (or on a read error); a
// handle not open for reading reads 0.
int32_t ZOTREE_CALL file_read(int32_t handle, void *bytes, uint32_t length);
// Only stored in the table; does nothing.
void ZOTREE_CALL file_extra(void);

// The table of the seven services in the order of ZoTreeStreamOps, tag 3.
const ZoTreeStreamOps *builtin_stream_ops();

#endif
