// Help texts and the manual page, written from the declarations (cli.h).
#include <algorithm>
#include <sstream>

#include "cli.h"
#include "tool.h"

namespace wvtree {

namespace {

// Renders the plain help texts and the roff manual page from the verb declarations. Parameter
// lists come from params_of, which reads the options of a CLI::App into Param records, and
// usage_item gives the usage form of one record. usage_line and verb_help work on an app passed in
// by the caller, while short_usage and roff_verb build their own for each verb. Plain prose is
// filled by wrap; manual text is escaped by roff and left for the man formatter to fill. The
// constant texts and the exit table feed both tool_help and manual_page.
constexpr size_t kWidth = 79;
// At least two spaces separate the flags from the description, so flags of up to 21 characters,
// indent included, share its first line.
constexpr size_t kOptionColumn = 23; // where an option's description starts

const char kToolSummary[] = "build, show, inspect and check the branch streams of wvtreen trees";

const char kNodeWords[] =
    "NODE is a title from FILE.titles that names one node, or #INDEX for the node of that index (a plain "
    "number not used as a title is an index too). FILE may be '-', standard input; its titles then come "
    "only from --titles TITLES. Outlines, the JSON form and the titles file are described in "
    "docs/outline.md.";

struct ExitWords {
  int status;
  const char *meaning;
};

// tool_help and manual_page both print the rows in this order, so a new exit status needs a row
// here to show up in either.
constexpr ExitWords kExits[] = {
    {kExitOk, "success; for check, the stream is sound"},
    {kExitBad, "bad input: outline errors, a damaged stream, faults found by check or dump"},
    {kExitUsage, "bad command line: unknown verb or option, bad value, unknown node"},
    {kExitIo, "a file could not be read or written"},
    {kExitLibrary, "the library failed where it should not have"},
};

const char kErrorWords[] = "Errors go to standard error as \"wvtree: FILE: what is wrong\".";

// Empty text gives no parts, and a separator at the very end adds no empty part: "a:" gives just
// "a". params_of therefore checks for an empty result before it reads the first part.
std::vector<std::string> split(const std::string &text, char by) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

// words filled into lines of width, the first after first, the rest after
// indent.
std::string wrap(const std::string &words, size_t width, const std::string &first,
                 const std::string &indent) {
  // line mirrors the last line of text, whose length decides the next break. When first holds a
  // newline, only what follows it counts; without one, npos + 1 wraps to 0 and all of first is
  // taken.
  std::string text = first, line = first.substr(first.rfind('\n') + 1);
  bool empty = true;
  std::istringstream in(words);
  for (std::string word; in >> word;) {
    // With width 79 a line of 70 characters takes a word of 8 (70 + 1 + 8 = 79) but not one of 9.
    // A word too long for any line is not split: it stands alone and overruns the width, since a
    // line without words is not ended.
    if (!empty && line.size() + 1 + word.size() > width) {
      text += "\n" + indent;
      line = indent;
      empty = true;
    }
    if (!empty) {
      text += ' ';
      line += ' ';
    }
    text += word;
    line += word;
    empty = false;
  }
  return text + "\n";
}

// Paragraphs separated by blank lines, each wrapped.
std::string paragraphs(const std::string &text, size_t width) {
  std::string out;
  size_t from = 0;
  // The test admits from == text.size(), so empty text, or text that ends in a blank line, still
  // yields a last, empty paragraph.
  while (from <= text.size()) {
    size_t end = text.find("\n\n", from);
    std::string para = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    out += (out.empty() ? "" : "\n") + wrap(para, width, "", "");
    if (end == std::string::npos) break;
    from = end + 2;
  }
  return out;
}

// An exact match: params_of sets Param::file from it, so a file parameter shown under any other
// word is not marked as one.
bool is_file_word(const std::string &word) {
  return word == "FILE" || word == "OUTLINE" || word == "TITLES" || word == "OUT";
}

// How a param stands in a usage line: "FILE", "[NODE]", "-o FILE",
// "[--hide LEVELS]...".
std::string usage_item(const Param &p) {
  // An option shows its first flag only: one declared as "-o,--out" with placeholder FILE gives
  // "-o FILE". The brackets go on before the dots, which thus stand outside them.
  std::string item = p.operand ? p.names : p.flags[0] + (p.placeholder.empty() ? "" : " " + p.placeholder);
  if (!p.required) item = "[" + item + "]";
  return p.repeats ? item + "..." : item;
}

// Needs every option to have at least one flag, and "--help" to come after any short form of it.
bool is_help(const Param &p) { return !p.operand && p.flags.back() == "--help"; }

// "show FILE [OPTIONS]": the verb's operands and required options.
std::string short_usage(const VerbDecl &decl) {
  // The app is built just to list its parameters; nothing is parsed. values is declared first, so
  // it is destroyed after the app made with it.
  Values values;
  std::unique_ptr<CLI::App> app = make_app(decl, values);
  std::string text = decl.name;
  bool optional = false;
  for (const Param &p : params_of(*app)) {
    if (is_help(p)) continue;
    if (p.operand || p.required)
      text += " " + usage_item(p);
    else
      optional = true;
  }
  return optional ? text + " [OPTIONS]" : text;
}

// ---- The manual page's roff ----

std::string roff(const std::string &text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\\')
      out += "\\e";
    else if (ch == '-')
      out += "\\-";
    else
      out += ch;
  }
  // A line that starts with . or ' would be taken as a roff request; the zero-width \& makes it
  // text. It is added after the loop, which would have escaped its backslash.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string roff_paragraphs(const std::string &text) {
  std::string out;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find("\n\n", from);
    std::string para = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    // The macro goes between paragraphs only; what must stand before the first is up to the
    // caller.
    if (!out.empty()) out += ".PP\n";
    out += roff(para) + "\n";
    if (end == std::string::npos) break;
    from = end + 2;
  }
  return out;
}

std::string roff_param(const Param &p) {
  // .TP takes the next line as the tag and the text after it as the indented body, so the names
  // must stay on one line and the description must start another.
  std::string out = ".TP\n";
  if (p.operand) return out + ".I " + roff(p.names) + "\n" + roff(p.description) + "\n";
  std::string names;
  // Each flag is escaped before the font changes go around it, because roff() would turn their
  // backslashes into printed ones.
  for (const std::string &flag : p.flags) names += (names.empty() ? "\\fB" : ", \\fB") + roff(flag) + "\\fR";
  if (!p.placeholder.empty()) names += " \\fI" + roff(p.placeholder) + "\\fR";
  return out + names + "\n" + roff(p.description) + "\n";
}

std::string roff_verb(const VerbDecl &decl) {
  Values values;
  std::unique_ptr<CLI::App> app = make_app(decl, values);
  std::string out = ".SS " + roff(decl.name) + "\n";
  out += ".B wvtree " + roff(decl.name) + "\n";
  for (const Param &p : params_of(*app))
    if (!is_help(p)) out += roff(usage_item(p)) + "\n";
  out += ".PP\n" + roff_paragraphs(decl.description);
  for (const Param &p : params_of(*app))
    if (!is_help(p)) out += roff_param(p);
  // Lines between .nf and .fi are not filled, so the footer keeps its own line breaks.
  if (!decl.footer.empty()) out += ".PP\n.nf\n" + roff(decl.footer) + "\n.fi\n";
  return out;
}

} // namespace

std::vector<Param> params_of(const CLI::App &app) {
  std::vector<Param> params;
  for (const CLI::Option *o : app.get_options()) {
    Param p;
    p.operand = o->get_positional();
    // The type name carries the placeholder, then each check's
    // description: "N:1 to 65535".
    std::vector<std::string> type = split(o->get_type_name(), ':');
    if (p.operand) {
      p.names = o->get_name();
    } else {
      p.flags = split(o->get_name(false, true), ',');
      for (const std::string &flag : p.flags) p.names += (p.names.empty() ? "" : ", ") + flag;
    }
    // An option that expects no value is a bare flag: it gets 0, which also keeps its placeholder
    // empty in the next step.
    p.values = o->get_expected_max() == 0 ? 0 : o->get_type_size_max();
    if (p.values && !p.operand && !type.empty()) p.placeholder = type[0];
    p.required = o->get_required();
    p.repeats = o->get_expected_max() > 1;
    // Must follow the lines that set names and placeholder, as it reads one or the other.
    p.file = is_file_word(p.operand ? p.names : p.placeholder);
    // The checks, the default and the repeat note end up in one pair of brackets: type "N:1 to
    // 65535" with default 80 adds " (1 to 65535; default 80)". The size test keeps begin() + 1
    // from running past the end of an empty list.
    std::vector<std::string> notes(type.size() > 1 ? type.begin() + 1 : type.end(), type.end());
    if (!o->get_default_str().empty()) notes.push_back("default " + o->get_default_str());
    if (p.repeats) notes.push_back("repeatable");
    p.description = o->get_description();
    for (size_t i = 0; i < notes.size(); ++i) p.description += (i ? "; " : " (") + notes[i];
    if (!notes.empty()) p.description += ")";
    params.push_back(std::move(p));
  }
  // The help flag, declared first, is listed last.
  std::stable_partition(params.begin(), params.end(), [](const Param &p) { return !is_help(p); });
  return params;
}

// Filled here and not by wrap, which would break an item such as "-o FILE" at its space; an item
// moves to the next line whole.
std::string usage_line(const VerbDecl &decl, const CLI::App &app, size_t width) {
  std::string lead = "Usage: wvtree " + decl.name;
  // One longer than lead; substr(1) takes that column off again because each item brings its own
  // space. For "show", lead has 18 characters, so later lines get 18 spaces plus that one and
  // align with the first item.
  std::string indent(lead.size() + 1, ' ');
  std::string text = lead, line = lead;
  for (const Param &p : params_of(app)) {
    if (is_help(p)) continue;
    std::string item = usage_item(p);
    if (line.size() + 1 + item.size() > width) {
      text += "\n" + indent.substr(1);
      line = indent.substr(1);
    }
    text += " " + item;
    line += " " + item;
  }
  return text + "\n";
}

std::string verb_help(const VerbDecl &decl, const CLI::App &app) {
  std::string text = usage_line(decl, app, kWidth) + "\n" + paragraphs(decl.description, kWidth) + "\n";
  std::string operands, options;
  for (const Param &p : params_of(app)) {
    std::string head = "  " + p.names + (p.placeholder.empty() ? "" : " " + p.placeholder);
    // "  -o FILE" has 9 characters and gets 14 spaces to reach column 23. A head of 22 or more
    // takes a line of its own, and the description starts below it at the same column.
    std::string first = head.size() + 1 < kOptionColumn ? head + std::string(kOptionColumn - head.size(), ' ')
                                                        : head + "\n" + std::string(kOptionColumn, ' ');
    (p.operand ? operands : options) += wrap(p.description, kWidth, first, std::string(kOptionColumn, ' '));
  }
  if (!operands.empty()) text += "Operands:\n" + operands + "\n";
  text += "Options:\n" + options;
  // The footer is added as written, without wrapping, so its line breaks must already fit the
  // screen.
  if (!decl.footer.empty()) text += "\n" + decl.footer + "\n";
  return text;
}

std::string tool_help() {
  std::string text = std::string("wvtree: ") + kToolSummary +
                     "\n\nUsage: wvtree VERB [ARGUMENTS]      ('wvtree VERB --help' describes each verb)\n"
                     "       wvtree --version\n\n";
  constexpr size_t kColumn = 30;
  for (const VerbDecl &decl : verbs()) {
    std::string head = "  " + short_usage(decl);
    std::string first = head.size() + 1 < kColumn ? head + std::string(kColumn - head.size(), ' ')
                                                  : head + "\n" + std::string(kColumn, ' ');
    // One column wider than the rest: the old list's widest line fits.
    text += wrap(decl.summary, kWidth + 1, first, std::string(kColumn, ' '));
  }
  text += "\n" + paragraphs(kNodeWords, kWidth) + "\nExit status:\n";
  for (const ExitWords &e : kExits) text += "  " + std::to_string(e.status) + "  " + e.meaning + "\n";
  return text + "\n" + kErrorWords + "\n";
}

std::string manual_page(const std::string &version) {
  // The empty third argument is the date, so the page carries none. version is inserted as given,
  // without roff().
  std::string out = ".TH WVTREE 1 \"\" \"wvtree " + version + "\" \"User Commands\"\n";
  out += ".SH NAME\nwvtree \\- " + roff(kToolSummary) + "\n";
  out += ".SH SYNOPSIS\n.B wvtree\n.I VERB\n[\\fIARGUMENTS\\fR]\n.br\n.B wvtree \\-\\-help\n[\\fIVERB\\fR]\n"
         ".br\n.B wvtree \\-\\-version\n";
  out += ".SH DESCRIPTION\nThe verbs:\n";
  for (const VerbDecl &decl : verbs()) out += ".TP\n.B " + roff(decl.name) + "\n" + roff(decl.summary) + "\n";
  // .PP ends the indentation left by the last .TP entry, so this text starts at the normal margin.
  out += ".PP\n" + roff(kNodeWords) + "\n";
  out += ".SH VERBS\n";
  for (const VerbDecl &decl : verbs()) out += roff_verb(decl);
  out += ".SH \"EXIT STATUS\"\n";
  for (const ExitWords &e : kExits)
    out += ".TP\n.B " + std::to_string(e.status) + "\n" + roff(e.meaning) + "\n";
  out += ".PP\n" + roff(kErrorWords) + "\n";
  out += ".SH ENVIRONMENT\n.TP\n.B NO_COLOR\nwhen set, show draws without terminal highlighting "
         "(as it does when TERM is dumb or standard output is not a terminal).\n";
  return out;
}

} // namespace wvtree
