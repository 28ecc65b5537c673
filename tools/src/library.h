// What the tool asks of the library: building a tree from an outline,
// restoring a stream, and the texts of statuses.
#ifndef WVTREE_LIBRARY_H
#define WVTREE_LIBRARY_H

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "outline.h"
#include "wvtreen.h"

namespace wvtree {

using Titles = std::vector<std::pair<uint32_t, std::string>>; // node index, title

// "Path is bad. (-4506)": the library's text of a status and the code.
std::string status_text(int32_t status);

// Builds the outline's tree through the library and saves it: stream gets
// the branch stream of the root, titles every node's title. A library
// status on failure.
int32_t build_stream(const Outline &outline, std::vector<uint8_t> &stream, Titles &titles);

// Restores bytes into a new tree (*out, null on failure). The first record
// is restored as a tree of its own: its parent index is cleared in a copy,
// so that no step or text ever reaches for a parent outside the stream.
// Call only with a stream that has passed check_stream.
int32_t restore_tree(std::span<const uint8_t> bytes, ZoTree **out);

// Frees the tree when it leaves scope.
struct TreeHolder {
  ZoTree *tree = nullptr;
  TreeHolder() = default;
  TreeHolder(const TreeHolder &) = delete;
  TreeHolder &operator=(const TreeHolder &) = delete;
  ~TreeHolder() { ZoTreeDone(tree); }
};

} // namespace wvtree

#endif
