// What the verbs share (common.h): reading files, command-line values,
// loading a stream safe to hand to the library, naming nodes.
#include "common.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace wvtree {

bool read_file(const std::string &path, std::string &data, std::string &why) {
  // The "-" case uses the stream that is already open, which is why the end of the function closes
  // only what fopen returned.
  std::FILE *file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) {
    why = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  data.clear();
  char chunk[65536];
  size_t n = 0;
  bool ok = true;
  // fread returns 0 both at the end and on an error, so ferror is asked after the loop.
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Tested before appending, so data never grows past the limit; a file of exactly kMaxFileBytes
    // is still accepted. The shift by 20 turns 2^30 bytes into the 1024 MiB of the message. On
    // failure data may hold the part read so far.
    if (data.size() + n > kMaxFileBytes) {
      why = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB; refused";
      ok = false;
      break;
    }
    data.append(chunk, n);
  }
  if (ok && std::ferror(file)) {
    why = std::string("cannot read: ") + std::strerror(errno);
    ok = false;
  }
  if (file != stdin) std::fclose(file);
  return ok;
}

bool write_file(const std::string &path, const std::string &data, std::string &why) {
  // Mode "wb" empties an existing file at once, so a later failure leaves it incomplete. Unlike
  // read_file, this gives "-" no special meaning.
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    why = std::string("cannot create: ") + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  if (!ok) why = std::string("cannot write: ") + std::strerror(errno);
  // Buffered bytes may reach the disk only on closing, so a full disk can first show here. fclose
  // stands before "&& ok" so that the file is closed in either case, while an earlier reason in
  // why is kept.
  if (std::fclose(file) != 0 && ok) {
    why = std::string("cannot write: ") + std::strerror(errno);
    ok = false;
  }
  return ok;
}

bool same_file(const std::string &a, const std::string &b) {
  if (a == "-" || b == "-") return false;
  std::error_code ec;
  // Links to one file count as the same file. The error_code overload does not throw for a path
  // that does not exist; the result is then false.
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

int fail(std::ostream &err, int status, const std::string &where, const std::string &what) {
  // The status is handed back unchanged so that a caller can report and leave in one statement, as
  // load_stream does.
  err << "wvtree: " << where << ": " << what << '\n';
  return status;
}

int usage(std::ostream &err, const std::string &verb, const std::string &what) {
  err << "wvtree " << verb << ": " << what << "\nTry 'wvtree " << verb << " --help'.\n";
  return kExitUsage;
}

std::optional<uint32_t> parse_u32(std::string_view text) {
  uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no leading space or sign here and reports overflow, and the ptr test refuses
  // leftovers: "12x", "+5" and "4294967296" all give nullopt, while "007" gives 7.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split_commas(std::string_view text) {
  std::vector<std::string_view> parts;
  // n commas give n + 1 parts, empty ones included: "a,,b" yields "a", "" and "b", and an empty
  // text yields one empty part. The parts are views into the caller's characters, which must
  // outlive them.
  for (;;) {
    size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

std::string plural(size_t n, const std::string &one, const std::string &many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int load_stream(const std::string &path, Stream &stream, bool restore, std::ostream &err,
                const std::string *titlesFile) {
  std::string data;
  std::string why;
  stream.path = path;
  if (!read_file(path, data, why)) return fail(err, kExitIo, path, why);
  stream.bytes.assign(data.begin(), data.end());
  // Decoding comes before the titles, so a damaged stream is reported even when its titles file
  // cannot be read either.
  if (int status = decode_loaded(stream, err)) return status;
  std::string titles = titlesFile ? *titlesFile : titles_path(path);
  std::string text;
  // Standard input has no path to derive a titles file from, so it is searched for only by an
  // explicit name. A missing default file is no error: found stays false and why is ignored.
  bool found = (titlesFile || path != "-") && read_file(titles, text, why);
  if (titlesFile && !found) return fail(err, kExitIo, titles, why);
  // Unreadable titles cost only the names, so this warns and goes on. Clearing drops the entries
  // parsed before the fault, so that titles and indices are not mixed by accident.
  if (found && !parse_titles(text, stream.titles, why)) {
    err << "wvtree: warning: " << titles << ": " << why << "; showing node indices\n";
    stream.titles.clear();
  }
  return restore ? restore_loaded(stream, err) : 0;
}

// Relies on decode_loaded having filled stream.decoded and stream.at, the index used to see
// whether a listed child has a record.
int restore_loaded(Stream &stream, std::ostream &err) {
  // The library's steps would reach for the children that a depth-limited
  // save left out.
  for (const Record &r : stream.decoded.records)
    for (uint32_t child : r.children)
      if (!stream.at.count(child))
        return fail(err, kExitBad, stream.path,
                    "saved to a limited depth: node " + std::to_string(r.index) + " lists node " +
                        std::to_string(child) +
                        ", which is not in the stream; only dump, check and stats read it");
  int32_t status = restore_tree(stream.bytes, &stream.tree.tree);
  if (status != 0)
    return fail(err, kExitLibrary, stream.path, "the library cannot restore it: " + status_text(status));
  return 0;
}

int decode_loaded(Stream &stream, std::ostream &err) {
  const std::string &path = stream.path;
  stream.decoded = decode_stream(stream.bytes);
  std::vector<Fault> faults = check_stream(stream.decoded);
  if (!faults.empty())
    return fail(err, kExitBad, path,
                "damaged stream: offset " + std::to_string(faults[0].offset) + ": " + faults[0].message +
                    " ('wvtree check " + path + "' lists every fault)");
  // Tested apart from the faults, so that after a return of 0 there is at least one record.
  if (stream.decoded.records.empty()) return fail(err, kExitBad, path, "the stream holds no records");
  stream.at = index_records(stream.decoded);
  return 0;
}

const Record &record_of(const Stream &stream, uint32_t index) {
  // at() throws std::out_of_range for an index without a record, so callers make sure of it
  // through stream.at first.
  return stream.decoded.records[stream.at.at(index)];
}

namespace {

// "#4 (Notes, under Birds)" for each of nodes, at most a few.
std::string candidates(const Stream &stream, const std::vector<uint32_t> &nodes) {
  constexpr size_t kShown = 8;
  std::string text;
  // Two nodes read "#4 under Birds, #9 under Fish"; of ten, eight are listed, followed by " and 2
  // more".
  for (size_t i = 0; i < nodes.size() && i < kShown; ++i) {
    uint32_t parent = record_of(stream, nodes[i]).parent;
    text += (i ? ", #" : "#") + std::to_string(nodes[i]);
    // Record number 0 is the first record, the top of this stream, so no parent is named for it.
    if (stream.at.count(parent) && stream.at.at(nodes[i]) != 0) text += " under " + label(stream, parent);
  }
  if (nodes.size() > kShown) text += " and " + std::to_string(nodes.size() - kShown) + " more";
  return text;
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

constexpr char kIndexRange[] = "node indices run from 1 to 4294967295";

std::optional<uint32_t> node_of_index(const Stream &stream, std::string_view digits, std::string &why) {
  auto index = parse_u32(digits);
  // Index 0 parses, so it is answered with "no node 0"; the range message is for digits that do
  // not fit 32 bits.
  if (index && stream.at.count(*index)) return index;
  std::ostringstream text; // not string concatenation: g++ 12 -O3 sees an overlap (-Wrestrict)
  if (!index)
    text << '#' << digits << " is an index out of range: " << kIndexRange;
  else
    text << "no node " << digits << " in " << stream.path;
  why = text.str();
  return std::nullopt;
}

} // namespace

std::optional<uint32_t> resolve_node(const Stream &stream, std::string_view arg, std::string &why) {
  // "#12" is taken as an index even if some node has that very title, whereas "#12a" or a lone "#"
  // goes on to the title search.
  if (arg.starts_with('#') && all_digits(arg.substr(1))) return node_of_index(stream, arg.substr(1), why);
  std::vector<uint32_t> nodes;
  for (const auto &[index, title] : stream.titles)
    if (title == arg && stream.at.count(index)) nodes.push_back(index);
  // Sorting makes the message list the candidates from the lowest index and offer that one as the
  // example.
  std::sort(nodes.begin(), nodes.end());
  if (nodes.size() == 1) return nodes[0];
  if (nodes.size() > 1) {
    why = std::to_string(nodes.size()) + " nodes are titled '" + std::string(arg) +
          "': " + candidates(stream, nodes) + "; name one by its index, as #" + std::to_string(nodes[0]);
    return std::nullopt;
  }
  // Reached only when no title matched, so a node titled "12" is preferred to the node of index
  // 12.
  if (parse_u32(arg)) return node_of_index(stream, arg, why);
  why = "no node titled '" + std::string(arg) + "' in " + stream.path;
  if (all_digits(arg)) why += ", and as an index it is out of range (" + std::string(kIndexRange) + ")";
  return std::nullopt;
}

std::string label(const Stream &stream, uint32_t index) {
  auto it = stream.titles.find(index);
  if (it == stream.titles.end()) return std::to_string(index);
  std::string text = it->second;
  // Control characters could disturb a terminal line. The cast keeps bytes from 0x80 up, which a
  // signed char would make negative, from being replaced, so UTF-8 titles survive.
  for (char &ch : text)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
  return text;
}

std::string named(const Stream &stream, uint32_t index) {
  std::string text = "node " + std::to_string(index);
  // The title is looked up first because label() falls back to the index, which would give "node
  // 14 (14)".
  if (stream.titles.count(index)) text += " (" + label(stream, index) + ")";
  return text;
}

} // namespace wvtree
