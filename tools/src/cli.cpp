// The verbs and their options, declared once (cli.h).
#include "cli.h"

#include <algorithm>
#include <cctype>

#include "browse.h"
#include "common.h"
#include "verbs.h"

namespace wvtree {

namespace {

// Numbers from low to high; the message names what the option takes.
CLI::Validator number_in(uint32_t low, uint32_t high, const std::string &what = "a number") {
  // The same text goes into the error message and into the validator's description, which CLI11
  // prints beside the option in its help.
  std::string range = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [=](std::string &value) -> std::string {
        auto n = parse_u32(value);
        // CLI11 takes an empty string as success and other text as the error. parse_u32 yields
        // nothing for signs, trailing characters and overflow, so with 1 to 65535 the values "0",
        // "-3", "4x" and "70000" fail alike, the first as "a number from 1 to 65535, not '0'".
        if (n && *n >= low && *n <= high) return "";
        return what + " from " + range + ", not '" + value + "'";
      },
      range);
}

// Whatever name the verb shows for it, the operand lands in v.file. A name without dashes makes it
// positional for CLI11, and operands are filled in the order they are declared, so the verbs call
// this before adding further operands.
CLI::Option *add_file(CLI::App &app, Values &v, const char *name, const std::string &what) {
  return app.add_option(name, v.file, what)->required();
}

// An absent option and an empty value both leave v.titles empty. Values::titles_file() therefore
// goes by the recorded option name "--titles", and renaming the option here would break that
// lookup.
CLI::Option *add_titles(CLI::App &app, Values &v) {
  return app.add_option("--titles", v.titles, "read the titles from TITLES instead of FILE.titles")
      ->type_name("TITLES");
}

// The option is returned so that a caller can chain a constraint onto it, as declare_export does
// with excludes.
CLI::Option *add_json(CLI::App &app, Values &v, const std::string &what) {
  return app.add_flag("--json", v.json, what);
}

// The options that describe a view: show, pos and browse.
struct ViewWords {
  // Only wording differs between the verbs that share these options; names, checks and bound
  // members stay the same. perRowDefault is help text as well, so it may be a phrase instead of a
  // number.
  const char *perRow, *perRowDefault, *hide, *collapse, *range;
};

// The initializers are positional: they must follow the member order perRow, perRowDefault, hide,
// collapse, range, or the help texts move to the wrong options.
constexpr ViewWords kViewWords = {
    "pages side by side in one row", "4",
    "levels not shown, e.g. --hide 1 or --hide 0,2; hidden branches are walked through, hidden pages "
    "give no rows",
    "branches whose rows below them are folded away, separated by commas; repeat it for titles that "
    "hold commas",
    "the range of positions the top node owns, LOW <= HIGH; a warning tells when it is too narrow to "
    "give every row a position of its own"};

void add_view(CLI::App &app, Values &v, const ViewWords &words = kViewWords) {
  // default_str changes only what the help shows. Without the option v.perRow keeps the 4 that
  // Values gives it, so that initializer and the text in kViewWords have to be changed together.
  app.add_option("--per-row", v.perRow, words.perRow)
      ->type_name("N")
      ->check(number_in(1, 65535))
      ->default_str(words.perRowDefault);
  // The delimiter turns "0,2" into two values, each checked against 0 to 7. Without
  // allow_extra_args(false) a vector option would go on taking the words after it, so in "--hide 1
  // FILE" the operand would be read as a level.
  app.add_option("--hide", v.hidden, words.hide)
      ->type_name("LEVELS")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->check(number_in(0, 7, "a level"));
  // There is no delimiter here, unlike --hide: a title may itself hold a comma, so each use is
  // stored as one unsplit string. Extra arguments are off for the same reason as there, to leave
  // the operands alone.
  app.add_option("--collapse", v.collapsed, words.collapse)->type_name("NODES")->allow_extra_args(false);
  app.add_option("--top", v.top, "the node that bounds the view (default: the first record)")
      ->type_name("NODE");
  // The pair makes CLI11 take two values after the option. The check sees them one at a time, so
  // it refuses words that are not 32-bit numbers but cannot compare LOW with HIGH.
  app.add_option("--range", v.range, words.range)
      ->type_name("LOW HIGH")
      ->check(number_in(0, UINT32_MAX))
      ->default_str("0 4294967295");
  add_titles(app, v);
}

// ---- The verbs ----

void declare_build(CLI::App &app, Values &v) {
  // The operand is called OUTLINE in the help, yet it is stored in v.file like the FILE of the
  // other verbs.
  add_file(app, v, "OUTLINE", "the outline or JSON form to read ('-': standard input)");
  app.add_option("-o,--output", v.output,
                 "the stream to write; '-' writes it to standard output, and its titles then only where "
                 "--titles says")
      ->type_name("FILE")
      ->required();
  // Declared here instead of through add_titles because the direction is reversed: build writes
  // this file, where the other verbs read it. The name and the member are the same, so
  // titles_file() works for both.
  app.add_option("--titles", v.titles, "write the titles to TITLES instead of FILE.titles")
      ->type_name("TITLES");
}

void declare_export(CLI::App &app, Values &v) {
  add_file(app, v, "FILE", "the stream to write out ('-': standard input)");
  // The pointer is kept so that --json can exclude it. Giving both is then a usage error from the
  // parser, while giving neither still parses.
  CLI::Option *outline = app.add_flag("--outline", v.outline, "write the canonical outline");
  add_json(app, v, "write the JSON form")->excludes(outline);
  app.add_option("-o,--output", v.output, "write to OUT instead of standard output")->type_name("OUT");
  add_titles(app, v);
}

void declare_show(CLI::App &app, Values &v) {
  add_file(app, v, "FILE", "the stream to show ('-': standard input)");
  add_view(app, v);
  app.add_flag("--ids", v.ids,
               "add each titled node's index, as \"Title [12]\"; a title cut to fit its "
               "column keeps it");
  add_json(app, v, "one JSON document of the rows instead (docs/outline.md)");
}

void declare_browse(CLI::App &app, Values &v) {
  add_file(app, v, "FILE", "the stream to browse ('-': standard input, keys then from the terminal)");
  // These words replace kViewWords in the same member order. The per-row default is a phrase, but
  // v.perRow still holds 4 when the option is absent; only has("--per-row") tells a given 4 from
  // the initial one.
  add_view(app, v,
           {"pages side by side in one row",
            "as many as the terminal's width holds, again after every resize",
            "levels not shown, e.g. --hide 1 or --hide 0,2",
            "branches shown collapsed at first, separated by commas; repeat it for titles that hold commas",
            "accepted, as show takes it, so that a show command line browses as it is; the scroll bar "
            "is placed on a range of its own"});
  // Kept for the excludes below, which lets the parser refuse --print together with --print-title,
  // so that at most one of the two flags is set.
  CLI::Option *print =
      app.add_flag("--print", v.print,
                   "for scripts: p quits and writes the selected node's index on standard output, the screen "
                   "drawn on /dev/tty; quitting with q writes nothing, with exit status 1");
  app.add_flag("--print-title", v.printTitle, "the same, writing the node's title (its index when untitled)")
      ->excludes(print);
}

void declare_dump(CLI::App &app, Values &v) {
  add_file(app, v, "FILE", "the stream to decode ('-': standard input)");
  add_json(app, v, "one JSON document: file, size, records, endMark, fault");
}

void declare_check(CLI::App &app, Values &v) {
  add_file(app, v, "FILE", "the stream to verify ('-': standard input)");
}

void declare_text(CLI::App &app, Values &v) {
  add_file(app, v, "FILE", "the stream ('-': standard input)");
  // The declaration order is the order on the command line: FILE, then NODE, then TEMPLATE.
  // Swapping two of these calls would change how existing command lines are read.
  app.add_option("NODE", v.node, "the node, by title or #INDEX")->required();
  app.add_option("TEMPLATE", v.text, "the node text template, or COUNTS")->required();
  add_titles(app, v);
}

void declare_pos(CLI::App &app, Values &v) {
  add_file(app, v, "FILE", "the stream ('-': standard input)");
  // NODE is not marked as required, because --at can take its place. The parser refuses both
  // together but accepts neither.
  CLI::Option *node = app.add_option("NODE", v.node, "the node whose range position to print");
  // The check spans all of uint32_t, so it only turns away what parse_u32 cannot read. Position 0
  // is valid and also the initial value of v.at, so has("--at") is what shows that a position was
  // given.
  app.add_option("--at", v.at, "print the node at POSITION instead, which must lie in the range")
      ->type_name("POSITION")
      ->check(number_in(0, UINT32_MAX))
      ->excludes(node);
  add_view(app, v);
}

void declare_stats(CLI::App &app, Values &v) {
  add_file(app, v, "FILE", "the stream ('-': standard input)");
  add_titles(app, v);
  add_json(app, v, "one JSON document instead (docs/outline.md)");
}

void declare_demo(CLI::App &app, Values &v) {
  app.add_flag("--outline", v.outline, "print the bundled outline instead, to build it yourself");
}

} // namespace

const std::vector<VerbDecl> &verbs() {
  // Built on the first call and kept until the program ends, so references to the list and the
  // pointers from find_verb stay valid. Being local, it also calls browse_keys() only when the
  // list is first needed, not during static initialization. Each entry follows the member order of
  // VerbDecl: name, summary, description, footer, declare, run.
  static const std::vector<VerbDecl> all = {
      {"build",
       "write an outline's (or a JSON form's) tree as a branch stream FILE, its titles in FILE.titles",
       R"(Reads OUTLINE ('-': standard input), an outline of headings and pages written by hand, or the JSON form that 'wvtree export --json' writes (a text whose first character is '{'; both in docs/outline.md), builds its tree through the library and writes it as the branch stream FILE, whose root is node 1. FILE.titles maps every node index to its title, for show, pos, stats and NODE arguments.)",
       R"(Errors in the input are reported as "wvtree: OUTLINE:LINE: what is wrong", every one of them, and nothing is written (exit status 1). build never writes over OUTLINE itself.)",
       declare_build, verb_build},
      {"export", "write a stream back out as an outline or as JSON",
       R"(Writes the tree of the stream FILE with its titles, as the canonical outline (--outline: the root's '= Title' line, then one line per node, unindented, without comments or blank lines) or as the JSON form (--json), to standard output or to OUT. One of the two is needed.

'wvtree build' reads both back: an outline built and exported gives its canonical outline, and a JSON form built and exported gives the same JSON. Nodes without a title are written with their index as title. An outline takes the root's level from its deepest heading, so a tree without branches of level 1 below a higher root needs the JSON form.)",
       "", declare_export, verb_export},
      {"show", "the rows and columns of a view, with scroll values",
       R"(Restores FILE and prints the display that the library's row and column steps give: one line per row, a branch's row with its title, pages side by side in columns aligned by their width on a terminal. Each line starts with the row's scroll value, its range position in LOW..HIGH (--range). Branches are marked expanded, collapsed (with the pages folded away) or empty. Titles come from FILE.titles when present, node indices otherwise.

Where the range is too narrow, the library still gives every row a position, and some fall outside LOW..HIGH: those rows are marked with '!' after their position.)",
       "", declare_show, verb_show},
      {"browse", "move through the view full-screen in the terminal", kBrowseDescription, browse_keys(),
       declare_browse, verb_browse},
      {"dump", "decode a stream record by record, trusting nothing",
       R"(Decodes FILE record by record, for debugging damaged streams: each record's offset, size and fields, its level groups and child list, then the end mark. Nothing is trusted; decoding stops at the first record that the bytes cannot hold, or at bytes after the end mark, and names the fault (exit status 1).)",
       "", declare_dump, verb_dump},
      {"check", "verify a stream; one message per fault",
       R"(Verifies the stream FILE: every record complete and the end mark last; node indices unique and not 0; strict levels (every child one level below its parent); every child names its parent, is listed once, and every node but the first is held by its parent; no cycles of child lists or parent indices; records in pre-order; per-level counts equal to the descendants; cached slots and lead-ins correct below their branch's marks. It also restores the stream with the library and compares each node.

Prints one line per fault and exits with status 1, or reports the stream sound with status 0. A stream saved to a limited depth is accepted: its lowest level keeps child lists whose nodes are not in the stream.)",
       "", declare_check, verb_check},
      {"text", "expand a node text template for NODE",
       R"(Prints the library's node text for NODE: TEMPLATE's plain characters, with the tokens "@N" (node index), "@n" (node index in hexadecimal), "@d" (number of the level-d node within its parent), "@de" (its number within its level-e ancestor, or, for e below d, the count of level-e nodes under it) and "TreeVersion" expanded; "#" stands for "@". The template "COUNTS" prints the node's counters instead (docs/outline.md).)",
       "Example:\n  wvtree text notebook.wvt Curlew 'page @0 of @10'", declare_text, verb_text},
      {"pos", "a node's range position, or the node at one",
       R"(Maps the view onto the range that the top node owns (--range; the widest by default): prints NODE's range position, or with --at, the node at POSITION, which must lie in that range. Give NODE or --at. Default view: every level shown, every branch expanded, 4 pages per row.)",
       "", declare_pos, verb_pos},
      {"stats", "nodes per level, depth, largest child list",
       R"(Prints the stream's number of nodes, its top node, its depth in levels, the nodes of each level, its largest child list and its size in bytes.)",
       "", declare_stats, verb_stats},
      {"demo", "build and show the bundled sample notebook",
       R"(Builds the bundled sample outline, a field notebook of sections, subsections and pages, into a branch stream in memory, checks and restores it, and shows it with 4 pages per row.)",
       "", declare_demo, verb_demo},
  };
  return all;
}

namespace {

// CLI11's messages open with a capital; ours continue "wvtree VERB: ".
std::string as_clause(std::string text) {
  // The second letter must be lower case, so that "The value" becomes "the value" while an operand
  // name such as "FILE is required" keeps its capitals. The casts matter because the ctype
  // functions are undefined for negative char values.
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1])))
    text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// What the parser could not place: an unknown option, or operands beyond
// those the verb takes.
std::string extras_text(const std::vector<std::string> &extras) {
  // After "--" a word may begin with a dash and still be an operand. If the marker is among the
  // extras, no word is reported as an unknown option.
  bool operandsOnly = std::find(extras.begin(), extras.end(), "--") != extras.end();
  // The first word that looks like an option is the one named, cut before any '=': "--foo=3" is
  // reported as '--foo'. A lone "-" is skipped by the size test, since it stands for standard
  // input.
  for (const std::string &word : extras)
    if (!operandsOnly && word.size() > 1 && word[0] == '-' && word != "--")
      return "unknown option '" + word.substr(0, word.find('=')) + "'";
  std::string text;
  // Each word is added as a space and a quoted word, so two of them meet as "' '", which is what
  // the next step searches for to choose the plural: " 'a'" gives "one operand too many: 'a'", and
  // " 'a' 'b'" gives "operands too many: 'a' 'b'".
  for (const std::string &word : extras)
    if (word != "--") text += " '" + word + "'";
  text = (text.find("' '") == std::string::npos ? "one operand too many:" : "operands too many:") + text;
  return text;
}

} // namespace

// The match is exact, without abbreviations. The pointer leads into the static list, so the caller
// does not own it; an unknown name gives nullptr.
const VerbDecl *find_verb(const std::string &name) {
  for (const VerbDecl &decl : verbs())
    if (name == decl.name) return &decl;
  return nullptr;
}

// The options are bound by reference to the members of values, so values must outlive the parser
// and stay where it is.
std::unique_ptr<CLI::App> make_app(const VerbDecl &decl, Values &values) {
  auto app = std::make_unique<CLI::App>(decl.description, "wvtree " + decl.name);
  app->set_help_flag("-h,--help", "show this help");
  // A single-valued option given twice takes its last value, as most tools do.
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // This has to come after the policy is set, because CLI11 copies the defaults into each option
  // as it is created. Options that hold several values are not cut down by TakeLast: --hide and
  // --collapse keep every use, and --range keeps its last two values.
  decl.declare(*app, values);
  return app;
}

bool parse_verb(const VerbDecl &decl, const std::vector<std::string> &args, Values &values, std::ostream &out,
                std::ostream &err, int &status) {
  std::unique_ptr<CLI::App> app = make_app(decl, values);
  // For example, the arguments "FILE", "--json" are handed over as "--json", "FILE", since this
  // overload of parse removes words from the back of the vector.
  std::vector<std::string> reversed(args.rbegin(), args.rend()); // CLI11 takes them last first
  try {
    // The handlers below go from special to general: CallForHelp and ExtrasError both derive from
    // ParseError, so putting that one first would turn a request for help into a usage error.
    app->parse(reversed);
  } catch (const CLI::CallForHelp &) {
    out << verb_help(decl, *app);
    status = kExitOk;
    return false;
  } catch (const CLI::ExtrasError &e) {
    // The exception's own text is passed over; remaining() returns the words the parser could not
    // place, and extras_text words the message from them.
    status = usage(err, decl.name, extras_text(app->remaining()));
    return false;
  } catch (const CLI::ParseError &e) {
    status = usage(err, decl.name, as_clause(e.what()));
    return false;
  }
  // Recorded only after a successful parse. get_name() prefers the long name, so "-o" is stored as
  // "--output" and an operand as, say, "NODE"; calls to has() must use these spellings. On this
  // path status is left untouched.
  for (const CLI::Option *option : app->get_options())
    if (option->count()) values.given.insert(option->get_name());
  return true;
}

} // namespace wvtree
