// The browser's model, apart from any terminal: the rows on screen, the
// selection and what each key does to them, through the library's row and
// column steps and range positions. Only the rows on screen are computed,
// so a key's work does not grow with the tree.
#ifndef WVTREE_BROWSE_VIEW_H
#define WVTREE_BROWSE_VIEW_H

#include <cstdint>
#include <string>
#include <string_view>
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

// What the screen is drawn with: Unicode, or ASCII where the locale is not
// UTF-8 and ncurses would show other bytes as escapes.
struct Glyphs {
  const char *expanded, *collapsed, *empty; // a branch's marker, one column
  const char *thumb, *track;                // the scroll bar's cells
  bool ascii;
};
extern const Glyphs kUnicodeGlyphs;
extern const Glyphs kAsciiGlyphs;

// text with each character outside ASCII shown as a '?' for each column it
// takes (none for a combining mark), and the ellipsis of a cut title as '.'.
std::string ascii_only(std::string_view text);

class BrowseModel {
public:
  // Takes over stream's restored tree; stream must outlive the model.
  // options.perRow is kept when perRowGiven, else follows the width.
  BrowseModel(Stream &stream, const ViewOptions &options, uint32_t top, bool perRowGiven);

  // The list's size: rows of text (the status line not counted) and
  // columns (the scroll bar's included).
  void resize(uint32_t rows, uint32_t cols);

  // Markers, the status line and the messages in ASCII (glyphs.ascii)
  // or as they stand.
  void use_glyphs(const Glyphs &glyphs) { glyphs_ = &glyphs; }
  const Glyphs &glyphs() const { return *glyphs_; }

  void up();
  void down();
  void left();
  void right();
  void page_up();
  void page_down();
  // Half a screen down or up, the window moving with the selection.
  void half_down();
  void half_up();
  void home();
  void end();
  // Moves the window rows down (up when negative), keeping the selection
  // on it: the wheel.
  void scroll_by(int rows);
  // A click on the list's cell (y, x): selects the row, or the page under
  // x; on a branch's marker, folds or unfolds it too.
  void click(uint32_t y, uint32_t x);
  // Expands or collapses the selected branch, or the section of the
  // selected page, which it then selects.
  void toggle();
  // Page k (1-based) among the pages of the top; collapsed sections above
  // it are expanded, and two rows above it stay on screen where they can.
  void go_to_page(uint32_t k);
  // The page a prompt read: digits, as many as typed.
  void go_to_page(std::string_view digits);
  // The next node after the selection whose title holds text, wrapping;
  // next_match repeats the last search, prev_match goes back. Case is
  // folded by Unicode's rules, whatever the locale.
  void search(const std::string &text);
  void next_match();
  void prev_match();
  // Back to the selection's status (a prompt cancelled), or a word from
  // the terminal's side in its place.
  void clear_message() { message_.clear(); }
  void tell(std::string text) { message_ = std::move(text); }

  // Not const: the row steps grow the view's bytes to the tree's nodes.
  BrowseScreen screen();

  uint32_t selected() const { return sel_; }
  uint16_t per_row() const { return view_.pages_per_row(); }
  const wvtreen::view &view() const { return view_; }
  const wvtreen::tree &tree() const { return tree_; }
  // The first library failure met, or empty.
  const std::string &failure() const { return failure_; }

private:
  // The steps and positions take the view to grow its bytes, and note a
  // library failure: none of them is const.
  uint32_t settle(uint32_t node, const std::error_code &ec, const char *what);
  uint32_t first_row();
  uint32_t next_row(uint32_t row);
  uint32_t prev_row(uint32_t row);
  uint32_t next_col(uint32_t page);
  uint32_t prev_col(uint32_t page);
  const std::vector<uint32_t> &walk(uint32_t kind, uint32_t from, uint32_t n, const char *what);
  uint32_t step_on(uint32_t kind, uint32_t node, uint32_t n, const char *what, uint32_t *taken = nullptr);
  const std::vector<uint32_t> &window(bool oneMore = false);
  uint32_t row_start(uint32_t node, uint32_t *column = nullptr);
  uint32_t last_row();
  uint32_t back(uint32_t row, uint32_t steps);
  uint32_t on_screen(uint32_t row);
  uint8_t level_of(uint32_t node) const;
  size_t order(uint32_t node) const;
  bool inside(uint32_t node, uint32_t branch) const;
  uint32_t shown_depth(uint32_t node) const;

  void select_row(uint32_t row, uint32_t column);
  void reveal(uint32_t node);
  void fix_window();
  void fill_window();
  uint32_t window_end(uint32_t *rows = nullptr);
  void move_rows(uint32_t rows, bool down);
  void set_per_row();
  void index_titles();
  size_t find_title(size_t from, size_t to) const;
  size_t find_title_before(size_t from, size_t to) const;
  void find(bool forward);

  BrowseRow make_row(uint32_t row);
  std::string branch_text(uint32_t node);
  std::string status_text();
  std::string section_of(uint32_t node) const;
  void thumb(BrowseScreen &screen, uint32_t last, bool atEnd);
  void note(const std::error_code &ec, const char *what);

  Stream &stream_;
  wvtreen::tree tree_;
  wvtreen::view view_;
  wvtreen::scroll scroll_;
  const Glyphs *glyphs_ = &kUnicodeGlyphs;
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

  std::string query_;          // the last search, as typed
  std::string folded_;         // and case-folded
  std::string haystack_;       // the run's titles, case-folded, a line each
  std::vector<size_t> starts_; // where each record's line starts, and the end
  std::string message_;
  std::string failure_;
  // The batch walks' nodes, kept from call to call for their room.
  std::vector<uint32_t> walk_, window_, cols_;
};

} // namespace wvtree

#endif
