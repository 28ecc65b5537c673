// The command line: verbs, help, build and demo.
#include <filesystem>
#include <map>

#include "browse.h"
#include "common.h"
#include "display.h"
#include "forms.h"
#include "outline.h"
#include "verbs.h"

namespace wvtree {

namespace {

// ---- build ----

std::string default_root(const std::string &path) {
  // The title a root gets when the text gives none. Directories and the last extension are
  // dropped, so "notes/birds.txt" gives "birds" and "a.tar.gz" gives "a.tar". Standard input has
  // no name to take, and a path with an empty stem falls back the same way.
  if (path == "-") return "outline";
  std::string stem = std::filesystem::path(path).stem().string();
  return stem.empty() ? "outline" : stem;
}

// Reads text, an outline or the JSON form, into outline; the exit status
// after every error, named by where and its line.
int read_tree_text(const std::string &where, const std::string &text, Outline &outline, std::ostream &err) {
  std::vector<OutlineError> errors;
  // The file name matters to the outline form alone; parse_json gets no default root title.
  bool ok = looks_like_json(text) ? parse_json(text, outline, errors)
                                  : parse_outline(text, default_root(where), outline, errors);
  if (ok) return kExitOk;
  for (const OutlineError &e : errors) {
    err << "wvtree: " << where;
    if (e.line) err << ':' << e.line;
    err << ": " << e.message << '\n';
  }
  return kExitBad;
}

// Builds outline or JSON text into stream bytes and titles; the exit status
// after messages naming where.
int build_outline(const std::string &where, const std::string &text, Outline &outline,
                  std::vector<uint8_t> &bytes, Titles &titles, std::ostream &err) {
  // This status is an exit status and is passed on as it is; the one below is a library status,
  // which must be turned into kExitLibrary and a text.
  if (int status = read_tree_text(where, text, outline, err)) return status;
  int32_t status = build_stream(outline, bytes, titles);
  if (status != 0)
    return fail(err, kExitLibrary, where, "the library cannot build the tree: " + status_text(status));
  // The fresh stream goes through the same decoder and check as a loaded one before any caller
  // writes it. The input was already accepted here, so a fault counts as a library failure, not as
  // kExitBad.
  std::vector<Fault> faults = check_stream(decode_stream(bytes));
  if (!faults.empty())
    return fail(err, kExitLibrary, where,
                "the library saved a stream that fails its check: " + faults[0].message);
  return kExitOk;
}

// Refuses outputs that would overwrite the input, or each other.
int check_targets(const std::string &source, const std::string &target, const std::string *titles,
                  std::ostream &err) {
  // Compares through same_file, so the check must run before the target is opened for writing.
  if (same_file(source, target))
    return usage(err, "build",
                 "-o " + target + " would overwrite the input; write the stream somewhere else");
  if (titles && same_file(source, *titles))
    return usage(err, "build",
                 "the titles file " + *titles +
                     " would overwrite the input; write the titles somewhere else");
  if (titles && target != "-" && *titles == target)
    return usage(err, "build", "the stream and its titles would both be written to " + target);
  return 0;
}

} // namespace

// Settles every target first, then reads, builds and writes. Nothing is written until the whole
// build has succeeded, so bad input leaves existing outputs as they were.
int verb_build(const Values &values, std::ostream &out, std::ostream &err, bool) {
  const std::string &source = values.file;
  const std::string &target = values.output;
  const std::string *titlesOption = values.titles_file();
  // An explicit titles option wins. Otherwise "notebook.wvt" gets "notebook.wvt.titles", and a
  // stream sent to standard output gets no titles file, which the empty string stands for from
  // here on.
  std::string titlesTarget = titlesOption ? *titlesOption : target == "-" ? "" : titles_path(target);
  if (int status = check_targets(source, target, titlesTarget.empty() ? nullptr : &titlesTarget, err))
    return status;
  std::string text, why;
  if (!read_file(source, text, why)) return fail(err, kExitIo, source, why);
  Outline outline;
  std::vector<uint8_t> bytes;
  Titles titles;
  if (int status = build_outline(source, text, outline, bytes, titles, err)) return status;
  std::string data(bytes.begin(), bytes.end());
  if (target == "-")
    out << data;
  else if (!write_file(target, data, why))
    return fail(err, kExitIo, target, why);
  // The stream is written before its titles, so a failure here leaves the new stream in place
  // without them.
  if (!titlesTarget.empty() && !write_file(titlesTarget, format_titles(titles), why))
    return fail(err, kExitIo, titlesTarget, why);
  if (target == "-") return kExitOk; // standard output holds the stream alone
  // The titles include the root's, so their number is the node count. The root's level is maxDepth
  // + 1: headings two deep give levels 3 to 0.
  out << target << ": " << plural(titles.size(), "node", "nodes") << ", levels " << outline.maxDepth + 1
      << " to 0, " << plural(bytes.size(), "byte", "bytes");
  if (!titlesTarget.empty()) out << "; titles in " << titlesTarget;
  out << '\n';
  return kExitOk;
}

namespace {

// ---- demo ----

std::string outline_summary(const Outline &outline) {
  // The map's key order lists the shallowest headings first. Depth 0 means a page, so the loop
  // skips it and the pages close the text. Counts {0: 13, 1: 2, 2: 4} read as sections,
  // subsections, then pages.
  std::map<int, size_t> byDepth;
  for (const OutlineItem &item : outline.items) ++byDepth[item.depth];
  std::string text;
  for (const auto &[depth, n] : byDepth) {
    if (depth == 0) continue;
    std::string kind = depth == 1   ? "section"
                       : depth == 2 ? "subsection"
                                    : "heading of depth " + std::to_string(depth);
    text += plural(n, kind, depth <= 2 ? kind + "s" : "headings of depth " + std::to_string(depth)) + ", ";
  }
  // Indexing creates a zero count when the outline has no pages, so the page part is present
  // either way.
  return text + plural(byDepth[0], "page", "pages");
}

// Shows stream in view of options after a heading line.
int demo_view(Stream &stream, ViewOptions &options, const std::string &heading, std::ostream &out,
              std::ostream &err) {
  View view;
  // The view is made before the heading is printed, so a failure leaves no heading without rows.
  if (int status = make_view(stream, options, view, err)) return status;
  out << heading << "\n\n";
  return show_rows(stream, options, view, out, err);
}

// Draws the same stream twice with one options object: the second view keeps the color and scroll
// range of the first and adds the folds and the new row width.
int demo_show(const Outline &outline, Stream &stream, bool color, std::ostream &out, std::ostream &err) {
  out << "wvtree demo: the bundled outline \"" << outline.rootTitle << "\" (" << outline_summary(outline)
      << "),\nbuilt into a branch stream of " << stream.bytes.size() << " bytes, checked and restored.\n"
      << "Left: each row's scroll value in 0.." << kScrollHigh
      << ". \u25be expanded, \u25b8 collapsed, \u25b9 empty branch.\n\n";
  ViewOptions options;
  options.color = color;
  options.high = kScrollHigh;
  if (int status = demo_view(stream, options, "Every branch expanded, 4 pages per row:", out, err))
    return status;
  // Fold away every section but the third, and widen the rows.
  const auto &top = stream.decoded.records[0].children;
  // With five sections this collapses the nodes in slots 0, 1, 3 and 4.
  for (size_t i = 0; i < top.size(); ++i)
    if (i != 2) options.collapsed.push_back(top[i]);
  options.perRow = 3;
  // The size test keeps top[2] in bounds; with fewer than three sections the heading is built but
  // not shown.
  std::string heading = "\nThe same with all sections but " + label(stream, top.size() > 2 ? top[2] : 0) +
                        " collapsed, 3 pages per row:";
  if (top.size() > 2)
    if (int status = demo_view(stream, options, heading, out, err)) return status;
  out << "\nTry it on an outline of your own (format: docs/outline.md):\n"
      << "  wvtree demo --outline > notebook.txt\n"
      << "  wvtree build notebook.txt -o notebook.wvt\n"
      << "  wvtree show notebook.wvt --per-row 3 --collapse Birds --ids\n"
      << "  wvtree text notebook.wvt Curlew 'page @0 of @10 in its subsection'\n"
      << "  wvtree export notebook.wvt --json\n";
  return kExitOk;
}

} // namespace

int verb_demo(const Values &values, std::ostream &out, std::ostream &err, bool color) {
  // Prints the bare outline and nothing else, so that the output can be redirected to a file and
  // built.
  if (values.outline) {
    out << kSampleOutline;
    return kExitOk;
  }
  Outline outline;
  Stream stream;
  Titles titles;
  stream.path = kSampleOutlineName;
  // The order matters: the build fills stream.bytes, decode_loaded works on those bytes, and the
  // restore comes last. Titles come straight from the build, so no titles file is read.
  if (int status = build_outline(stream.path, kSampleOutline, outline, stream.bytes, titles, err))
    return status;
  if (int status = decode_loaded(stream, err)) return status;
  stream.titles.insert(titles.begin(), titles.end());
  if (int status = restore_loaded(stream, err)) return status;
  return demo_show(outline, stream, color, out, err);
}

// Handles the version and help words itself and hands everything else to the declared verb. The
// returned value is the exit status.
int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, bool color) {
  if (args.empty()) {
    err << "Usage: wvtree VERB [ARGUMENTS]\nTry 'wvtree --help'.\n";
    return kExitUsage;
  }
  const std::string &verb = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (verb == "--version" || verb == "-V") {
    out << "wvtree " << WVTREEN_VERSION_STRING << '\n';
    return kExitOk;
  }
  if (verb == "--help" || verb == "-h" || verb == "help") {
    // Help on an unknown verb falls back to the general help and still succeeds.
    const VerbDecl *decl = rest.empty() ? nullptr : find_verb(rest[0]);
    if (!decl) return out << tool_help(), kExitOk;
    Values values;
    return out << verb_help(*decl, *make_app(*decl, values)), kExitOk;
  }
  const VerbDecl *decl = find_verb(verb);
  if (!decl) {
    err << "wvtree: unknown verb '" << verb << "'\nTry 'wvtree --help'.\n";
    return kExitUsage;
  }
  Values values;
  int status = kExitOk;
  // False means the run ends here, with the exit status that parse_verb left in status.
  if (!parse_verb(*decl, rest, values, out, err, status)) return status;
  return decl->run(values, out, err, color);
}

} // namespace wvtree
