// dump, check and stats: the verbs that read a stream record by record.
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common.h"
#include "verbs.h"
#include "wvtreen_deep.h"

namespace wvtree {

namespace {

using Json = nlohmann::ordered_json;

// ---- dump ----

std::string hex_byte(uint8_t value) {
  // A stream of its own keeps std::hex and the '0' fill, which both stay set, from altering later
  // numbers on the caller's stream.
  std::ostringstream text;
  // Without the cast a uint8_t would be written as a character. 10 gives "0x0a"; the width applies
  // to the digits only, as the prefix is written before it is set.
  text << "0x" << std::hex << std::setw(2) << std::setfill('0') << unsigned(value);
  return text.str();
}

// childCount is printed for branches only. std::to_string makes the level come out as a number
// even when its type is a single byte.
void dump_record_text(const Record &r, std::ostream &out) {
  out << "offset " << r.offset << ": node " << r.index << ", "
      << (r.level == 0 ? std::string("page") : "branch of level " + std::to_string(r.level)) << ", " << r.size
      << " bytes\n";
  out << "  parent " << r.parent << "  flags " << hex_byte(r.flags);
  if (r.level != 0) out << "  childCount " << r.childCount;
  out << "  slotHint " << r.slotHint << '\n';
  // The position in groups is the level printed, so groups[0] shows as level 0.
  for (size_t l = 0; l < r.groups.size(); ++l)
    out << "  level " << l << ": leadIn " << r.groups[l].leadIn << "  levelCount " << r.groups[l].levelCount
        << "  validUpTo " << r.groups[l].validUpTo << '\n';
  // Sixteen children to a line: k = 0 writes the heading, and k = 16, 32 and so on start a new
  // line with 11 spaces, the width of that heading.
  for (size_t k = 0; k < r.children.size(); ++k)
    out << (k % 16 == 0 ? (k == 0 ? "  children:" : "\n           ") : "") << ' ' << r.children[k];
  if (!r.children.empty()) out << '\n';
}

void dump_text(const Decoded &d, size_t size, std::ostream &out) {
  for (const Record &r : d.records) dump_record_text(r, out);
  // Records decoded before a fault have already been printed; stopOffset is then the place of the
  // fault, otherwise that of the end mark.
  if (d.complete)
    out << "offset " << d.stopOffset << ": end mark\n";
  else
    out << "offset " << d.stopOffset << ": fault: " << d.fault << '\n';
  out << d.records.size() << (d.records.size() == 1 ? " record" : " records") << " in " << size << " bytes"
      << (d.complete ? "" : ", decoding stopped at the fault") << '\n';
}

std::string json_string(const std::string &text) {
  std::string out = "\"";
  // The loop variable must be unsigned: as a signed char, bytes from 0x80 up would be negative and
  // be escaped as control characters. As it is, they pass through unchanged, so UTF-8 text stays
  // readable.
  for (unsigned char ch : text) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += char(ch);
    } else if (ch < 0x20 || ch == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
      out += escaped;
    } else {
      out += char(ch);
    }
  }
  return out + "\"";
}

// Writes the record as one object on one line, without a final newline, so dump_json can put its
// separators between records. A page has no childCount, levels or children members at all, rather
// than empty ones.
void dump_record_json(const Record &r, std::ostream &out) {
  out << "{\"offset\": " << r.offset << ", \"size\": " << r.size << ", \"index\": " << r.index
      << ", \"parent\": " << r.parent << ", \"level\": " << unsigned(r.level)
      << ", \"flags\": " << unsigned(r.flags);
  if (r.level != 0) {
    out << ", \"childCount\": " << r.childCount << ", \"levels\": [";
    for (size_t l = 0; l < r.groups.size(); ++l)
      out << (l ? ", " : "") << "{\"leadIn\": " << r.groups[l].leadIn
          << ", \"levelCount\": " << r.groups[l].levelCount << ", \"validUpTo\": " << r.groups[l].validUpTo
          << '}';
    out << ']';
  }
  out << ", \"slotHint\": " << r.slotHint;
  if (r.level != 0) {
    out << ", \"children\": [";
    for (size_t k = 0; k < r.children.size(); ++k) out << (k ? ", " : "") << r.children[k];
    out << ']';
  }
  out << '}';
}

void dump_json(const Decoded &d, const std::string &name, size_t size, std::ostream &out) {
  out << "{\n  \"file\": " << json_string(name) << ",\n  \"size\": " << size << ",\n  \"records\": [";
  for (size_t i = 0; i < d.records.size(); ++i) {
    // The comma goes before every record but the first, since JSON allows none after the last.
    out << (i ? ",\n    " : "\n    ");
    dump_record_json(d.records[i], out);
  }
  out << (d.records.empty() ? "],\n" : "\n  ],\n");
  // Both members are present in either case and exactly one of them is null, so a reader can test
  // either to learn whether decoding was complete.
  if (d.complete)
    out << "  \"endMark\": " << d.stopOffset << ",\n  \"fault\": null\n}\n";
  else
    out << "  \"endMark\": null,\n  \"fault\": {\"offset\": " << d.stopOffset
        << ", \"message\": " << json_string(d.fault) << "}\n}\n";
}

// ---- check ----

constexpr size_t kMaxFaultsShown = 100;

// What the library's own restore makes of the bytes: its status, and for a
// complete restore whether each node came back as decoded. Reads records
// one by one; walks nothing.
std::vector<std::string> restore_faults(std::span<const uint8_t> bytes, const Decoded &d) {
  std::vector<std::string> faults;
  TreeHolder holder;
  int32_t status = ZoTreeNew(&holder.tree);
  // Tried only when the tree was created; a failure of either step is reported by the same single
  // line below, and no node is then compared.
  if (status == 0) status = ZoDeepRestoreBytes(holder.tree, bytes.data(), uint32_t(bytes.size()));
  if (status != 0) return {"the library's restore fails: " + status_text(status)};
  // Nodes are asked for by index below, so the comparison makes sense only when each index has a
  // single record.
  if (index_records(d).size() != d.records.size()) return faults; // reported as a second record
  for (const Record &r : d.records) {
    ZoTreeNodeInfo info{};
    // Index 0 counts as a mismatch without asking the library. The order matters: info is read
    // only after ZoTreeGetInfo returned 0, and childCount is compared for branches only.
    if (r.index == 0 || ZoTreeGetInfo(holder.tree, nullptr, r.index, &info, sizeof info) != 0 ||
        info.level != r.level || (r.level != 0 && info.childCount != r.childCount))
      faults.push_back("the library restored node " + std::to_string(r.index) +
                       " unlike its record at offset " + std::to_string(r.offset));
  }
  return faults;
}

} // namespace

// The dump is written in full either way; a stream that stopped at a fault differs only in its
// text and in the exit status.
int dump_bytes(std::span<const uint8_t> bytes, const std::string &name, bool json, std::ostream &out) {
  Decoded d = decode_stream(bytes);
  if (json)
    dump_json(d, name, bytes.size(), out);
  else
    dump_text(d, bytes.size(), out);
  return d.complete ? kExitOk : kExitBad;
}

int check_bytes(std::span<const uint8_t> bytes, const std::string &name, std::ostream &out) {
  Decoded d = decode_stream(bytes);
  std::vector<std::string> lines;
  // The decoder's side comes first, then the library's, so the printed lines keep that order.
  for (const Fault &f : check_stream(d))
    lines.push_back("offset " + std::to_string(f.offset) + ": " + f.message);
  for (std::string &f : restore_faults(bytes, d)) lines.push_back(std::move(f));
  // The limit cuts the lines shown, not the count: 103 faults give 100 lines, then "... and 3
  // more", then "103 faults".
  for (size_t i = 0; i < lines.size() && i < kMaxFaultsShown; ++i) out << name << ": " << lines[i] << '\n';
  if (lines.size() > kMaxFaultsShown)
    out << name << ": ... and " << lines.size() - kMaxFaultsShown << " more\n";
  if (!lines.empty()) {
    out << name << ": " << lines.size() << (lines.size() == 1 ? " fault\n" : " faults\n");
    return kExitBad;
  }
  out << name << ": sound: " << d.records.size() << (d.records.size() == 1 ? " record" : " records");
  // An empty record list can reach this line, so the first record is read only after the test.
  if (!d.records.empty())
    out << ", top node " << d.records[0].index << " of level " << unsigned(d.records[0].level);
  out << ", " << bytes.size() << " bytes\n";
  return kExitOk;
}

int verb_dump(const Values &values, std::ostream &out, std::ostream &err, bool) {
  const std::string &path = values.file;
  std::string data, why;
  if (!read_file(path, data, why)) return fail(err, kExitIo, path, why);
  // Copies the characters into unsigned bytes, the element type that dump_bytes takes.
  std::vector<uint8_t> bytes(data.begin(), data.end());
  return dump_bytes(bytes, path, values.json, out);
}

int verb_check(const Values &values, std::ostream &out, std::ostream &err, bool) {
  const std::string &path = values.file;
  std::string data, why;
  if (!read_file(path, data, why)) return fail(err, kExitIo, path, why);
  std::vector<uint8_t> bytes(data.begin(), data.end());
  return check_bytes(bytes, path, out);
}

// ---- stats ----

namespace {

// What stats reports of a loaded stream.
struct Stats {
  // Both point into the stream's record list, so a Stats must not outlive its Stream, and that
  // list must not change while it is in use.
  const Record *top = nullptr, *widest = nullptr;
  // The descending order is what lets highest() read the first entry and lowest() the last; both
  // need at least one entry.
  std::map<unsigned, uint32_t, std::greater<>> perLevel; // level -> nodes, highest first
  unsigned highest() const { return perLevel.begin()->first; }
  unsigned lowest() const { return perLevel.rbegin()->first; }
};

Stats stats_of(const Stream &stream) {
  const auto &records = stream.decoded.records;
  // Needs at least one record. The first serves as the top node and as the starting candidate for
  // the widest.
  Stats stats{&records[0], &records[0], {}};
  for (const Record &r : records) {
    ++stats.perLevel[r.level];
    // The strict comparison keeps the earliest record on a tie: child lists of 3, 5 and 5 give the
    // second record.
    if (r.children.size() > stats.widest->children.size()) stats.widest = &r;
  }
  return stats;
}

void stats_text(const Stream &stream, const Stats &stats, std::ostream &out) {
  // Writes the padded name and hands back the stream for the value. setw applies to the name
  // alone, and the longest fixed name, "largest child list", has 18 characters and so leaves a
  // gap.
  auto row = [&](const std::string &name) -> std::ostream & {
    return out << std::left << std::setw(20) << name;
  };
  row("nodes") << stream.decoded.records.size() << '\n';
  row("top") << named(stream, stats.top->index) << '\n';
  unsigned top = stats.highest(), lowest = stats.lowest();
  // The depth spans the range of levels: 3 down to 0 prints "4 levels, 3 to 0", and a lone page "1
  // level, 0". A level inside the range without nodes counts here but gets no row below.
  row("depth") << top - lowest + 1 << (top == lowest ? " level, " : " levels, ") << top;
  if (top != lowest) out << " to " << lowest;
  out << '\n';
  for (const auto &[level, count] : stats.perLevel) row("level " + std::to_string(level)) << count << '\n';
  row("largest child list") << stats.widest->children.size();
  // When even the widest list is empty, no node is named and the row shows just 0.
  if (!stats.widest->children.empty()) out << ", " << named(stream, stats.widest->index);
  out << '\n';
  row("bytes") << stream.bytes.size() << '\n';
}

// A node without an entry in titles gets a null title, so the member is there in every case.
Json json_node(const Stream &stream, const Record &r) {
  auto title = stream.titles.find(r.index);
  return {{"node", r.index},
          {"title", title == stream.titles.end() ? Json(nullptr) : Json(title->second)},
          {"level", r.level}};
}

void stats_json(const Stream &stream, const Stats &stats, std::ostream &out) {
  Json doc;
  doc["file"] = stream.path;
  doc["nodes"] = stream.decoded.records.size();
  doc["top"] = json_node(stream, *stats.top);
  doc["depth"] = {{"levels", stats.highest() - stats.lowest() + 1},
                  {"highest", stats.highest()},
                  {"lowest", stats.lowest()}};
  doc["levels"] = Json::array();
  for (const auto &[level, count] : stats.perLevel)
    doc["levels"].push_back({{"level", level}, {"nodes", count}});
  Json widest = json_node(stream, *stats.widest);
  widest["children"] = stats.widest->children.size();
  doc["largestChildList"] = widest;
  doc["bytes"] = stream.bytes.size();
  // The replace handler turns invalid UTF-8 in the path or a title into the replacement character;
  // the default handler would throw instead.
  out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

} // namespace

int verb_stats(const Values &values, std::ostream &out, std::ostream &err, bool) {
  Stream stream;
  // A nonzero status ends the verb here, before stats_of reads the first record.
  if (int status = load_stream(values.file, stream, false, err, values.titles_file())) return status;
  Stats stats = stats_of(stream);
  if (values.json)
    stats_json(stream, stats, out);
  else
    stats_text(stream, stats, out);
  return kExitOk;
}

} // namespace wvtree
