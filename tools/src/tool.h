// The wvtree command-line tool, callable in-process.
#ifndef WVTREE_TOOL_H
#define WVTREE_TOOL_H

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace wvtree {

// Exit statuses, as `wvtree --help` documents them.
enum Exit : int {
  kExitOk = 0,      // done; check: the stream is sound
  kExitBad = 1,     // bad input: outline errors, a damaged stream, check's faults
  kExitUsage = 2,   // bad command line: unknown verb or option, bad value, unknown node
  kExitIo = 3,      // a file could not be read or written
  kExitLibrary = 4, // the library failed where it should not have
};

// Runs the tool on args (without the program name). Results go to out,
// errors and warnings to err; color adds terminal highlighting to displays.
int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, bool color = false);

// `dump` and `check` on bytes already in memory; name stands for the file
// in messages.
int dump_bytes(std::span<const uint8_t> bytes, const std::string &name, bool json, std::ostream &out);
int check_bytes(std::span<const uint8_t> bytes, const std::string &name, std::ostream &out);

} // namespace wvtree

#endif
