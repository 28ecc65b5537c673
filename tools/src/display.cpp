// Views of a restored stream (display.h): rows and columns drawn through
// the library's row and column steps.
#include "display.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "utf8.h"
#include "verbs.h"

namespace wvtree {

namespace {

using Json = nlohmann::ordered_json;

// ---- View options ----

int collapse_node(const std::string &verb, const Stream &stream, uint32_t node, ViewOptions &options,
                  std::ostream &err) {
  // Level 0 marks a page, which has nothing beneath it to fold. A branch named twice is simply
  // listed twice, which does no harm, since make_view clears the same flag again.
  if (record_of(stream, node).level == 0)
    return usage(err, verb, "--collapse: " + named(stream, node) + " is a page; only branches collapse");
  options.collapsed.push_back(node);
  return 0;
}

// A value that names a node as a whole (a title with commas) is that node;
// otherwise it is a list separated by commas.
int read_collapsed(const std::string &verb, const std::string &value, const Stream &stream,
                   ViewOptions &options, std::ostream &err) {
  std::string why;
  // The whole value is tried first because a comma may belong to a title: with a node titled
  // "Cats, dogs", splitting at once would look for "Cats" and "dogs" instead. If this lookup
  // fails, its message in why is not reported; the loop below reports the part that fails.
  if (auto whole = resolve_node(stream, value, why)) return collapse_node(verb, stream, *whole, options, err);
  for (std::string_view part : split_commas(value)) {
    auto node = resolve_node(stream, part, why);
    if (!node) return usage(err, verb, "--collapse: " + why);
    // Branches accepted before a bad part stay in options.collapsed, so a caller has to give up on
    // a nonzero status rather than go on with a half-read list.
    if (int status = collapse_node(verb, stream, *node, options, err)) return status;
  }
  return 0;
}

// ---- Labels and widths ----

// " [12]" when the view shows the indices of titled nodes.
std::string id_suffix(const Stream &stream, const ViewOptions &options, uint32_t node) {
  return options.ids && stream.titles.count(node) ? " [" + std::to_string(node) + "]" : std::string();
}

std::string node_label(const Stream &stream, const ViewOptions &options, uint32_t node) {
  return label(stream, node) + id_suffix(stream, options, node);
}

// A page's label in exactly width columns; a title that is cut keeps its
// index in view.
std::string page_cell(const Stream &stream, const ViewOptions &options, uint32_t node, size_t width) {
  // With width 10, a 12-column title and the id " [12]" (5 columns), the title is cut to 5 columns
  // and the id follows whole. When the id would leave the title fewer than 2 columns, as with
  // width 6, title and id are cut together as one text. Both ways end in padding, so that the next
  // page on the line starts at the same column in every row.
  std::string title = label(stream, node), id = id_suffix(stream, options, node);
  size_t idWidth = display_width(id);
  if (id.empty() || display_width(title) + idWidth <= width || idWidth + 2 > width)
    return pad_to_width(cut_to_width(title + id, width), width);
  return pad_to_width(cut_to_width(title, width - idWidth) + id, width);
}

// The codes used here are the standard terminal attributes: 1 bold, 2 faint, 36 cyan. The escape
// bytes take no room on screen but would be counted as characters, so text has to be cut and
// padded before it is painted.
std::string paint(const ViewOptions &options, const char *code, const std::string &text) {
  return options.color ? std::string("\033[") + code + "m" + text + "\033[0m" : text;
}

// Bounds the line length: at the default of four pages per row, a line of pages takes at most 4 *
// 24 + 3 * 2 = 102 columns after its scroll value and indentation.
constexpr size_t kMaxColumnWidth = 24;

// One column's width: the widest page label under top, within a bound.
size_t column_width(const Stream &stream, const ViewOptions &options, uint32_t top) {
  // Starts at 1 so that a view without pages still has a usable width. Every page under top is
  // measured, those inside collapsed branches too, so folding a branch does not shift the columns
  // of the other rows.
  size_t width = 1;
  for (const Record &r : stream.decoded.records)
    if (r.level == 0 && is_under(stream, r.index, top))
      width = std::max(width, display_width(node_label(stream, options, r.index)));
  return std::min(width, kMaxColumnWidth);
}

// ---- Rows ----

struct Walk {
  // Walk only borrows what it refers to and lives for one view_rows call. Its int methods return 0
  // to go on; any other value is an exit status whose message is already on err. A node of 0 means
  // that there is no row (left).
  const Stream &stream;
  const ViewOptions &options;
  const View &view;
  std::ostream &err;
  ZoTree *tree() const { return stream.tree.tree; }

  int library_fault(const char *step, uint32_t node, int32_t status) {
    return fail(err, kExitLibrary, stream.path,
                std::string(step) + " of node " + std::to_string(node) + " fails: " + status_text(status));
  }

  // The first row within the top node: the top itself when it is shown.
  int first_row(uint32_t &node) {
    uint32_t top = view.top;
    node = 0;
    // levelShown has eight entries, so the level must be 0 to 7; make_view has refused deeper
    // trees by the time a walk starts. A hidden top has no row of its own, and the walk then
    // starts at the first shown row the library finds below it.
    if (view.view.levelShown[record_of(stream, top).level]) {
      node = top;
      return 0;
    }
    int32_t status = ZoTreeNextRowEx(tree(), top, &view.view, top, &node);
    // ZOTREE_E_PATH is the answer for "no such row", not a fault: a view that hides everything
    // gives an empty list of rows and no error.
    if (status == ZOTREE_E_PATH) return 0;
    return status < 0 ? library_fault("the next row", top, status) : 0;
  }

  // from is taken by value, which lets rows() pass the same variable as the start and the result.
  // At the last row node becomes 0, and that ends the loop in rows().
  int next_row(uint32_t from, uint32_t &node) {
    int32_t status = ZoTreeNextRowEx(tree(), view.top, &view.view, from, &node);
    if (status == ZOTREE_E_PATH) node = 0;
    if (status < 0 && status != ZOTREE_E_PATH) return library_fault("the next row", from, status);
    return 0;
  }

  // The pages of the row that starts at first, by the next-column step.
  int row_pages(uint32_t first, std::vector<uint32_t> &pages) {
    pages = {first};
    for (uint32_t page = first;;) {
      uint32_t next = 0;
      int32_t status = ZoTreeNextColEx(tree(), view.top, &view.view, page, &next);
      if (status == ZOTREE_E_PATH) return 0;
      if (status < 0) return library_fault("the next column", page, status);
      // Tested before the page is added: at four pages per row, a fifth answer is an error. The
      // test also keeps the loop finite should the column step never report an end.
      if (pages.size() == view.view.pagesPerRow)
        return fail(err, kExitLibrary, stream.path, "a row holds more pages than the view allows");
      pages.push_back(page = next);
    }
  }

  // Only a page row gets its pages filled in. For a branch the list stays empty, and that is how
  // show_rows and json_row tell the two kinds apart.
  int make_row(uint32_t node, Row &row) {
    row.node = node;
    if (record_of(stream, node).level == 0)
      if (int status = row_pages(node, row.pages)) return status;
    int32_t status =
        ZoTreePosFromNodeEx(tree(), view.top, &view.view, node, options.low, options.high, &row.scroll);
    return status < 0 ? library_fault("the range position", node, status) : 0;
  }

  // Every row within the top node. No walk runs longer than the stream has
  // nodes, whatever the steps answer.
  int rows(std::vector<Row> &out) {
    // Each row is added first and then filled in place, so after a failure out may end in a
    // half-filled row. Callers must drop the list when the status is not 0.
    uint32_t node = 0;
    if (int status = first_row(node)) return status;
    while (node != 0) {
      if (out.size() > stream.decoded.records.size())
        return fail(err, kExitLibrary, stream.path, "the row steps do not come to an end");
      out.emplace_back();
      if (int status = make_row(node, out.back())) return status;
      if (int status = next_row(node, node)) return status;
    }
    return 0;
  }
};

// Shown ancestors of node below and including the top: its indentation.
int shown_depth(const Stream &stream, const View &view, uint32_t node) {
  // Counts ancestors only, never node itself. Under a shown top of level 3, a page whose level 1
  // parent is shown and whose level 2 ancestor is hidden has depth 2: the parent and the top. node
  // must be top or lie under it, or the climb would miss the end of the loop.
  int depth = 0;
  for (uint32_t at = node; at != view.top;) {
    at = record_of(stream, at).parent;
    if (view.view.levelShown[record_of(stream, at).level]) ++depth;
  }
  return depth;
}

// "expanded", "collapsed" or "empty", as the view draws a branch.
const char *branch_state(const Stream &stream, const View &view, uint32_t node) {
  // Having no children is tested first, so a childless branch is "empty" even when it was named in
  // --collapse. A node beyond the end of the flags counts as expanded.
  if (record_of(stream, node).children.empty()) return "empty";
  bool collapsed = node < view.flags.size() && !(view.flags[node] & ZOTREE_VIEW_EXPANDED);
  return collapsed ? "collapsed" : "expanded";
}

// The pages under a collapsed branch, which its row stands for.
uint32_t folded_pages(const Stream &stream, uint32_t node) {
  uint32_t pages = 0;
  ZoTreeTotalCounts(stream.tree.tree, node, 0, &pages);
  return pages;
}

std::string branch_text(const Stream &stream, const ViewOptions &options, const View &view, uint32_t node) {
  // Held as a string_view so that the comparisons below look at the characters; comparing the
  // returned const char pointers would compare addresses.
  std::string_view state = branch_state(stream, view, node);
  std::string title = paint(options, "1", node_label(stream, options, node));
  if (state == "empty") return paint(options, "36", "\u25b9") + " " + title;
  if (state == "expanded") return paint(options, "36", "\u25be") + " " + title;
  uint32_t pages = folded_pages(stream, node);
  // Appended, not "(" + std::to_string(pages): at -O3 g++ 12 takes the
  // insert into the temporary for an overlapping copy (-Wrestrict).
  std::string hidden = "(";
  hidden += std::to_string(pages);
  hidden += pages == 1 ? " page)" : " pages)";
  return paint(options, "36", "\u25b8") + " " + title + "  " + paint(options, "2", hidden);
}

std::string pages_text(const Stream &stream, const ViewOptions &options, const std::vector<uint32_t> &pages,
                       size_t width) {
  std::string text;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i) text += "  ";
    text += page_cell(stream, options, pages[i], width);
  }
  // Cells are padded to the full width, so the last one may leave blanks at the end of the line.
  // Were the text all blank, npos + 1 wraps to 0 and the whole of it is erased.
  return text.erase(text.find_last_not_of(' ') + 1);
}

} // namespace

int read_view_options(const std::string &verb, const Values &values, const Stream &stream,
                      ViewOptions &options, std::ostream &err) {
  // The parser took numbers in their bounds; what is left is what only the
  // stream can tell, and the order of the range's ends.
  options.perRow = uint16_t(values.perRow);
  // shown holds eight entries and is indexed unchecked here, so this relies on the parser's bound
  // on the level, as the narrowing of perRow above relies on its own.
  for (uint32_t level : values.hidden) options.shown[level] = false;
  for (const std::string &v : values.collapsed)
    if (int status = read_collapsed(verb, v, stream, options, err)) return status;
  // Without --top, options.top keeps its 0, which make_view turns into the first record.
  if (values.has("--top")) {
    std::string why;
    auto node = resolve_node(stream, values.top, why);
    if (!node) return usage(err, verb, "--top: " + why);
    options.top = *node;
  }
  // Equal ends are accepted: 5..5 is a range of one position. A reversed range stops here, before
  // any position is asked of the library.
  if (values.range.first > values.range.second)
    return usage(err, verb,
                 "--range: LOW " + std::to_string(values.range.first) + " is above HIGH " +
                     std::to_string(values.range.second) + "; give LOW <= HIGH");
  options.low = values.range.first;
  options.high = values.range.second;
  return 0;
}

bool is_under(const Stream &stream, uint32_t node, uint32_t top) {
  // A checked stream is a tree: the climb ends at the first record.
  for (uint32_t at = node;; at = record_of(stream, at).parent) {
    // top is compared first, so a node counts as being under itself and the first record is under
    // itself too. stream.at maps an index to its place among the records, place 0 being the root,
    // where the climb gives up. An index the stream does not hold makes the lookup throw, so check
    // unknown indices before calling.
    if (at == top) return true;
    if (stream.at.at(at) == 0) return false;
  }
}

int make_view(const Stream &stream, const ViewOptions &options, View &view, std::ostream &err) {
  // Only nodes under the chosen top are checked below. A tree with levels above 7 or very large
  // indices can therefore still be viewed through a --top whose sub-tree keeps within the limits.
  view.top = options.top ? options.top : stream.decoded.records[0].index;
  uint32_t highest = 0;
  for (const Record &r : stream.decoded.records) {
    if (!is_under(stream, r.index, view.top)) continue;
    if (r.level > 7)
      return fail(err, kExitBad, stream.path,
                  named(stream, r.index) + " has level " + std::to_string(r.level) +
                      "; a view shows levels 0 to 7 only");
    highest = std::max(highest, r.index);
  }
  // Refused before the flags are allocated, since their size follows the highest index and not the
  // number of nodes. The limit of 1 << 24 holds them to 16 MiB.
  if (highest >= kMaxViewIndex)
    return fail(err, kExitBad, stream.path,
                "node index " + std::to_string(highest) +
                    " is too large for a view (the tool takes indices below " +
                    std::to_string(kMaxViewIndex) + ")");
  // One byte per index, gaps included: nodes 3, 7 and 12 need 13 entries. A collapsed node beyond
  // the end lies outside the top's sub-tree and is passed over.
  view.flags.assign(size_t(highest) + 1, ZOTREE_VIEW_EXPANDED);
  for (uint32_t node : options.collapsed)
    if (node < view.flags.size()) view.flags[node] = 0;
  // The library's view points into view.flags. Resizing the vector afterwards, or using a copy of
  // the View once the original is gone, would leave this pointer dangling.
  view.view.nodeFlags = view.flags.data();
  view.view.nodeFlagCount = uint32_t(view.flags.size());
  for (int l = 0; l < 8; ++l) view.view.levelShown[l] = options.shown[l] ? 1 : 0;
  view.view.pagesPerRow = options.perRow;
  return 0;
}

int view_rows(const Stream &stream, const ViewOptions &options, const View &view, std::vector<Row> &rows,
              std::ostream &err) {
  // Rows are appended, and the walk's length limit counts what is already in the list, so pass an
  // empty one.
  return Walk{stream, options, view, err}.rows(rows);
}

void warn_if_crowded(const Stream &stream, const ViewOptions &options, const std::vector<Row> &rows,
                     std::ostream &err) {
  // An ordered map, so the example in the warning is the lowest shared position. For positions 0,
  // 5, 5, 9, 9, 9 the count is 5 rows and the example is at 5. The pointer kept in first stays
  // valid because the map no longer changes.
  std::map<uint32_t, std::vector<uint32_t>> byPosition; // position -> the nodes of its rows
  size_t outside = 0;
  for (const Row &row : rows) {
    byPosition[row.scroll].push_back(row.node);
    if (row.scroll < options.low || row.scroll > options.high) ++outside;
  }
  size_t crowded = 0;
  const std::vector<uint32_t> *first = nullptr;
  uint32_t firstAt = 0;
  for (const auto &[position, nodes] : byPosition) {
    if (nodes.size() < 2) continue;
    crowded += nodes.size();
    if (!first) first = &nodes, firstAt = position;
  }
  // The two complaints are independent: a row may share its position and lie outside the range as
  // well, and is then counted in both. The warning leaves the exit status alone.
  if (!first && !outside) return;
  err << "wvtree: warning: " << stream.path << ": the range " << options.low << ".." << options.high
      << " is too narrow to give every row of this view a position of its own: ";
  if (first)
    err << plural(crowded, "row shares", "rows share") << " a position (at " << firstAt << ": "
        << named(stream, (*first)[0]) << " and " << named(stream, (*first)[1]) << ")";
  if (first && outside) err << ", and ";
  if (outside) err << plural(outside, "row falls", "rows fall") << " outside it";
  err << "; widen the range, or show fewer rows\n";
}

namespace {

// The rows of view, after the warnings they call for; kExitOk with no rows
// when the view hides everything (said on err).
int rows_to_show(const Stream &stream, const ViewOptions &options, const View &view, std::vector<Row> &rows,
                 std::ostream &err) {
  if (int status = view_rows(stream, options, view, rows, err)) return status;
  // An empty view still succeeds. show_rows then writes nothing to out, while show_rows_json
  // writes its document with an empty "rows" array.
  if (rows.empty())
    err << "wvtree: " << stream.path
        << ": nothing to show: the view hides the top node and every level below it\n";
  else
    warn_if_crowded(stream, options, rows, err);
  return kExitOk;
}

bool outside(const ViewOptions &options, const Row &row) {
  return row.scroll < options.low || row.scroll > options.high;
}

Json json_node(const Stream &stream, uint32_t node) {
  Json item;
  item["node"] = node;
  auto title = stream.titles.find(node);
  item["title"] = title == stream.titles.end() ? Json(nullptr) : Json(title->second);
  return item;
}

Json json_row(const Stream &stream, const ViewOptions &options, const View &view, const Row &row) {
  Json item;
  item["position"] = row.scroll;
  item["outside"] = outside(options, row);
  item["depth"] = shown_depth(stream, view, row.node);
  // A row of pages carries no node, title or state of its own; those stand in the entries of
  // "pages" or are left out. A branch row has them directly, with "foldedPages" only when it is
  // collapsed.
  if (!row.pages.empty()) {
    item["pages"] = Json::array();
    for (uint32_t page : row.pages) item["pages"].push_back(json_node(stream, page));
    return item;
  }
  item.update(json_node(stream, row.node));
  std::string state = branch_state(stream, view, row.node);
  item["state"] = state;
  if (state == "collapsed") item["foldedPages"] = folded_pages(stream, row.node);
  return item;
}

} // namespace

int show_rows(const Stream &stream, const ViewOptions &options, const View &view, std::ostream &out,
              std::ostream &err) {
  std::vector<Row> rows;
  if (int status = rows_to_show(stream, options, view, rows, err)) return status;
  size_t width = column_width(stream, options, view.top);
  // Wide enough for HIGH and for any row that lies beyond it: with HIGH 9999 and a row at 10002,
  // the column is 5 wide and the numbers stay aligned.
  size_t scrollWidth = std::to_string(options.high).size();
  for (const Row &row : rows) scrollWidth = std::max(scrollWidth, std::to_string(row.scroll).size());
  std::ostringstream text;
  for (const Row &row : rows) {
    // The number is padded in a stream of its own and painted afterwards, since setw would count
    // the color codes as part of the width.
    std::ostringstream scroll;
    scroll << std::setw(int(scrollWidth)) << row.scroll;
    // A position outside LOW..HIGH (a range too narrow) is marked, so that
    // it does not pass for a fault.
    text << paint(options, "2", scroll.str()) << (outside(options, row) ? "! " : "  ")
         << std::string(2 * shown_depth(stream, view, row.node), ' ')
         << (row.pages.empty() ? branch_text(stream, options, view, row.node)
                               : pages_text(stream, options, row.pages, width))
         << '\n';
  }
  out << text.str();
  return kExitOk;
}

int show_rows_json(const Stream &stream, const ViewOptions &options, const View &view, std::ostream &out,
                   std::ostream &err) {
  std::vector<Row> rows;
  if (int status = rows_to_show(stream, options, view, rows, err)) return status;
  Json doc;
  doc["file"] = stream.path;
  doc["top"] = json_node(stream, view.top);
  doc["range"] = {{"low", options.low}, {"high", options.high}};
  doc["rows"] = Json::array();
  for (const Row &row : rows) doc["rows"].push_back(json_row(stream, options, view, row));
  // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8; by default dump
  // would throw on such a title or path. Other non-ASCII text is written as it is, not as escapes.
  out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  return kExitOk;
}

// ---- Verbs ----

namespace {

// The stream, its view options and its view, as show and pos read them.
int load_view(const std::string &verb, const Values &values, Stream &stream, ViewOptions &options, View &view,
              std::ostream &err) {
  // The order matters: the options name nodes by title or index, which only a loaded stream can
  // resolve, and make_view needs the top and the collapsed nodes found that way.
  if (int status = load_stream(values.file, stream, true, err, values.titles_file())) return status;
  if (int status = read_view_options(verb, values, stream, options, err)) return status;
  return make_view(stream, options, view, err);
}

} // namespace

int verb_show(const Values &values, std::ostream &out, std::ostream &err, bool color) {
  Stream stream;
  ViewOptions options;
  options.ids = values.ids;
  options.color = color;
  View view;
  if (int status = load_view("show", values, stream, options, view, err)) return status;
  return values.json ? show_rows_json(stream, options, view, out, err)
                     : show_rows(stream, options, view, out, err);
}

namespace {

int pos_of_node(const Stream &stream, const ViewOptions &options, const View &view, uint32_t node,
                std::ostream &out, std::ostream &err) {
  if (!is_under(stream, node, view.top))
    return usage(err, "pos", named(stream, node) + " is not under the top node, " + named(stream, view.top));
  uint32_t position = 0;
  int32_t status =
      ZoTreePosFromNodeEx(stream.tree.tree, view.top, &view.view, node, options.low, options.high, &position);
  if (status < 0)
    return fail(err, kExitLibrary, stream.path, "the range position fails: " + status_text(status));
  out << named(stream, node) << ": " << position << '\n';
  return kExitOk;
}

int node_at_pos(const Stream &stream, const ViewOptions &options, const View &view, uint32_t position,
                std::ostream &out, std::ostream &err) {
  if (position < options.low || position > options.high)
    return usage(err, "pos",
                 "position " + std::to_string(position) + " is outside the range " +
                     std::to_string(options.low) + ".." + std::to_string(options.high) +
                     " that the top node, " + named(stream, view.top) + ", owns");
  uint32_t node = 0;
  int32_t status =
      ZoTreeNodeFromPosEx(stream.tree.tree, view.top, &view.view, options.low, options.high, position, &node);
  if (status == ZOTREE_E_PATH)
    return fail(err, kExitBad, stream.path,
                "no node at position " + std::to_string(position) +
                    ": the top node is hidden and holds no row");
  // The index is looked up in the stream before is_under and named use it, because is_under throws
  // on an index that no record has.
  if (status < 0 || !stream.at.count(node))
    return fail(err, kExitLibrary, stream.path, "the node at a position fails: " + status_text(status));
  if (!is_under(stream, node, view.top))
    return fail(err, kExitLibrary, stream.path,
                "the node at a position is " + named(stream, node) + ", outside the top node");
  out << position << ": " << named(stream, node) << '\n';
  return kExitOk;
}

} // namespace

int verb_pos(const Values &values, std::ostream &out, std::ostream &err, bool) {
  bool at = values.has("--at");
  if (!at && !values.has("NODE")) return usage(err, "pos", "give a NODE or --at POSITION");
  Stream stream;
  ViewOptions options;
  View view;
  if (int status = load_view("pos", values, stream, options, view, err)) return status;
  // The rows are built only for the warning, as one position may stand for several of them. A
  // failing walk thus ends the verb before NODE is even resolved. When --at is given, it decides
  // and NODE is not read.
  std::vector<Row> rows;
  if (int status = view_rows(stream, options, view, rows, err)) return status;
  warn_if_crowded(stream, options, rows, err);
  if (at) return node_at_pos(stream, options, view, values.at, out, err);
  std::string why;
  auto node = resolve_node(stream, values.node, why);
  if (!node) return usage(err, "pos", why);
  return pos_of_node(stream, options, view, *node, out, err);
}

int verb_text(const Values &values, std::ostream &out, std::ostream &err, bool) {
  Stream stream;
  if (int status = load_stream(values.file, stream, true, err, values.titles_file())) return status;
  std::string why;
  auto node = resolve_node(stream, values.node, why);
  if (!node) return usage(err, "text", why);
  // Room for any counts dump: up to 256 lines of three 10-digit counters.
  std::vector<char> text(65536, '\0');
  int32_t status = ZoTreeStringEx(stream.tree.tree, *node, text.data(), int32_t(text.size()),
                                  values.text.c_str(), nullptr, "");
  if (status < 0) return fail(err, kExitLibrary, stream.path, "the node text fails: " + status_text(status));
  // Printed as a C string, up to the first zero byte. The buffer starts out filled with zeros, so
  // a call that writes nothing gives an empty line.
  out << text.data() << '\n';
  return kExitOk;
}

} // namespace wvtree
