// The browser's model (browse_view.h): rows, selection and keys, on the
// library's row and column steps; no terminal.
#include "browse_view.h"

#include "utf8.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include <utf8proc.h>

namespace wvtree {

namespace {

// Holds the state of a tree browser, the selection and a window of rows, and renders it as lines,
// a status text and a scroll-bar thumb. Row and column steps from the library pass through settle,
// which turns a walk's end or a failure into 0, so loops here run until 0. Keys that can change
// the selected row then call fix_window, which adjusts first_, the top row on screen. screen()
// builds its text anew from this state. resize sets the height and width, so it has to come before
// the first screen.
constexpr size_t kMaxColumnWidth = 24; // as `show` bounds a column

// The bytes of text's first n code points.
size_t prefix_bytes(const std::string &text, size_t n) {
  size_t seen = 0;
  // Bytes of the form 10xxxxxx continue a code point and are not counted, so a cut can't split
  // one: for "éa" and n = 1 the loop stops at byte 2, the start of "a".
  for (size_t i = 0; i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80 && seen++ == n) return i;
  return text.size();
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return uint8_t(ch) < 0x80; });
}

// text in a column of width: padded, or cut with an ellipsis, as `show`
// does it (by display width).
std::string fit(const std::string &text, size_t width) {
  if (text.size() <= width && is_ascii(text)) return text + std::string(width - text.size(), ' ');
  return pad_to_width(cut_to_width(text, width), width);
}

// Columns of a label: one a byte for ASCII (labels hold no control
// characters), which most titles are and the C library's width need not
// be asked for.
size_t width_of(const std::string &text) { return is_ascii(text) ? text.size() : display_width(text); }

// ASCII letters only: the bytes of multi-byte UTF-8 characters pass unchanged in any locale, so
// "É" and "é" stay different in a search.
char lower(char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; }

// Nodes a batch walk asks for at a time where the end is not known.
constexpr uint32_t kWalkBatch = 256;

// Rows of context kept above a node that a key jumps to.
constexpr uint32_t kContextRows = 2;

// Titles and queries compared: Unicode case folding of the composed form,
// so that "CAFÉ" and "Cafe\u0301" both hold "café", whatever the locale.
// buffer is reused from call to call; text that is not UTF-8 (a query
// typed under another encoding) is lowered in ASCII only.
class Folder {
public:
  void append(std::string_view text, std::string &out) {
    const auto options = utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
    const auto *bytes = reinterpret_cast<const utf8proc_uint8_t *>(text.data());
    auto size = utf8proc_ssize_t(text.size());
    utf8proc_ssize_t n =
        utf8proc_decompose(bytes, size, buffer_.data(), utf8proc_ssize_t(buffer_.size()), options);
    if (n > utf8proc_ssize_t(buffer_.size())) {
      buffer_.resize(size_t(n));
      n = utf8proc_decompose(bytes, size, buffer_.data(), n, options);
    }
    if (n >= 0) n = utf8proc_reencode(buffer_.data(), n, options);
    if (n < 0) {
      std::transform(text.begin(), text.end(), std::back_inserter(out), lower);
      return;
    }
    out.append(reinterpret_cast<const char *>(buffer_.data()), size_t(n));
  }

  std::string folded(std::string_view text) {
    std::string out;
    append(text, out);
    return out;
  }

private:
  std::vector<utf8proc_int32_t> buffer_ = std::vector<utf8proc_int32_t>(64);
};

std::string count_of(uint32_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

const Glyphs kUnicodeGlyphs = {"\u25be", "\u25b8", "\u25b9", "\u2588", "\u2502", false};
const Glyphs kAsciiGlyphs = {"-", "+", ".", "#", "|", true};

std::string ascii_only(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0, next; i < text.size(); i = next) {
    for (next = i + 1; next < text.size() && (uint8_t(text[next]) & 0xC0) == 0x80;) ++next;
    std::string_view ch = text.substr(i, next - i);
    if (uint8_t(ch[0]) < 0x80 || ch == "\u2026")
      out += ch.size() == 1 ? ch[0] : '.';
    else
      out.append(display_width(ch), '?');
  }
  return out;
}

BrowseModel::BrowseModel(Stream &stream, const ViewOptions &options, uint32_t top, bool perRowGiven)
    : stream_(stream), tree_(std::exchange(stream.tree.tree, nullptr)), scroll_(tree_, view_, top), top_(top),
      perRowGiven_(perRowGiven) {
  for (uint32_t level = 0; level < 8; ++level) view_.show(level, options.shown[level]);
  view_.pages_per_row(options.perRow);
  for (uint32_t node : options.collapsed) note(view_.collapse(node), "collapsing a branch");
  topLevel_ = level_of(top_);
  std::error_code ec;
  pages_ = tree_.total(top_, 0, ec);
  note(ec, "the page count");
  for (uint32_t level = 1; level <= topLevel_; ++level)
    if (view_.shows(level)) pageIndent_ += 2;
  // The top's sub-tree is a run of records in pre-order: those after it
  // of lower levels.
  topFrom_ = order(top_);
  topEnd_ = topFrom_ + 1;
  const auto &records = stream_.decoded.records;
  while (topEnd_ < records.size() && records[topEnd_].level < topLevel_) ++topEnd_;
  for (size_t i = topFrom_; i < topEnd_; ++i)
    if (records[i].level == 0) colWidth_ = std::max(colWidth_, width_of(label(stream_, records[i].index)));
  colWidth_ = std::min(colWidth_, kMaxColumnWidth);
  index_titles();
  first_ = first_row();
  select_row(first_, 0);
}

// ---- Steps: 0 at a walk's end; a failure is noted and ends it too ----

uint32_t BrowseModel::settle(uint32_t node, const std::error_code &ec, const char *what) {
  if (ec == wvtreen::status::bad_path) return 0;
  note(ec, what);
  if (ec || node == 0) return 0;
  if (!stream_.at.count(node)) {
    note(wvtreen::status::stale, what);
    return 0;
  }
  return node;
}

uint32_t BrowseModel::first_row() {
  if (view_.shows(topLevel_)) return top_;
  std::error_code ec;
  uint32_t node = tree_.next_row(top_, view_, ec, top_);
  return settle(node, ec, "the first row");
}

uint32_t BrowseModel::next_row(uint32_t row) {
  std::error_code ec;
  uint32_t node = tree_.next_row(row, view_, ec, top_);
  return settle(node, ec, "the next row");
}

uint32_t BrowseModel::prev_row(uint32_t row) {
  std::error_code ec;
  uint32_t node = settle(tree_.prev_row(row, view_, ec, top_), ec, "the previous row");
  // A hidden top names no row of its own.
  return node == top_ && !view_.shows(topLevel_) ? 0 : node;
}

uint32_t BrowseModel::next_col(uint32_t page) {
  std::error_code ec;
  uint32_t node = tree_.next_col(page, view_, ec, top_);
  return settle(node, ec, "the next column");
}

uint32_t BrowseModel::prev_col(uint32_t page) {
  std::error_code ec;
  uint32_t node = tree_.prev_col(page, view_, ec, top_);
  return settle(node, ec, "the previous column");
}

// Up to n steps of a walk (WVTREEN_WALK_*) from node, in one batch call:
// the nodes reached, in walk_. A failure is noted and ends the walk, as a
// node the stream does not hold does; a hidden top ends the row steps up.
const std::vector<uint32_t> &BrowseModel::walk(uint32_t kind, uint32_t from, uint32_t n, const char *what) {
  walk_.clear();
  if (from == 0 || n == 0) return walk_;
  if (std::error_code ec = view_.fit(tree_.get())) return note(ec, what), walk_;
  wvtreenWalkCursor cursor = {};
  cursor.walk = kind;
  cursor.top = top_;
  cursor.node = from;
  walk_.resize(n);
  uint32_t filled = 0;
  int32_t status = wvtreenWalk(tree_.get(), &cursor, view_.get(), walk_.data(), n, &filled);
  walk_.resize(filled);
  if (status != ZOTREE_E_PATH) note(wvtreen::from_status(status), what);
  for (size_t i = 0; i < walk_.size(); ++i) {
    bool hiddenTop = walk_[i] == top_ && kind == WVTREEN_WALK_PREV_ROW && !view_.shows(topLevel_);
    if (!hiddenTop && stream_.at.count(walk_[i])) continue;
    if (!hiddenTop) note(wvtreen::status::stale, what);
    walk_.resize(i);
  }
  return walk_;
}

// The walk's node n steps on from node, or the last it reaches; *taken:
// the steps it took.
uint32_t BrowseModel::step_on(uint32_t kind, uint32_t node, uint32_t n, const char *what, uint32_t *taken) {
  const std::vector<uint32_t> &nodes = walk(kind, node, n, what);
  if (taken) *taken = uint32_t(nodes.size());
  return nodes.empty() ? node : nodes.back();
}

// The row that node stands in, and node's column in it.
uint32_t BrowseModel::row_start(uint32_t node, uint32_t *column) {
  uint32_t steps = 0;
  if (level_of(node) == 0)
    node = step_on(WVTREEN_WALK_PREV_COL, node, per_row(), "the previous column", &steps);
  if (column) *column = steps;
  return node;
}

// The range's last value falls in the last row, or in the last of the rows
// that share it when positions collapse; the row steps settle which.
uint32_t BrowseModel::last_row() {
  std::error_code ec;
  uint32_t row = settle(scroll_.node_at(wvtreen::scroll::high, ec), ec, "the node at a position");
  if (row == 0) return first_row();
  if (!view_.shows(level_of(row))) {
    uint32_t next = next_row(row);
    row = next ? next : prev_row(row);
  }
  for (uint32_t taken = kWalkBatch; row && taken == kWalkBatch;)
    row = step_on(WVTREEN_WALK_NEXT_ROW, row, kWalkBatch, "the next row", &taken);
  return row ? row_start(row) : first_row();
}

// The row steps rows above row, or the first row when there are fewer.
uint32_t BrowseModel::back(uint32_t row, uint32_t steps) {
  return step_on(WVTREEN_WALK_PREV_ROW, row, steps, "the previous row");
}

// The rows on screen, first_ and those below it, in window_; with one more
// when more than height_ are left.
const std::vector<uint32_t> &BrowseModel::window(bool oneMore) {
  window_.clear();
  if (first_ == 0) return window_;
  window_.push_back(first_);
  const std::vector<uint32_t> &below =
      walk(WVTREEN_WALK_NEXT_ROW, first_, height_ - (oneMore ? 0 : 1), "the next row");
  window_.insert(window_.end(), below.begin(), below.end());
  return window_;
}

// row's line on the screen from its top, or height_ when it is not there.
uint32_t BrowseModel::on_screen(uint32_t row) {
  const std::vector<uint32_t> &rows = window();
  auto at = std::find(rows.begin(), rows.end(), row);
  return row == 0 || at == rows.end() ? height_ : uint32_t(at - rows.begin());
}

uint8_t BrowseModel::level_of(uint32_t node) const { return record_of(stream_, node).level; }

size_t BrowseModel::order(uint32_t node) const { return stream_.at.at(node); }

bool BrowseModel::inside(uint32_t node, uint32_t branch) const {
  return node != branch && is_under(stream_, node, branch);
}

// Counts the shown ancestors, the top included. The climb ends at top_, so node must be the top,
// whose depth is 0, or lie under it.
uint32_t BrowseModel::shown_depth(uint32_t node) const {
  uint32_t depth = 0;
  for (uint32_t at = node; at != top_;) {
    at = record_of(stream_, at).parent;
    if (view_.shows(level_of(at))) ++depth;
  }
  return depth;
}

void BrowseModel::note(const std::error_code &ec, const char *what) {
  if (ec && failure_.empty()) failure_ = std::string(what) + " fails: " + ec.message();
}

// ---- Selection and the screen's window ----

void BrowseModel::select_row(uint32_t row, uint32_t column) {
  selRow_ = sel_ = row;
  selCol_ = 0;
  column_ = column;
  if (row == 0 || level_of(row) != 0) return;
  sel_ = step_on(WVTREEN_WALK_NEXT_COL, row, column, "the next column", &selCol_);
}

// Keeps the selection's row on screen, and the screen full while rows
// above can fill it.
void BrowseModel::fix_window() {
  if (selRow_ == 0) {
    first_ = 0;
    return;
  }
  if (first_ == 0 || order(selRow_) < order(first_)) {
    first_ = selRow_;
  } else if (on_screen(selRow_) >= height_) {
    first_ = back(selRow_, height_ - 1);
  }
  fill_window();
}

// The window's last row: height_ - 1 rows below its first, or the last row.
uint32_t BrowseModel::window_end(uint32_t *rows) {
  const std::vector<uint32_t> &shown = window();
  if (rows) *rows = uint32_t(shown.size());
  return shown.empty() ? 0 : shown.back();
}

// Moves the window up while it ends before the screen does.
void BrowseModel::fill_window() {
  uint32_t rows = 0;
  window_end(&rows);
  if (rows < height_) first_ = back(first_, height_ - rows);
}

// Pages per row from the width, unless given: the marker, the indentation
// and the columns with their bracket, then a blank and the scroll bar.
void BrowseModel::set_per_row() {
  if (perRowGiven_) return;
  // Width 80, indentation 4 and columns of 10 leave 73, and 73 / 12 gives 6 pages. One page is the
  // least, even where it doesn't fit, and 65535 the most that the uint16_t below holds.
  size_t room = width_ > 3 + pageIndent_ ? width_ - 3 - pageIndent_ : 0;
  size_t fits = std::clamp<size_t>(room / (colWidth_ + 2), 1, 65535);
  if (fits == per_row()) return;
  view_.pages_per_row(uint16_t(fits));
  // A new row length moves the row boundaries: the selected page stays, but its row and column are
  // worked out again, and first_ is put back on the start of a row.
  if (sel_ && level_of(sel_) == 0) {
    selRow_ = row_start(sel_, &selCol_);
    column_ = selCol_;
  }
  if (first_) first_ = row_start(first_);
}

void BrowseModel::reveal(uint32_t node) {
  for (uint32_t at = node; at != top_;) {
    at = record_of(stream_, at).parent;
    if (!view_.expanded(at)) note(view_.expand(at), "expanding a branch");
  }
  uint32_t target = node;
  while (!view_.shows(level_of(target)) && target != top_) target = record_of(stream_, target).parent;
  if (!view_.shows(level_of(target))) {
    message_ = named(stream_, node) + " has no row in this view";
    return;
  }
  if (level_of(target) == 0) {
    selRow_ = row_start(target, &selCol_);
    sel_ = target;
    column_ = selCol_;
  } else {
    select_row(target, 0);
  }
  uint32_t context = std::min(kContextRows, height_ / 2), line = on_screen(selRow_);
  if (first_ == 0 || line < context || line >= height_) first_ = back(selRow_, context);
  fix_window();
}

// ---- Keys ----

void BrowseModel::resize(uint32_t rows, uint32_t cols) {
  // At least 1 each, as fix_window and thumb subtract 1 from the height, which would wrap at 0.
  // set_per_row goes first because it changes where rows start.
  height_ = std::max<uint32_t>(rows, 1);
  width_ = std::max<uint32_t>(cols, 1);
  set_per_row();
  fix_window();
}

void BrowseModel::down() {
  message_.clear();
  if (uint32_t row = selRow_ ? next_row(selRow_) : 0) select_row(row, column_);
  fix_window();
}

void BrowseModel::up() {
  message_.clear();
  if (uint32_t row = selRow_ ? prev_row(selRow_) : 0) select_row(row, column_);
  fix_window();
}

// At the row's end next_col gives 0 and nothing moves. A step sideways also sets the wanted column
// for later up and down; the row stays the same, so the window needs no fixing.
void BrowseModel::right() {
  message_.clear();
  if (sel_ == 0 || level_of(sel_) != 0) return;
  if (uint32_t page = next_col(sel_)) {
    sel_ = page;
    column_ = ++selCol_;
  }
}

void BrowseModel::left() {
  message_.clear();
  if (sel_ == 0 || level_of(sel_) != 0) return;
  if (uint32_t page = prev_col(sel_)) {
    sel_ = page;
    column_ = --selCol_;
  }
}

// Moves the selection rows down or up, and the window by as many.
void BrowseModel::move_rows(uint32_t rows, bool down) {
  message_.clear();
  if (selRow_ == 0) return;
  uint32_t steps = 0, kind = down ? WVTREEN_WALK_NEXT_ROW : WVTREEN_WALK_PREV_ROW;
  uint32_t row = step_on(kind, selRow_, rows, "a row step", &steps);
  first_ = down ? step_on(kind, first_, steps, "the next row") : back(first_, steps);
  select_row(row, column_);
  fix_window();
}

void BrowseModel::page_down() { move_rows(height_, true); }
void BrowseModel::page_up() { move_rows(height_, false); }
void BrowseModel::half_down() { move_rows(std::max<uint32_t>(height_ / 2, 1), true); }
void BrowseModel::half_up() { move_rows(std::max<uint32_t>(height_ / 2, 1), false); }

void BrowseModel::home() {
  message_.clear();
  first_ = first_row();
  select_row(first_, 0);
  fix_window();
}

void BrowseModel::end() {
  message_.clear();
  select_row(last_row(), 0);
  fix_window();
}

void BrowseModel::scroll_by(int rows) {
  message_.clear();
  if (first_ == 0) return;
  if (rows > 0) first_ = step_on(WVTREEN_WALK_NEXT_ROW, first_, uint32_t(rows), "the next row");
  if (rows < 0) first_ = back(first_, uint32_t(-int64_t(rows)));
  fill_window();
  if (order(selRow_) < order(first_)) {
    select_row(first_, column_);
  } else if (uint32_t last = window_end(); order(selRow_) > order(last)) {
    select_row(last, column_);
  }
}

void BrowseModel::click(uint32_t y, uint32_t x) {
  message_.clear();
  const std::vector<uint32_t> &rows = window();
  if (y >= rows.size()) return;
  uint32_t row = rows[y];
  uint32_t indent = 2 + 2 * shown_depth(row);
  if (level_of(row) != 0) {
    select_row(row, column_);
    if (x == indent) return toggle();
    return fix_window();
  }
  uint32_t column = x < indent ? 0 : uint32_t((x - indent) / (colWidth_ + 2));
  select_row(row, std::min<uint32_t>(column, per_row() - 1u));
  column_ = selCol_;
  fix_window();
}

void BrowseModel::toggle() {
  message_.clear();
  if (sel_ == 0) return;
  uint32_t section = sel_;
  // A page, or a node of a hidden level, acts for the nearest shown section above it; with none up
  // to the top there is nothing to toggle.
  while (level_of(section) == 0 || !view_.shows(level_of(section))) {
    if (section == top_) return;
    section = record_of(stream_, section).parent;
  }
  if (record_of(stream_, section).children.empty()) {
    message_ = label(stream_, section) + " is empty";
    return;
  }
  bool collapsing = view_.expanded(section);
  note(view_.toggle(section), "expanding a branch");
  // Rows inside a collapsed section are gone, so a window that started on one starts at the
  // section's own row instead.
  if (collapsing && first_ && inside(first_, section)) first_ = section;
  select_row(section, 0);
  fix_window();
}

void BrowseModel::go_to_page(uint32_t k) {
  message_.clear();
  // Pages are numbered from 1 here, while find below counts from 0. prompt_key passes 0 for text
  // that isn't a number, which is refused too.
  if (k == 0 || k > pages_) {
    message_ = pages_ == 0
                   ? std::string("there are no pages")
                   : "no page " + std::to_string(k) + "; pages run from 1 to " + std::to_string(pages_);
    return;
  }
  std::error_code ec;
  uint32_t page = settle(tree_.find(top_, k - 1, 0, ec), ec, "finding a page");
  if (page) reveal(page);
}

void BrowseModel::go_to_page(std::string_view digits) {
  message_.clear();
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) digits = "0";
  uint32_t k = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
  if (ec == std::errc() && end == digits.data() + digits.size()) return go_to_page(k);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
    message_ = "a page is a number from 1 to " + std::to_string(pages_);
    return;
  }
  message_ = "no page " + std::string(digits) + "; pages run from 1 to " + std::to_string(pages_);
}

void BrowseModel::search(const std::string &text) {
  message_.clear();
  if (!text.empty()) {
    query_ = text;
    folded_ = Folder().folded(text);
  }
  next_match();
}

// The titles of the top's run in record order, case-folded, a line each,
// so that a search is one pass of memmem rather than one per title.
void BrowseModel::index_titles() {
  const auto &records = stream_.decoded.records;
  Folder folder;
  starts_.reserve(topEnd_ - topFrom_ + 1);
  for (size_t i = topFrom_; i < topEnd_; ++i) {
    starts_.push_back(haystack_.size());
    auto it = stream_.titles.find(records[i].index);
    if (it != stream_.titles.end()) folder.append(it->second, haystack_);
    haystack_ += '\n';
  }
  starts_.push_back(haystack_.size());
}

// The first record from record `from` of the run whose title holds the
// query and whose level is shown, before record `to`; or `to`.
size_t BrowseModel::find_title(size_t from, size_t to) const {
  const char *text = haystack_.data();
  for (size_t at = starts_[from]; at < starts_[to];) {
    const void *hit = memmem(text + at, starts_[to] - at, folded_.data(), folded_.size());
    if (!hit) break;
    size_t offset = size_t(static_cast<const char *>(hit) - text);
    size_t record = size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
    if (view_.shows(stream_.decoded.records[topFrom_ + record].level)) return record;
    at = starts_[record + 1];
  }
  return to;
}

// The last record before record `to` of the run, from record `from` on,
// whose title holds the query and whose level is shown; or `to`.
size_t BrowseModel::find_title_before(size_t from, size_t to) const {
  std::string_view text(haystack_);
  for (size_t end = starts_[to]; end > starts_[from];) {
    size_t hit = text.substr(0, end).rfind(folded_);
    if (hit == std::string_view::npos || hit < starts_[from]) break;
    size_t record = size_t(std::upper_bound(starts_.begin(), starts_.end(), hit) - starts_.begin()) - 1;
    if (view_.shows(stream_.decoded.records[topFrom_ + record].level)) return record;
    end = starts_[record];
  }
  return to;
}

void BrowseModel::next_match() { find(true); }
void BrowseModel::prev_match() { find(false); }

// The next or previous match from the selection, wrapping once; the
// selection itself is the last title looked at.
void BrowseModel::find(bool forward) {
  message_.clear();
  if (query_.empty()) {
    message_ = "nothing to find yet: / searches the titles";
    return;
  }
  size_t n = topEnd_ - topFrom_, at = sel_ ? order(sel_) - topFrom_ : 0;
  size_t found = forward ? find_title(at + 1, n) : find_title_before(0, at);
  bool wrapped = found == (forward ? n : at);
  if (wrapped) found = forward ? find_title(0, at + 1) : find_title_before(at, n);
  if (found >= n || (forward && wrapped && found > at)) {
    message_ = "no title holds '" + query_ + "'";
    return;
  }
  uint32_t before = sel_, node = stream_.decoded.records[topFrom_ + found].index;
  reveal(node);
  if (!message_.empty()) return;
  if (node == before)
    message_ = "the only title that holds '" + query_ + "'";
  else if (wrapped)
    message_ = forward ? "search wrapped to the top" : "search wrapped to the bottom";
}

// ---- The screen ----

std::string BrowseModel::branch_text(uint32_t node) {
  const std::string title = label(stream_, node);
  if (record_of(stream_, node).children.empty()) return glyphs_->empty + (" " + title);
  if (view_.expanded(node)) return glyphs_->expanded + (" " + title);
  std::error_code ec;
  uint32_t pages = tree_.total(node, 0, ec);
  note(ec, "a page count");
  return glyphs_->collapsed + (" " + title) + "  (" + count_of(pages, "page)", "pages)");
}

BrowseRow BrowseModel::make_row(uint32_t node) {
  BrowseRow row;
  row.node = node;
  row.branch = level_of(node) != 0;
  row.selected = node == selRow_;
  std::string text = row.selected ? "> " : "  ";
  text += std::string(2 * shown_depth(node), ' ');
  if (row.branch) {
    if (row.selected) row.markFrom = text.size();
    text += branch_text(node);
    if (row.selected) row.markTo = text.size();
  } else {
    cols_ = {node};
    const std::vector<uint32_t> &more = walk(WVTREEN_WALK_NEXT_COL, node, per_row() - 1u, "the next column");
    cols_.insert(cols_.end(), more.begin(), more.end());
    for (uint32_t page : cols_) {
      if (page != node) text += "  ";
      const std::string name = label(stream_, page), cell = fit(name, colWidth_);
      if (row.selected && page == sel_) {
        row.markFrom = text.size();
        row.markTo = row.markFrom + (width_of(name) <= colWidth_ ? name.size() : cell.size());
      }
      text += cell;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    if (row.markTo > row.markFrom) {
      text[row.markFrom - 1] = '[';
      if (row.markTo < text.size())
        text[row.markTo] = ']';
      else
        text += ']';
    }
  }
  // A blank column, then the scroll bar.
  size_t keep = prefix_bytes(text, width_ > 2 ? width_ - 2 : 0);
  text.resize(keep);
  row.markFrom = std::min(row.markFrom, keep);
  row.markTo = std::min(row.markTo, keep);
  row.line = std::move(text);
  return row;
}

std::string BrowseModel::section_of(uint32_t node) const {
  if (node == top_) return "the top of the view";
  std::vector<uint32_t> chain;
  // Collected from the inside out and written in reverse, so the outermost section comes first, as
  // in "in Herbs / Mint".
  for (uint32_t at = record_of(stream_, node).parent; at != top_; at = record_of(stream_, at).parent)
    chain.push_back(at);
  if (chain.empty()) return "in " + label(stream_, top_);
  std::string text = "in ";
  for (size_t i = chain.size(); i-- > 0;) text += label(stream_, chain[i]) + (i ? " / " : "");
  return text;
}

std::string BrowseModel::status_text() {
  if (sel_ == 0) return "nothing to show: this view has no rows";
  std::error_code ec;
  std::string text = label(stream_, sel_) + " | ";
  if (level_of(sel_) == 0) {
    uint32_t k = tree_.count(sel_, topLevel_, ec) + 1;
    text += "page " + std::to_string(k) + " of " + std::to_string(pages_);
  } else if (uint32_t n = tree_.total(sel_, 0, ec); n == 0 || ec) {
    text += "no pages";
  } else {
    uint32_t first = tree_.find(sel_, 0, 0, ec);
    uint32_t k = ec ? 0 : tree_.count(first, topLevel_, ec) + 1;
    text +=
        n == 1 ? "page " + std::to_string(k) : "pages " + std::to_string(k) + "-" + std::to_string(k + n - 1);
    text += " of " + std::to_string(pages_);
  }
  note(ec, "a page number");
  return text + " | " + section_of(sel_);
}

// The thumb spans the cells of the first and last rows on screen; at
// either end of the rows it reaches the bar's end.
void BrowseModel::thumb(BrowseScreen &screen, uint32_t last, bool atEnd) {
  std::error_code ec;
  uint32_t cells = height_;
  screen.thumbFrom = first_ == 0 || prev_row(first_) == 0 ? 0 : scroll_.cell(first_, cells, ec);
  note(ec, "the range position");
  screen.thumbTo = last == 0 || atEnd ? cells - 1 : scroll_.cell(last, cells, ec);
  note(ec, "the range position");
  screen.thumbTo = std::max(screen.thumbTo, screen.thumbFrom);
}

namespace {

// Every character outside ASCII as ascii_only shows it, one byte per
// column, the selection's marks moved with the bytes.
void to_ascii(BrowseScreen &screen) {
  for (BrowseRow &row : screen.rows) {
    std::string before = ascii_only(std::string_view(row.line).substr(0, row.markFrom));
    std::string marked =
        ascii_only(std::string_view(row.line).substr(row.markFrom, row.markTo - row.markFrom));
    row.line = before + marked + ascii_only(std::string_view(row.line).substr(row.markTo));
    row.markFrom = before.size();
    row.markTo = before.size() + marked.size();
  }
  screen.status = ascii_only(screen.status);
  screen.message = ascii_only(screen.message);
}

} // namespace

BrowseScreen BrowseModel::screen() {
  BrowseScreen screen;
  std::vector<uint32_t> rows = window(true);
  bool atEnd = rows.size() <= height_;
  if (!atEnd) rows.pop_back();
  for (uint32_t row : rows) screen.rows.push_back(make_row(row));
  thumb(screen, rows.empty() ? 0 : rows.back(), atEnd);
  screen.status = status_text();
  screen.message = failure_.empty() ? message_ : failure_;
  if (glyphs_->ascii) to_ascii(screen);
  return screen;
}

} // namespace wvtree
