// export: a stream written back out as the canonical outline or the JSON
// form, titles included.
#include "common.h"
#include "forms.h"
#include "verbs.h"

namespace wvtree {

namespace {

// The tree of stream as an Outline, walked through the child lists from
// the first record. kExitOk, or the exit status after a message.
int stream_outline(const Stream &stream, Outline &outline, std::ostream &err) {
  const Record &top = stream.decoded.records[0];
  if (top.level == 0 || top.level > kMaxHeadingDepth + 1)
    return fail(err, kExitBad, stream.path,
                "the top node has level " + std::to_string(top.level) +
                    "; export writes trees whose top is a branch of level 1 to " +
                    std::to_string(kMaxHeadingDepth + 1));
  outline = Outline{};
  // maxDepth is the deepest heading depth, one less than the root's level: a top of level 3 gives
  // 2, so branches of level 2 become depth 1 and those of level 1 depth 2.
  outline.maxDepth = top.level - 1;
  size_t untitled = 0;
  // A node without a title is no failure: its index in decimal stands in and is counted for the
  // one warning after the walk. A title that is present but breaks title_fault's rules ends the
  // export.
  auto title_of = [&](uint32_t index, std::string &title) -> int {
    auto it = stream.titles.find(index);
    if (it == stream.titles.end()) {
      ++untitled;
      title = std::to_string(index);
      return kExitOk;
    }
    title = it->second;
    std::string fault = title_fault(title);
    if (fault.empty()) return kExitOk;
    return fail(err, kExitBad, stream.path,
                "the title of node " + std::to_string(index) + " cannot be written: " + fault);
  };
  if (int status = title_of(top.index, outline.rootTitle)) return status;
  // A checked stream is a tree, so the walk meets every record once.
  std::vector<std::pair<const Record *, size_t>> open{{&top, 0}}; // branch, next child
  while (!open.empty()) {
    // Both names refer into open, so neither may be used once the push_back at the end of the loop
    // has run: it can move the entries. next is advanced in place, which lets the walk resume at
    // the following child when this branch comes back on top.
    auto &[branch, next] = open.back();
    if (next == branch->children.size()) {
      open.pop_back();
      continue;
    }
    const Record &child = record_of(stream, branch->children[next++]);
    // The line is 0 since no source text stands behind the item.
    OutlineItem item{0, child.level == 0 ? 0 : int(top.level) - int(child.level), {}};
    if (int status = title_of(child.index, item.title)) return status;
    outline.items.push_back(std::move(item));
    if (child.level != 0) open.push_back({&child, 0});
  }
  if (untitled)
    err << "wvtree: warning: " << stream.path << ": " << plural(untitled, "node has", "nodes have")
        << " no title; " << (untitled == 1 ? "its index stands for it" : "their indices stand for them")
        << '\n';
  return kExitOk;
}

} // namespace

int verb_export(const Values &values, std::ostream &out, std::ostream &err, bool) {
  bool json = values.json;
  if (!json && !values.outline) return usage(err, "export", "give one of --outline and --json");
  Stream stream;
  if (int status = load_stream(values.file, stream, true, err, values.titles_file())) return status;
  Outline outline;
  if (int status = stream_outline(stream, outline, err)) return status;
  std::string text, why;
  if (json) {
    text = format_json(outline);
  } else if (!format_outline(outline, text, why)) {
    return fail(err, kExitBad, stream.path, "no outline can hold this tree: " + why);
  }
  const std::string *target = values.has("--output") ? &values.output : nullptr;
  if (!target || *target == "-") {
    out << text;
    return kExitOk;
  }
  if (!write_file(*target, text, why)) return fail(err, kExitIo, *target, why);
  return kExitOk;
}

} // namespace wvtree
