// Views of a restored stream: the rows and columns that the library's row
// and column steps give, and the options that describe a view.
#ifndef WVTREE_DISPLAY_H
#define WVTREE_DISPLAY_H

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli.h"
#include "common.h"

namespace wvtree {

// The range of the demo's scroll values; show and pos take the widest range
// unless told otherwise.
inline constexpr uint32_t kScrollHigh = 9999;
// Views index a byte per node: streams with larger indices are refused.
inline constexpr uint32_t kMaxViewIndex = 1u << 24;

struct ViewOptions {
  uint16_t perRow = 4;
  std::array<bool, 8> shown{true, true, true, true, true, true, true, true};
  std::vector<uint32_t> collapsed;
  uint32_t top = 0; // 0: the stream's first record
  uint32_t low = 0; // the range the top node owns
  uint32_t high = UINT32_MAX;
  bool ids = false; // labels carry node indices
  bool color = false;
};

// Reads the view options of values, naming nodes of stream; 0 or
// kExitUsage after a message.
int read_view_options(const std::string &verb, const Values &values, const Stream &stream,
                      ViewOptions &options, std::ostream &err);

// The client-side view that options describe.
struct View {
  ZoTreeView view{};
  std::vector<uint8_t> flags;
  uint32_t top = 0;
};

// Fills view; 0, or kExitUsage / kExitBad after a message.
int make_view(const Stream &stream, const ViewOptions &options, View &view, std::ostream &err);

struct Row {
  uint32_t node = 0;           // the node that names the row
  std::vector<uint32_t> pages; // a row of pages, side by side; empty for a branch
  uint32_t scroll = 0;         // its range position in options.low..options.high
};

// Every row of view with its range position; 0 or kExitLibrary after a
// message.
int view_rows(const Stream &stream, const ViewOptions &options, const View &view, std::vector<Row> &rows,
              std::ostream &err);
// Warns on err when rows that differ share a range position: the range is
// too narrow for the view.
void warn_if_crowded(const Stream &stream, const ViewOptions &options, const std::vector<Row> &rows,
                     std::ostream &err);

// Writes the display of view: one line per row, each with its scroll value
// (marked "!" when it falls outside the range).
int show_rows(const Stream &stream, const ViewOptions &options, const View &view, std::ostream &out,
              std::ostream &err);
// The same rows as one JSON document (docs/outline.md).
int show_rows_json(const Stream &stream, const ViewOptions &options, const View &view, std::ostream &out,
                   std::ostream &err);

// True when node stands in top's sub-tree (or is top), by the records.
bool is_under(const Stream &stream, uint32_t node, uint32_t top);

} // namespace wvtree

#endif
