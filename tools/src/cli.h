// The command line, declared once: every verb with its operands and
// options. Parsing, `--help`, the manual page and the shell completions
// all read these declarations.
#ifndef WVTREE_CLI_H
#define WVTREE_CLI_H

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wvtree {

// What the command line gave a verb. Each verb declares only the members
// it reads.
struct Values {
  std::string file;                   // FILE, or build's OUTLINE
  std::string node;                   // NODE (text, pos)
  std::string text;                   // TEMPLATE (text)
  std::string output;                 // -o, --output
  std::string titles;                 // --titles
  std::string top;                    // --top
  uint32_t perRow = 4;                // --per-row
  uint32_t at = 0;                    // --at
  std::vector<uint32_t> hidden;       // --hide, every value of every use
  std::vector<std::string> collapsed; // --collapse, one entry per use
  std::pair<uint32_t, uint32_t> range{0, UINT32_MAX};
  bool json = false, outline = false, ids = false;
  // browse --print, --print-title
  bool print = false, printTitle = false;
  std::set<std::string> given; // the names of the options and operands given

  bool has(const std::string &name) const { return given.count(name) != 0; }
  const std::string *titles_file() const { return has("--titles") ? &titles : nullptr; }
};

using VerbRun = int (*)(const Values &values, std::ostream &out, std::ostream &err, bool color);

struct VerbDecl {
  std::string name;
  std::string summary; // one line, for the tool's help and the manual's list
  // The verb's description, paragraphs separated by blank lines, and its
  // examples or notes after its options.
  std::string description;
  std::string footer;
  void (*declare)(CLI::App &app, Values &values);
  VerbRun run;
};

// Every verb, in the order the help lists them.
const std::vector<VerbDecl> &verbs();
const VerbDecl *find_verb(const std::string &name);

// The parser of decl, bound to values.
std::unique_ptr<CLI::App> make_app(const VerbDecl &decl, Values &values);

// Parses args (without the verb) into values. False when the verb must not
// run: help written to out (status kExitOk) or a usage error to err
// (kExitUsage).
bool parse_verb(const VerbDecl &decl, const std::vector<std::string> &args, Values &values, std::ostream &out,
                std::ostream &err, int &status);

// ---- What the declarations describe (help.cpp, completion.cpp) ----

// One option or operand as its declaration reads.
struct Param {
  std::string names;              // "-o, --output", or the operand's name
  std::vector<std::string> flags; // "-o", "--output"; empty for an operand
  std::string placeholder;        // "N", "LOW HIGH"; empty for a flag
  int values = 0;                 // values taken after the option
  std::string description;        // with its range and default
  bool operand = false, required = false, repeats = false;
  bool file = false; // its value names a file
};

std::vector<Param> params_of(const CLI::App &app);
// "wvtree show FILE [--per-row N] ...", wrapped to width with indent.
std::string usage_line(const VerbDecl &decl, const CLI::App &app, size_t width);

// The tool's help, a verb's help, the manual page.
std::string tool_help();
std::string verb_help(const VerbDecl &decl, const CLI::App &app);
std::string manual_page(const std::string &version);

// The completion scripts for bash and zsh.
std::string bash_completion();
std::string zsh_completion();

} // namespace wvtree

#endif
