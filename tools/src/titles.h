// The titles sidecar that `wvtree build` writes next to a stream: FILE.titles,
// a first line "wvtree titles 1", then one line per node, its decimal index,
// a tab and its title. docs/outline.md describes it for other writers.
#ifndef WVTREE_TITLES_H
#define WVTREE_TITLES_H

#include <cstdint>
#include <string>
#include <unordered_map>

#include "library.h"

namespace wvtree {

using TitleMap = std::unordered_map<uint32_t, std::string>;

inline std::string titles_path(const std::string &stream) { return stream + ".titles"; }

std::string format_titles(const Titles &titles);

// Parses a sidecar's text (a leading byte-order mark is skipped); false
// with a line-numbered reason when it is not one or not UTF-8.
bool parse_titles(const std::string &text, TitleMap &titles, std::string &why);

} // namespace wvtree

#endif
