// Verifying a decoded branch stream with the tool's own code.
//
// Nothing here walks a tree through the library: a damaged stream may hold
// cycles or lists that the library's steps would follow forever, so every
// rule is checked over the decoded records, each walk bounded by their
// number.
#ifndef WVTREE_CHECK_H
#define WVTREE_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "stream.h"

namespace wvtree {

struct Fault {
  uint32_t offset;     // the record (or stream position) the fault is about
  std::string message; // one sentence, no file name
};

// Faults of a decoded stream, in the order of the rules: the decoding,
// indices, child lists, parents, cycles, pre-order, counts, cached positions.
// Counts, order and positions are checked only once the records form a tree.
// An empty list means the stream is sound.
std::vector<Fault> check_stream(const Decoded &decoded);

// Record number of each node index (its first record).
std::unordered_map<uint32_t, size_t> index_records(const Decoded &decoded);

} // namespace wvtree

#endif
