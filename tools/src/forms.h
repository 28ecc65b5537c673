// The two text forms of a whole tree that `export` writes and `build`
// reads: the canonical outline and the JSON form (docs/outline.md). Both
// carry the tree as an Outline: the root's title and level, and every other
// node in pre-order with its title.
#ifndef WVTREE_FORMS_H
#define WVTREE_FORMS_H

#include <string>
#include <string_view>
#include <vector>

#include "outline.h"

namespace wvtree {

// The first member of every JSON form, naming the format and its version.
inline constexpr std::string_view kJsonFormat = "wvtree tree 1";

// True when text is meant as the JSON form: its first character, after a
// byte-order mark and blanks, is "{" (or "[", which no outline starts with).
bool looks_like_json(std::string_view text);

// The canonical outline of outline: "= Title", then one line per item,
// unindented, its mark, one space and its title. False, with the reason,
// when an outline cannot carry the tree: a root above level 7, or above
// level 1 with no branch of level 1 below it.
bool format_outline(const Outline &outline, std::string &text, std::string &why);

// The JSON form of outline, in its one layout (two-space indentation).
std::string format_json(const Outline &outline);

// Reads the JSON form; false with every error found. Syntax errors carry
// their line; errors of a node carry line 0 and name the node by its path
// ("children[0].children[2]").
bool parse_json(std::string_view text, Outline &outline, std::vector<OutlineError> &errors);

} // namespace wvtree

#endif
