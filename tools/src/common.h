// What the verbs share: reading files, command-line values, loading a
// stream that is safe to hand to the library, naming nodes.
#ifndef WVTREE_COMMON_H
#define WVTREE_COMMON_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check.h"
#include "library.h"
#include "stream.h"
#include "titles.h"
#include "tool.h"

namespace wvtree {

// Files above this size are refused rather than read whole.
inline constexpr size_t kMaxFileBytes = size_t(1) << 30;

// Reads path ("-": standard input) whole; false with the reason.
bool read_file(const std::string &path, std::string &data, std::string &why);
bool write_file(const std::string &path, const std::string &data, std::string &why);
// True when both paths name one existing file (never for "-").
bool same_file(const std::string &a, const std::string &b);

// "wvtree: where: what" on err; returns status.
int fail(std::ostream &err, int status, const std::string &where, const std::string &what);
// A usage error, with a pointer to the verb's help.
int usage(std::ostream &err, const std::string &verb, const std::string &what);

std::optional<uint32_t> parse_u32(std::string_view text);
std::vector<std::string_view> split_commas(std::string_view text);
// "1 page", "2 pages".
std::string plural(size_t n, const std::string &one, const std::string &many);

// A stream read, decoded and checked, ready for the library.
struct Stream {
  std::string path;
  std::vector<uint8_t> bytes;
  Decoded decoded;
  std::unordered_map<uint32_t, size_t> at; // node index -> record number
  TitleMap titles;                         // empty without a sidecar
  TreeHolder tree;                         // the restored tree
};

// Loads path into stream: refuses a damaged or empty one (kExitBad) and an
// unreadable one (kExitIo); restores it when restore is set. Titles come
// from titlesFile when given (it must be readable), else from path.titles
// when that exists ("-" has none). 0 or the exit status after an error on
// err.
int load_stream(const std::string &path, Stream &stream, bool restore, std::ostream &err,
                const std::string *titlesFile = nullptr);
// The steps of load_stream for stream.bytes already filled in, named
// stream.path: decode and check them, then restore them.
int decode_loaded(Stream &stream, std::ostream &err);
int restore_loaded(Stream &stream, std::ostream &err);

const Record &record_of(const Stream &stream, uint32_t index);

// The node that arg names: "#N" the node of index N; otherwise the node
// titled arg (when several are, why lists them), and failing that, for a
// number, the node of that index. nullopt with the reason in why.
std::optional<uint32_t> resolve_node(const Stream &stream, std::string_view arg, std::string &why);

// A node's title from the sidecar, made printable, or its index.
std::string label(const Stream &stream, uint32_t index);
// "node 14 (Birds)", or "node 14" without a title.
std::string named(const Stream &stream, uint32_t index);

} // namespace wvtree

#endif
