// The browser's model, apart from any terminal: the rows on screen, the
// selection and what each key does to them, through the library's row and
// column steps and range positions. Only the rows on screen are computed,
// so a key's work does not grow with the tree.
#ifndef WVTREE_BROWSE_VIEW_H
#define WVTREE_BROWSE_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "common.h"
#include "display.h"
#include "wvtreen.hpp"

namespace wvtree {

// One line of the list, as `show` draws the row after its scroll value,
// behind a two-column marker ("> " on the selected row). The selected page
// is bracketed ("[Basil]") in place of the blanks around it, so that the
// selection reads without attributes.
struct BrowseRow {
  uint32_t node = 0;     // a branch, or the row's first page
  bool branch = false;   // a branch's row
  bool selected = false; // the row holds the selection
  std::string line;      // clipped to the list's width
  size_t markFrom = 0;   // bytes of line that show the selection
  size_t markTo = 0;     // (markFrom == markTo: none on this row)
};

struct BrowseScreen {
  std::vector<BrowseRow> rows; // top to bottom, at most the list's height
  uint32_t thumbFrom = 0;      // the scroll bar's thumb, cells inclusive
  uint32_t thumbTo = 0;
  std::string status;  // the selection: title, page K of N, section
  std::string message; // what the last key has to say, or empty
};

class BrowseModel {
public:
  // Takes over stream's restored tree; stream must outlive the model.
  // options.perRow is kept when perRowGiven, else follows the width.
  BrowseModel(Stream &stream, const ViewOptions &options, uint32_t top, bool perRowGiven);

  // The list's size: rows of text (the status line not counted) and
  // columns (the scroll bar's included).
  void resize(uint32_t rows, uint32_t cols);

  void up();
  void down();
  void left();
  void right();
  void page_up();
  void page_down();
  void home();
  void end();
  // Expands or collapses the selected branch, or the section of the
  // selected page, which it then selects.
  void toggle();
  // Page k (1-based) among the pages of the top; collapsed sections above
  // it are expanded.
  void go_to_page(uint32_t k);
  // The next node after the selection whose title holds text (any case),
  // wrapping; next_match repeats the last search.
  void search(const std::string &text);
  void next_match();

  BrowseScreen screen() const;

  uint32_t selected() const { return sel_; }
  uint16_t per_row() const { return view_.pages_per_row(); }
  const wvtreen::view &view() const { return view_; }
  const wvtreen::tree &tree() const { return tree_; }
  // The first library failure met, or empty.
  const std::string &failure() const { return failure_; }

private:
  uint32_t settle(uint32_t node, const std::error_code &ec, const char *what) const;
  uint32_t first_row() const;
  uint32_t next_row(uint32_t row) const;
  uint32_t prev_row(uint32_t row) const;
  uint32_t next_col(uint32_t page) const;
  uint32_t prev_col(uint32_t page) const;
  uint32_t row_start(uint32_t node, uint32_t *column = nullptr) const;
  uint32_t last_row() const;
  uint32_t back(uint32_t row, uint32_t steps) const;
  uint8_t level_of(uint32_t node) const;
  size_t order(uint32_t node) const;
  bool inside(uint32_t node, uint32_t branch) const;
  uint32_t shown_depth(uint32_t node) const;

  void select_row(uint32_t row, uint32_t column);
  void reveal(uint32_t node);
  void fix_window();
  void set_per_row();
  void index_titles();
  size_t find_title(size_t from, size_t to) const;

  BrowseRow make_row(uint32_t row) const;
  std::string branch_text(uint32_t node) const;
  std::string status_text() const;
  std::string section_of(uint32_t node) const;
  void thumb(BrowseScreen &screen, uint32_t last, bool atEnd) const;
  void note(const std::error_code &ec, const char *what) const;

  Stream &stream_;
  wvtreen::tree tree_;
  // The tree's row steps and the scroll grow the view's bytes to the
  // tree's nodes, which the const questions below ask too.
  mutable wvtreen::view view_;
  mutable wvtreen::scroll scroll_;
  uint32_t top_;
  uint8_t topLevel_ = 0;
  uint32_t pages_ = 0;
  bool perRowGiven_;
  size_t colWidth_ = 1;
  size_t pageIndent_ = 0;
  size_t topFrom_ = 0; // the top's sub-tree: records topFrom_ .. topEnd_ - 1
  size_t topEnd_ = 0;
  uint32_t height_ = 1;
  uint32_t width_ = 80;

  uint32_t first_ = 0;  // the row at the top of the screen
  uint32_t selRow_ = 0; // the row of the selection
  uint32_t sel_ = 0;    // the selected node: a branch, or a page of selRow_
  uint32_t selCol_ = 0; // sel_'s column in its row
  uint32_t column_ = 0; // the column up and down aim for

  std::string query_;          // the last search, in lower case
  std::string haystack_;       // the run's titles, lower-cased, a line each
  std::vector<size_t> starts_; // where each record's line starts, and the end
  std::string message_;
  mutable std::string failure_;
};

} // namespace wvtree

#endif
