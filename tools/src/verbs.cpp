// The command line: verbs, help, build and demo.
#include <filesystem>
#include <map>
#include <sstream>

#include "browse.h"
#include "common.h"
#include "display.h"
#include "forms.h"
#include "outline.h"
#include "verbs.h"

namespace wvtree {

namespace {

// Printed by run for --help, -h and help, also when the word after help has no entry in kVerbHelp.
// The exit statuses listed here repeat enum Exit in tool.h, so the two must change together.
const char kToolHelp[] = R"(wvtree: build, show, inspect and check the branch streams of wvtreen trees

Usage: wvtree VERB [ARGUMENTS]      ('wvtree VERB --help' describes each verb)
       wvtree --version

  build OUTLINE -o FILE       write an outline's (or a JSON form's) tree as a
                              branch stream FILE, its titles in FILE.titles
  export FILE (--outline | --json)
                              write a stream back out as an outline or as JSON
  show FILE [VIEW OPTIONS]    the rows and columns of a view, with scroll values
  browse FILE [VIEW OPTIONS]  move through the view full-screen in the terminal
  dump FILE [--json]          decode a stream record by record, trusting nothing
  check FILE                  verify a stream; one message per fault
  text FILE NODE TEMPLATE     expand a node text template for NODE
  pos FILE (NODE | --at POSITION) [--range LOW HIGH]
                              a node's range position, or the node at one
  stats FILE                  nodes per level, depth, largest child list
  demo [--outline]            build and show the bundled sample notebook

NODE is a title from FILE.titles that names one node, or #INDEX for the node
of that index (a plain number not used as a title is an index too). FILE may
be '-', standard input; its titles then come only from --titles TITLES.
Outlines, the JSON form and the titles file are described in docs/outline.md.

Exit status:
  0  success; for check, the stream is sound
  1  bad input: outline errors, a damaged stream, faults found by check or dump
  2  bad command line: unknown verb or option, bad value, unknown node
  3  a file could not be read or written
  4  the library failed where it should not have

Errors go to standard error as "wvtree: FILE: what is wrong".
)";

// Shared by the help of show and pos, which append it to their own text, so an option described
// here shows up in both.
const char kViewHelp[] = R"(View options:
  --per-row N          pages side by side in one row (1 to 65535; default 4)
  --hide LEVELS        levels not shown, e.g. --hide 1 or --hide 0,2 (0 to 7);
                       hidden branches are walked through, hidden pages give no rows
  --collapse NODES     branches whose rows below them are folded away, separated
                       by commas; repeat it for titles that hold commas
  --top NODE           the node that bounds the view (default: the first record)
  --range LOW HIGH     the range of positions the top node owns (default: the
                       widest, 0 4294967295); a warning tells when it is too
                       narrow to give every row a position of its own
  --titles TITLES      read the titles from TITLES instead of FILE.titles
)";

// help_verb looks verbs up here with at(), which throws for a missing key, so a verb whose code
// calls help_verb needs an entry. Where kViewHelp is appended, the literal is wrapped in
// std::string because two character arrays cannot be added.
const std::map<std::string, std::string> kVerbHelp = {
    {"build", R"(Usage: wvtree build OUTLINE -o FILE [--titles TITLES]

Reads OUTLINE ('-': standard input), an outline of headings and pages written
by hand, or the JSON form that 'wvtree export --json' writes (a text whose
first character is '{'; both in docs/outline.md), builds its tree through the
library and writes it as the branch stream FILE, whose root is node 1.
FILE.titles maps every node index to its title, for show, pos, stats and NODE
arguments.

  -o FILE              the stream to write; '-' writes it to standard output,
                       and its titles then only where --titles says
  --titles TITLES      write the titles to TITLES instead of FILE.titles

Errors in the input are reported as "wvtree: OUTLINE:LINE: what is wrong",
every one of them, and nothing is written (exit status 1). build never
writes over OUTLINE itself.
)"},
    {"export", R"(Usage: wvtree export FILE (--outline | --json) [-o OUT] [--titles TITLES]

Writes the tree of the stream FILE ('-': standard input) with its titles, as
the canonical outline (--outline: the root's '= Title' line, then one line
per node, unindented, without comments or blank lines) or as the JSON form
(--json), to standard output or to OUT. 'wvtree build' reads both back: an
outline built and exported gives its canonical outline, and a JSON form
built and exported gives the same JSON. Nodes without a title are written
with their index as title. An outline takes the root's level from its
deepest heading, so a tree without branches of level 1 below a higher root
needs the JSON form.
)"},
    {"show", std::string(R"(Usage: wvtree show FILE [VIEW OPTIONS] [--ids]

Restores FILE and prints the display that the library's row and column steps
give: one line per row, a branch's row with its title, pages side by side in
columns aligned by their width on a terminal. Each line starts with the
row's scroll value, its range position in LOW..HIGH (--range). Branches are
marked expanded, collapsed (with the pages folded away) or empty. Titles
come from FILE.titles when present, node indices otherwise.

  --ids                add each titled node's index, as "Title [12]"; a title
                       cut to fit its column keeps it
)") + kViewHelp},
    {"dump", R"(Usage: wvtree dump FILE [--json]

Decodes FILE ('-': standard input) record by record, for debugging damaged
streams: each record's offset, size and fields, its level groups and child
list, then the end mark. Nothing is trusted; decoding stops at the first
record that the bytes cannot hold, or at bytes after the end mark, and names
the fault (exit status 1).

  --json               one JSON document: file, size, records, endMark, fault
)"},
    {"check", R"(Usage: wvtree check FILE

Verifies the stream FILE ('-': standard input): every record complete and the
end mark last; node indices unique and not 0; strict levels (every child one
level below its parent); every child names its parent, is listed once, and
every node but the first is held by its parent; no cycles of child lists or
parent indices; records in pre-order; per-level counts equal to the
descendants; cached slots and lead-ins correct below their branch's marks.
It also restores the stream with the library and compares each node.

Prints one line per fault and exits with status 1, or reports the stream
sound with status 0. A stream saved to a limited depth is accepted: its
lowest level keeps child lists whose nodes are not in the stream.
)"},
    {"text", R"(Usage: wvtree text FILE NODE TEMPLATE

Prints the library's node text for NODE: TEMPLATE's plain characters, with
the tokens "@N" (node index), "@n" (node index in hexadecimal), "@d" (number
of the level-d node within its parent), "@de" (its number within its level-e
ancestor, or, for e below d, the count of level-e nodes under it) and
"TreeVersion" expanded; "#" stands for "@". The template "COUNTS" prints the
node's counters instead (docs/outline.md).

  --titles TITLES      read the titles from TITLES instead of FILE.titles

  wvtree text notebook.wvt Curlew 'page @0 of @10'
)"},
    {"pos", std::string(R"(Usage: wvtree pos FILE (NODE | --at POSITION) [VIEW OPTIONS]

Maps the view onto the range that the top node owns (--range; the widest by
default): prints NODE's range position, or with --at, the node at POSITION,
which must lie in that range. Default view: every level shown, every branch
expanded, 4 pages per row.

)") + kViewHelp},
    {"stats", R"(Usage: wvtree stats FILE [--titles TITLES]

Prints the stream's number of nodes, its top node, its depth in levels, the
nodes of each level, its largest child list and its size in bytes.
)"},
    {"demo", R"(Usage: wvtree demo [--outline]

Builds the bundled sample outline, a field notebook of sections, subsections
and pages, into a branch stream in memory, checks and restores it, and shows
it with 4 pages per row.

  --outline            print the bundled outline instead, to build it yourself
)"},
};

// ---- build ----

std::string default_root(const std::string &path) {
  // Gives the root a title when the outline has none: "notes/birds.txt" gives "birds". Standard
  // input has no file name, and a path such as "notes/" has an empty stem; both fall back to
  // "outline".
  if (path == "-") return "outline";
  std::string stem = std::filesystem::path(path).stem().string();
  return stem.empty() ? "outline" : stem;
}

// Reads text, an outline or the JSON form, into outline; the exit status
// after every error, named by where and its line.
int read_tree_text(const std::string &where, const std::string &text, Outline &outline, std::ostream &err) {
  std::vector<OutlineError> errors;
  // The content decides the format, not the file's extension. Only an outline gets a default root
  // title; parse_json is given none.
  bool ok = looks_like_json(text) ? parse_json(text, outline, errors)
                                  : parse_outline(text, default_root(where), outline, errors);
  if (ok) return kExitOk;
  // Every error is printed, not just the first, so the input can be corrected in one pass.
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
  // kExitOk is 0, so a nonzero status means failure and is passed straight up. The same pattern
  // carries errors through the rest of the verbs here.
  if (int status = read_tree_text(where, text, outline, err)) return status;
  int32_t status = build_stream(outline, bytes, titles);
  if (status != 0)
    return fail(err, kExitLibrary, where, "the library cannot build the tree: " + status_text(status));
  // The new bytes are decoded and checked before the caller gets to write or show them. A fault at
  // this point comes from the library and not from the input, hence kExitLibrary; the first one is
  // enough to report.
  std::vector<Fault> faults = check_stream(decode_stream(bytes));
  if (!faults.empty())
    return fail(err, kExitLibrary, where,
                "the library saved a stream that fails its check: " + faults[0].message);
  return kExitOk;
}

// Refuses outputs that would overwrite the input, or each other.
int check_targets(const std::string &source, const std::string &target, const std::string *titles,
                  std::ostream &err) {
  // These tests need only the names, so the caller runs them before it reads or writes anything.
  if (same_file(source, target))
    return usage(err, "build",
                 "-o " + target + " would overwrite the input; write the stream somewhere else");
  // titles is null when no titles file will be written, which skips this test and the next.
  if (titles && same_file(source, *titles))
    return usage(err, "build",
                 "the titles file " + *titles +
                     " would overwrite the input; write the titles somewhere else");
  // A target of "-" is standard output and not a file, so it cannot clash with the titles file.
  if (titles && target != "-" && *titles == target)
    return usage(err, "build", "the stream and its titles would both be written to " + target);
  return 0;
}

// Everything is prepared in memory first: names are checked, the input is read, and the tree is
// built and verified. Only then are files written, so an error in the outline leaves existing
// outputs untouched.
int verb_build_parsed(const Args &parsed, std::ostream &out, std::ostream &err) {
  const std::string *output = last_value(parsed, "-o");
  // Only "-o" is looked up, because verb_build has already moved a value given as --output to that
  // key.
  if (parsed.operands.size() != 1 || !output)
    return usage(err, "build", "give an OUTLINE and the stream to write with -o FILE");
  const std::string &source = parsed.operands[0];
  const std::string &target = *output;
  const std::string *titlesOption = last_value(parsed, "--titles");
  // Three cases: --titles names the file outright; "-o a.wvt" alone gives "a.wvt.titles"; "-o -"
  // alone gives the empty string, which from here on means that no titles are written.
  std::string titlesTarget = titlesOption ? *titlesOption : target == "-" ? "" : titles_path(target);
  if (int status = check_targets(source, target, titlesTarget.empty() ? nullptr : &titlesTarget, err))
    return status;
  std::string text, why;
  if (!read_file(source, text, why)) return fail(err, kExitIo, source, why);
  Outline outline;
  std::vector<uint8_t> bytes;
  Titles titles;
  if (int status = build_outline(source, text, outline, bytes, titles, err)) return status;
  // The bytes are copied into a string for writing. Its stream operator writes the full length, so
  // zero bytes in the stream do not cut the output short.
  std::string data(bytes.begin(), bytes.end());
  if (target == "-")
    out << data;
  else if (!write_file(target, data, why))
    return fail(err, kExitIo, target, why);
  // Titles come after the stream, so when this write fails, the stream has already been written
  // even though the exit status is kExitIo.
  if (!titlesTarget.empty() && !write_file(titlesTarget, format_titles(titles), why))
    return fail(err, kExitIo, titlesTarget, why);
  if (target == "-") return kExitOk; // standard output holds the stream alone
  // The root's level is one above the deepest heading: an outline whose headings reach depth 2 is
  // reported as levels 3 to 0.
  out << target << ": " << plural(titles.size(), "node", "nodes") << ", levels " << outline.maxDepth + 1
      << " to 0, " << plural(bytes.size(), "byte", "bytes");
  if (!titlesTarget.empty()) out << "; titles in " << titlesTarget;
  out << '\n';
  return kExitOk;
}

// ---- demo ----

std::string outline_summary(const Outline &outline) {
  // The map sorts by depth, so sections are listed before subsections and deeper headings. Pages
  // have depth 0 and would come first; the loop skips them and the last line appends them.
  std::map<int, size_t> byDepth;
  for (const OutlineItem &item : outline.items) ++byDepth[item.depth];
  std::string text;
  for (const auto &[depth, n] : byDepth) {
    if (depth == 0) continue;
    // Depths past 2 have no name of their own. Their plural changes the word inside the phrase,
    // "headings of depth 3", so it cannot be made by adding an "s" as for the other two.
    std::string kind = depth == 1   ? "section"
                       : depth == 2 ? "subsection"
                                    : "heading of depth " + std::to_string(depth);
    // Each part ends with a comma and a blank, which is right because the page count always
    // follows.
    text += plural(n, kind, depth <= 2 ? kind + "s" : "headings of depth " + std::to_string(depth)) + ", ";
  }
  // For an outline without pages, byDepth[0] creates the entry with a count of 0, so the summary
  // still ends with a page count.
  return text + plural(byDepth[0], "page", "pages");
}

// Shows stream in view of options after a heading line.
int demo_view(Stream &stream, ViewOptions &options, const std::string &heading, std::ostream &out,
              std::ostream &err) {
  View view;
  // The view is made before the heading is printed, so a failure leaves no heading without rows
  // under it.
  if (int status = make_view(stream, options, view, err)) return status;
  out << heading << "\n\n";
  return show_rows(stream, options, view, out, err);
}

// Expects a stream that is already checked, decoded, titled and restored, as verb_demo leaves it;
// the text printed first says as much.
int demo_show(const Outline &outline, Stream &stream, bool color, std::ostream &out, std::ostream &err) {
  out << "wvtree demo: the bundled outline \"" << outline.rootTitle << "\" (" << outline_summary(outline)
      << "),\nbuilt into a branch stream of " << stream.bytes.size() << " bytes, checked and restored.\n"
      << "Left: each row's scroll value in 0.." << kScrollHigh
      << ". \u25be expanded, \u25b8 collapsed, \u25b9 empty branch.\n\n";
  // One options object serves both views. The second keeps the color and range set here and
  // changes only the folded branches and the row width.
  ViewOptions options;
  options.color = color;
  // Ends the range at the value that the text above announces as the top of the scroll scale.
  options.high = kScrollHigh;
  if (int status = demo_view(stream, options, "Every branch expanded, 4 pages per row:", out, err))
    return status;
  // Fold away every section but the third, and widen the rows.
  const auto &top = stream.decoded.records[0].children;
  // top holds the node indices of the root's children, as the root is the first record. With five
  // sections, those at positions 0, 1, 3 and 4 are folded and the one at position 2 stays open.
  for (size_t i = 0; i < top.size(); ++i)
    if (i != 2) options.collapsed.push_back(top[i]);
  options.perRow = 3;
  // The heading is built even when there are fewer than three sections; index 0 then stands in, so
  // that top[2] is not read past the end of the list.
  std::string heading = "\nThe same with all sections but " + label(stream, top.size() > 2 ? top[2] : 0) +
                        " collapsed, 3 pages per row:";
  // With fewer than three sections there is none to leave open, so the second view is skipped and
  // the closing hints follow directly.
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

// verb must be a key of kVerbHelp. run tests that for a name typed by the user; the verbs here
// pass their own fixed names.
int help_verb(const std::string &verb, std::ostream &out) {
  out << kVerbHelp.at(verb);
  return kExitOk;
}

int verb_build(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
  Args parsed;
  // The number beside each option says how many values it takes.
  if (!parse_args("build", args, {{"-o", 1}, {"--output", 1}, {"--titles", 1}}, parsed, err))
    return kExitUsage;
  // Help is answered before the operands are looked at, so "wvtree build --help" works without an
  // outline or -o.
  if (parsed.help) return help_verb("build", out);
  // --output is a second spelling of -o. Folding it into one key leaves a single name to look up
  // later; when both are given, the value of --output replaces that of -o, whatever their order.
  if (auto it = parsed.options.find("--output"); it != parsed.options.end())
    parsed.options["-o"] = it->second;
  return verb_build_parsed(parsed, out, err);
}

// Takes the same path as build, through build_outline, but keeps the bytes in memory and then
// decodes, titles, restores and shows them. No file is read or written by the steps seen here.
int verb_demo(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, bool color) {
  Args parsed;
  if (!parse_args("demo", args, {{"--outline", 0}}, parsed, err)) return kExitUsage;
  if (parsed.help) return help_verb("demo", out);
  if (!parsed.operands.empty()) return usage(err, "demo", "takes no operands");
  // Prints the sample unchanged and returns before anything is built, so the output can be saved
  // and given to build.
  if (parsed.options.count("--outline")) {
    out << kSampleOutline;
    return kExitOk;
  }
  Outline outline;
  Stream stream;
  Titles titles;
  // There is no file behind this stream; the sample's name stands in for the path in messages.
  stream.path = kSampleOutlineName;
  if (int status = build_outline(stream.path, kSampleOutline, outline, stream.bytes, titles, err))
    return status;
  // build_outline decoded the bytes only for its own check and dropped the result. demo_show reads
  // stream.decoded, so the loaded stream has to be decoded again.
  if (int status = decode_loaded(stream, err)) return status;
  // The titles come straight from the build, so no sidecar is needed to name the nodes.
  stream.titles.insert(titles.begin(), titles.end());
  if (int status = restore_loaded(stream, err)) return status;
  return demo_show(outline, stream, color, out, err);
}

// Picks the verb from args[0] and hands it the remaining arguments. Whatever the verb returns
// becomes the result, so verbs must return values of enum Exit.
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
    // "help show" prints the help of show. A word without an entry in kVerbHelp is not an error:
    // the general help is printed with status 0.
    if (!rest.empty() && kVerbHelp.count(rest[0])) return help_verb(rest[0], out);
    out << kToolHelp;
    return kExitOk;
  }
  // Built once, on the first call that gets this far. It holds the verbs that take only arguments
  // and the two output streams; a new verb of that shape needs an entry here and a line in
  // kToolHelp.
  static const std::map<std::string, Verb> verbs = {
      {"build", verb_build}, {"dump", verb_dump}, {"check", verb_check},   {"stats", verb_stats},
      {"text", verb_text},   {"pos", verb_pos},   {"export", verb_export}, {"browse", verb_browse},
  };
  // show and demo also take color, which the signature called through the table has no place for,
  // so they are dispatched by name before the lookup.
  if (verb == "show") return verb_show(rest, out, err, color);
  if (verb == "demo") return verb_demo(rest, out, err, color);
  auto it = verbs.find(verb);
  if (it != verbs.end()) return it->second(rest, out, err);
  err << "wvtree: unknown verb '" << verb << "'\nTry 'wvtree --help'.\n";
  return kExitUsage;
}

} // namespace wvtree
