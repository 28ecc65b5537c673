// Helpers both stream directions share (persist/stream.h): the stream table
// in use and the growable scratch for record bytes.
#include "persist/stream.h"

#include "platform/alloc.h"
#include "platform/filestream.h"

// The caller's table, or the built-in file streams when it is null.
const ZoTreeStreamOps *stream_ops_or_builtin(const ZoTreeStreamOps *ops) {
  return ops ? ops : builtin_stream_ops();
}

// Grows to at least size bytes, by half again at least so that a stream of
// ever larger records reallocates only a few times. False on exhaustion,
// the old block kept.
bool scratch_reserve(StreamScratch *scratch, size_t size) {
  if (size <= scratch->capacity) return true;
  size_t grown = scratch->capacity + scratch->capacity / 2;
  size_t capacity = size > grown ? size : grown;
  auto *bytes = static_cast<uint8_t *>(block_alloc(capacity, false));
  if (!bytes) return false;
  block_release(scratch->bytes);
  scratch->bytes = bytes;
  scratch->capacity = capacity;
  return true;
}

void scratch_release(StreamScratch *scratch) {
  block_release(scratch->bytes);
  scratch->bytes = nullptr;
  scratch->capacity = 0;
}
