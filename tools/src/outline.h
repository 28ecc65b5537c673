// The outline a person writes by hand, and how it becomes a tree.
// docs/outline.md describes the format.
#ifndef WVTREE_OUTLINE_H
#define WVTREE_OUTLINE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wvtree {

// Headings nest at most this deep, so that the root's level fits a view,
// which shows levels 0 to 7.
inline constexpr int kMaxHeadingDepth = 6;
inline constexpr size_t kMaxTitleBytes = 200;
// The most children a node's list holds.
inline constexpr uint32_t kMaxChildren = 65535;

struct OutlineItem {
  int line;  // 1-based line of the outline
  int depth; // heading depth (1 = under the root); 0 for a page
  std::string title;
};

struct Outline {
  std::string rootTitle;
  std::vector<OutlineItem> items; // in the order written, which is pre-order
  int maxDepth = 0;               // the root's level minus one: the deepest heading of an outline
};

struct OutlineError {
  int line;
  std::string message;
};

// Parses text (UTF-8; a leading byte-order mark is skipped); on errors,
// returns false with every error found, in line order. defaultRoot titles
// the root when the outline does not.
bool parse_outline(std::string_view text, std::string_view defaultRoot, Outline &outline,
                   std::vector<OutlineError> &errors);

// What is wrong with title as a node's title ("" when nothing): empty,
// longer than kMaxTitleBytes, holding a control character (a tab too), or
// with surrounding blanks, which an outline could not give back.
std::string title_fault(std::string_view title);

// Level of an item in the tree of outline.
inline uint32_t item_level(const Outline &outline, const OutlineItem &item) {
  return item.depth == 0 ? 0 : uint32_t(outline.maxDepth + 1 - item.depth);
}

} // namespace wvtree

#endif
