// The built-in file streams (platform/filestream.h) over the C runtime's
// files, with the process-wide table of open files and its lock.
#include "platform/filestream.h"

#include <climits>
#include <cstdio>

#if defined(_WIN32)
// The MinGW-w64 toolchain with Win32 threads has no std::mutex; a slim
// reader/writer lock needs no initialisation call and no cleanup.
#include <windows.h>
#else
#include <mutex>
#endif

// ---- The table of open files (the one process-wide state) ----
//
// A handle is the slot number. Every service holds the lock for its whole
// run, I/O included: a thread that closes a handle while another still
// writes through it must never free the FILE under the writer. Saves are
// short and buffered, so the serialisation costs little.

namespace {
constexpr int32_t kMaxOpenFiles = 256;
// 64 KiB per file: a save issues one write of 14 to a few hundred bytes per
// node, so the buffer turns thousands of calls into one system call.
constexpr size_t kFileBufferBytes = 64 * 1024;

struct OpenFile {
  FILE *file;   // null when the slot is free
  bool writing; // made by create (write only) rather than open (read only)
};

OpenFile open_files[kMaxOpenFiles];

#if defined(_WIN32)
SRWLOCK table_lock_word = SRWLOCK_INIT;
void table_lock() { AcquireSRWLockExclusive(&table_lock_word); }
void table_unlock() { ReleaseSRWLockExclusive(&table_lock_word); }
#else
std::mutex table_mutex;
void table_lock() { table_mutex.lock(); }
void table_unlock() { table_mutex.unlock(); }
#endif

// Opens name with mode and files it in the lowest free slot. Returns the
// handle, ZOTREE_E_PARAM for a null name, ZOTREE_E_NOMEM when every slot is
// taken, ZOTREE_E_NOTFOUND when the file cannot be opened.
int32_t table_open(const void *name, const char *mode, bool writing) {
  if (!name) return ZOTREE_E_PARAM;
  table_lock();
  int32_t slot = 0;
  while (slot < kMaxOpenFiles && open_files[slot].file) ++slot;
  int32_t status = slot;
  if (slot == kMaxOpenFiles) {
    status = ZOTREE_E_NOMEM;
  } else {
    FILE *file = std::fopen(static_cast<const char *>(name), mode);
    if (!file) {
      status = ZOTREE_E_NOTFOUND;
    } else {
      std::setvbuf(file, nullptr, _IOFBF, kFileBufferBytes);
      open_files[slot] = {file, writing};
    }
  }
  table_unlock();
  return status;
}

// The open file of handle when it is open in the asked direction, else
// null. Relies on the caller holding the lock.
FILE *file_of_locked(int32_t handle, bool writing) {
  if (handle < 0 || handle >= kMaxOpenFiles) return nullptr;
  const OpenFile &slot = open_files[handle];
  return slot.file && slot.writing == writing ? slot.file : nullptr;
}
} // namespace

// ---- The seven services ----

// Makes or truncates name for writing; the four values are unused. The
// handle, or ZOTREE_E_PARAM, ZOTREE_E_NOMEM, ZOTREE_E_NOTFOUND.
int32_t ZOTREE_CALL file_create(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  return table_open(name, "wb", true);
}

// Deletes name; 0, ZOTREE_E_PARAM for a null name, ZOTREE_E_NODELETE when
// the file cannot be deleted.
int32_t ZOTREE_CALL file_remove(const void *name, uint32_t) {
  if (!name) return ZOTREE_E_PARAM;
  return std::remove(static_cast<const char *>(name)) == 0 ? 0 : ZOTREE_E_NODELETE;
}

// Opens name for reading; the four values are unused. The handle, or
// ZOTREE_E_PARAM, ZOTREE_E_NOMEM, ZOTREE_E_NOTFOUND.
int32_t ZOTREE_CALL file_open(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) {
  return table_open(name, "rb", false);
}

// Flushes and closes handle and frees its slot. 0, ZOTREE_E_PARAM for a
// handle that is not open, ZOTREE_E_NOTFOUND when the flush failed (the slot
// is freed all the same).
int32_t ZOTREE_CALL file_close(int32_t handle) {
  table_lock();
  int32_t status = ZOTREE_E_PARAM;
  if (handle >= 0 && handle < kMaxOpenFiles && open_files[handle].file) {
    status = std::fclose(open_files[handle].file) == 0 ? 0 : ZOTREE_E_NOTFOUND;
    open_files[handle] = {nullptr, false};
  }
  table_unlock();
  return status;
}

// Writes length bytes. 0, ZOTREE_E_PARAM for a handle not open for writing
// or null bytes, ZOTREE_E_NOTFOUND when the file takes fewer bytes.
int32_t ZOTREE_CALL file_write(int32_t handle, const void *bytes, uint32_t length) {
  if (length == 0) return 0;
  if (!bytes) return ZOTREE_E_PARAM;
  table_lock();
  int32_t status = ZOTREE_E_PARAM;
  if (FILE *file = file_of_locked(handle, true))
    status = std::fwrite(bytes, 1, length, file) == length ? 0 : ZOTREE_E_NOTFOUND;
  table_unlock();
  return status;
}

// Reads up to length bytes (at most INT32_MAX, so the count stays
// positive). The count read, fewer only at the end of the file or on a read
// error; 0 for a handle not open for reading or null bytes.
int32_t ZOTREE_CALL file_read(int32_t handle, void *bytes, uint32_t length) {
  if (!bytes || length == 0) return 0;
  if (length > INT32_MAX) length = INT32_MAX;
  table_lock();
  size_t count = 0;
  if (FILE *file = file_of_locked(handle, false)) count = std::fread(bytes, 1, length, file);
  table_unlock();
  return static_cast<int32_t>(count);
}

// Only stored in the table; does nothing.
void ZOTREE_CALL file_extra(void) {}

// The built-in table, tag 3, in the field order of ZoTreeStreamOps.
const ZoTreeStreamOps *builtin_stream_ops() {
  static const ZoTreeStreamOps table = {3,          file_create, file_remove, file_open,
                                        file_close, file_write,  file_read,   file_extra};
  return &table;
}
