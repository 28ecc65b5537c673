// Shared pieces of the fuzz targets: a reader that turns the fuzzer's bytes
// into choices, an in-memory stream behind ZoTreeStreamOps, and the driver
// that runs a bounded sequence of calls across every export family.
#ifndef WVTREEN_FUZZ_DRIVER_H
#define WVTREEN_FUZZ_DRIVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "wvtreen.h"

// Takes values off the front of the input; past its end every value is 0.
struct ByteReader {
  const uint8_t *data; // the input
  size_t size;         // its length
  size_t pos;          // bytes taken

  bool empty() const { return pos >= size; }
  uint8_t u8() { return pos < size ? data[pos++] : 0; }
  uint16_t u16() { return uint16_t(u8() | u8() << 8); }
  uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
};

// A stream held in memory. Writes beyond limit fail, so a save that runs
// long cannot take the fuzzer's memory.
struct MemStream {
  std::vector<uint8_t> bytes; // the stream's contents
  size_t readPos = 0;         // next byte a read gives
  size_t limit = 1 << 20;     // most bytes a write may leave
};

// The stream operations over MemStream objects: the stream name passed to
// the library is a MemStream pointer.
const ZoTreeStreamOps *mem_stream_ops();

// What the driver may do.
struct DriveOptions {
  uint32_t maxOps;  // calls decoded from the input, at most
  bool edits;       // edits, frees and restores too, not only queries
  bool recordFlags; // flag masks may reach the record's flag byte (and so
                    // the detached flag), not only the view's
};

// Runs up to options.maxOps calls decoded from in against tree: steps and
// walks of every kind, finds, counts, rows, columns, ranges, flags, info,
// text, saves and, with edits, every edit, free and a restore of a saved
// branch. A call must come back; its status is not judged, but for the
// restore of a branch just saved, which must succeed (else the driver
// aborts). nodes holds indices worth picking (more are added as calls give
// them).
void drive(ZoTree *tree, ByteReader *in, std::vector<uint32_t> *nodes, const DriveOptions &options);

#endif
