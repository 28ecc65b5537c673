// The browser's model without a terminal: its rows against `show`'s, and
// what each key does to the selection, the window and the scroll bar.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "browse_view.h"
#include "common.h"
#include "display.h"
#include "outline.h"
#include "utf8.h"

namespace wvtree {
namespace {

// The tool's test notebook (tools/tests/inputs/small.outline).
const char kSmall[] = "= Garden\n# Beds\n## Herbs\n- Basil\n- Chives\n- Dill\n- Fennel\n- Lovage\n- Mint\n"
                      "- Oregano\n- Parsley\n- Sage\n- Thyme\n## Roots\n- Beet\n- Carrot\n"
                      "# Shed\n## Tools\n- Rake\n## Seeds\n";

// Pages only, "Page 1" to "Page n".
std::string flat(int n) {
  std::string text = "= Flat\n";
  for (int i = 1; i <= n; ++i) text += "- Page " + std::to_string(i) + "\n";
  return text;
}

// A stream built from an outline, what `show` prints of it under the view
// options args, and a model of the same view, rows by cols.
struct Browse {
  Stream stream;
  ViewOptions options;
  std::vector<std::string> shown; // show's rows, scroll values cut off
  std::unique_ptr<BrowseModel> model;

  BrowseScreen screen() const { return model->screen(); }
  std::string status() const { return screen().status; }
  std::string title() const { return label(stream, model->selected()); }
};

// showSays: what show writes to standard error for this view ("" for most).
std::unique_ptr<Browse> open(const std::string &outline, std::vector<std::string> args, uint32_t rows = 40,
                             uint32_t cols = 200, const std::string &showSays = "") {
  auto b = std::make_unique<Browse>();
  Outline parsed;
  std::vector<OutlineError> errors;
  Titles titles;
  EXPECT_TRUE(parse_outline(outline, "test", parsed, errors));
  EXPECT_EQ(build_stream(parsed, b->stream.bytes, titles), 0);
  b->stream.path = "test.wvt";
  std::ostringstream out, err;
  EXPECT_EQ(decode_loaded(b->stream, err), 0);
  b->stream.titles.insert(titles.begin(), titles.end());
  EXPECT_EQ(restore_loaded(b->stream, err), 0);
  Values values;
  int status = 0;
  args.insert(args.begin(), "test.wvt");
  EXPECT_TRUE(parse_verb(*find_verb("browse"), args, values, out, err, status));
  View view;
  EXPECT_EQ(read_view_options("browse", values, b->stream, b->options, err), 0);
  EXPECT_EQ(make_view(b->stream, b->options, view, err), 0);
  EXPECT_EQ(show_rows(b->stream, b->options, view, out, err), 0);
  EXPECT_EQ(err.str(), showSays);
  std::istringstream lines(out.str());
  // Each of show's rows opens with its scroll value, right-aligned, and two spaces.
  for (std::string line; std::getline(lines, line);) {
    size_t digits = line.find_first_not_of(' ');
    b->shown.push_back(line.substr(line.find_first_not_of("0123456789", digits) + 2));
  }
  b->model = std::make_unique<BrowseModel>(b->stream, b->options, view.top, values.has("--per-row"));
  b->model->resize(rows, cols);
  return b;
}

// A row as show would print it: the marker and brackets taken away.
std::string plain(const BrowseRow &row) {
  std::string text = row.line.substr(2);
  for (char &ch : text)
    if (ch == '[' || ch == ']') ch = ' ';
  return text.erase(text.find_last_not_of(' ') + 1);
}

std::vector<std::string> plain_rows(const BrowseScreen &screen) {
  std::vector<std::string> rows;
  for (const BrowseRow &row : screen.rows) rows.push_back(plain(row));
  return rows;
}

const std::vector<std::vector<std::string>> kViews = {
    {"--per-row", "4"}, {"--per-row", "3"},           {"--per-row", "1", "--hide", "1"},
    {"--hide", "0,3"},  {"--collapse", "Herbs,Shed"}, {"--top", "Beds", "--per-row", "5"},
};

TEST(BrowseModel, RowsAreShowsRows) {
  for (const auto &args : kViews) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto b = open(kSmall, args);
    EXPECT_EQ(plain_rows(b->screen()), b->shown);
  }
}

// Down from Home visits show's rows in order on a screen of three rows,
// the selection always on screen; End is show's last row.
TEST(BrowseModel, DownWalksEveryRowThroughASmallWindow) {
  for (const auto &args : kViews) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto b = open(kSmall, args, 3);
    std::vector<std::string> visited;
    for (size_t i = 0; i < b->shown.size() + 2; ++i) {
      BrowseScreen screen = b->screen();
      ASSERT_LE(screen.rows.size(), 3u);
      size_t selected = 0;
      for (const BrowseRow &row : screen.rows)
        if (row.selected) visited.push_back(plain(row)), ++selected;
      ASSERT_EQ(selected, 1u);
      b->model->down();
    }
    visited.erase(std::unique(visited.begin(), visited.end()), visited.end());
    EXPECT_EQ(visited, b->shown);
    b->model->home();
    b->model->end();
    BrowseScreen screen = b->screen();
    EXPECT_EQ(plain(screen.rows.back()), b->shown.back());
    EXPECT_TRUE(screen.rows.back().selected);
    EXPECT_EQ(screen.rows.size(), std::min<size_t>(3, b->shown.size()));
  }
}

TEST(BrowseModel, ArrowsMoveBySelectionAndStatusNamesIt) {
  auto b = open(kSmall, {"--per-row", "4"});
  struct Step {
    void (BrowseModel::*key)();
    const char *status;
    const char *marked; // a part of the selected row, or null
  };
  const Step steps[] = {
      {&BrowseModel::up, "Garden | pages 1-13 of 13 | the top of the view", "\u25be Garden"},
      {&BrowseModel::down, "Beds | pages 1-12 of 13 | in Garden", nullptr},
      {&BrowseModel::right, "Beds | pages 1-12 of 13 | in Garden", nullptr}, // a branch has no columns
      {&BrowseModel::down, "Herbs | pages 1-10 of 13 | in Beds", nullptr},
      {&BrowseModel::down, "Basil | page 1 of 13 | in Beds / Herbs",
       "     [Basil]   Chives   Dill     Fennel"},
      {&BrowseModel::left, "Basil | page 1 of 13 | in Beds / Herbs", nullptr},
      {&BrowseModel::right, "Chives | page 2 of 13 | in Beds / Herbs", nullptr},
      {&BrowseModel::right, "Dill | page 3 of 13 | in Beds / Herbs", nullptr},
      {&BrowseModel::down, "Oregano | page 7 of 13 | in Beds / Herbs", nullptr},
      // The row below has two pages; the column is kept for the rows after.
      {&BrowseModel::down, "Thyme | page 10 of 13 | in Beds / Herbs", "      Sage    [Thyme]"},
      {&BrowseModel::down, "Roots | pages 11-12 of 13 | in Beds", nullptr},
      {&BrowseModel::down, "Carrot | page 12 of 13 | in Beds / Roots", nullptr},
      {&BrowseModel::end, "Seeds | no pages | in Shed", "\u25b9 Seeds"},
      {&BrowseModel::down, "Seeds | no pages | in Shed", nullptr},
      {&BrowseModel::home, "Garden | pages 1-13 of 13 | the top of the view", nullptr},
  };
  for (const Step &step : steps) {
    ((*b->model).*step.key)();
    BrowseScreen screen = b->screen();
    EXPECT_EQ(screen.status, step.status);
    if (!step.marked) continue;
    std::string marked;
    for (const BrowseRow &row : screen.rows)
      if (row.selected) marked = row.line;
    EXPECT_TRUE(marked.starts_with("> ") && marked.find(step.marked) != std::string::npos) << marked;
  }
}

TEST(BrowseModel, ToggleFoldsTheSectionOfAPageAndKeepsTheWindowOnRows) {
  auto b = open(kSmall, {"--per-row", "4"}, 4);
  for (int i = 0; i < 5; ++i) b->model->down(); // the window's top row is now Basil's
  ASSERT_EQ(b->title(), "Sage");
  b->model->toggle(); // folds Herbs, whose rows held the window's top
  EXPECT_EQ(b->title(), "Herbs");
  std::vector<std::string> rows = plain_rows(b->screen());
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "    \u25b8 Herbs  (10 pages)"), rows.end());
  b->model->toggle();
  EXPECT_EQ(b->title(), "Herbs");
  b->model->end();
  b->model->toggle(); // an empty branch has nothing to fold
  EXPECT_EQ(b->screen().message, "Seeds is empty");
}

TEST(BrowseModel, GoToPageExpandsWhatHidesIt) {
  auto b = open(kSmall, {"--collapse", "Beds,Herbs"});
  b->model->go_to_page(3);
  EXPECT_EQ(b->status(), "Dill | page 3 of 13 | in Beds / Herbs");
  EXPECT_TRUE(b->model->view().expanded(3) && b->model->view().expanded(2));
  for (uint32_t bad : {0u, 14u, 4000000000u}) {
    b->model->go_to_page(bad);
    EXPECT_EQ(b->screen().message, "no page " + std::to_string(bad) + "; pages run from 1 to 13");
    EXPECT_EQ(b->title(), "Dill");
  }
  // With pages hidden, the page's lowest shown section is selected.
  auto hidden = open(kSmall, {"--hide", "0"});
  hidden->model->go_to_page(13);
  EXPECT_EQ(hidden->title(), "Tools");
}

TEST(BrowseModel, SearchFindsTitlesInAnyCaseAndWraps) {
  auto b = open(kSmall, {"--collapse", "Herbs"});
  b->model->search("e");
  EXPECT_EQ(b->title(), "Beds");
  b->model->next_match();
  EXPECT_EQ(b->title(), "Herbs");
  b->model->search("ARS");
  EXPECT_EQ(b->title(), "Parsley"); // found inside a collapsed section, which opens
  EXPECT_TRUE(b->model->view().expanded(3));
  b->model->search("garden");
  EXPECT_EQ(b->title(), "Garden");
  EXPECT_EQ(b->screen().message, "search wrapped to the top");
  b->model->next_match();
  EXPECT_EQ(b->screen().message, "the only title that holds 'garden'");
  b->model->search("turnip");
  EXPECT_EQ(b->screen().message, "no title holds 'turnip'");
  EXPECT_EQ(b->title(), "Garden");
  // Nodes of hidden levels are passed over.
  auto hidden = open(kSmall, {"--hide", "1"});
  hidden->model->search("herbs");
  EXPECT_EQ(hidden->screen().message, "no title holds 'herbs'");
}

// Page keys move by a screen; the thumb stands at the cells of the first
// and last rows on screen on the whole 32-bit range.
TEST(BrowseModel, PagesAndTheScrollBar) {
  auto b = open(flat(100), {"--per-row", "1"}, 10);
  // The cell of a node's range position, as the C interface gives it.
  auto cell = [&](const std::string &title) {
    std::string why;
    uint32_t node = *resolve_node(b->stream, title, why), p = 0;
    EXPECT_EQ(ZoTreePosFromNode(b->model->tree().get(), b->model->view().get(), node, 0, 0xFFFFFFFFu, &p), 0);
    return uint32_t(uint64_t(p) * 10 >> 32);
  };
  BrowseScreen top = b->screen();
  EXPECT_EQ(top.thumbFrom, 0u);
  b->model->page_down();
  EXPECT_EQ(b->title(), "Page 10");
  b->model->page_down();
  BrowseScreen middle = b->screen();
  EXPECT_EQ(b->title(), "Page 20");
  EXPECT_EQ(plain(middle.rows.front()), "  Page 20");
  EXPECT_EQ(middle.thumbFrom, cell("Page 20"));
  EXPECT_EQ(middle.thumbTo, cell("Page 29"));
  EXPECT_LT(middle.thumbFrom, middle.thumbTo);
  b->model->end();
  BrowseScreen end = b->screen();
  EXPECT_EQ(plain(end.rows.front()), "  Page 91");
  EXPECT_EQ(end.thumbTo, 9u);
  b->model->page_up();
  EXPECT_EQ(b->title(), "Page 90");
  EXPECT_EQ(plain(b->screen().rows.front()), "  Page 81");
}

TEST(BrowseModel, PerRowFollowsTheWidthAndKeepsTheSelection) {
  auto b = open(kSmall, {}, 20, 80);
  b->model->go_to_page(9);
  for (uint32_t cols : {80u, 40u, 20u, 3u, 200u}) {
    SCOPED_TRACE(cols);
    b->model->resize(20, cols);
    EXPECT_EQ(b->title(), "Sage");
    // Every row fits beside the bar, and one column more would not.
    uint32_t widest = 0;
    for (const BrowseRow &row : b->screen().rows) {
      std::string text = row.line;
      uint32_t used =
          uint32_t(std::count_if(text.begin(), text.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
      widest = std::max(widest, used);
      EXPECT_LE(used, cols > 2 ? cols - 2 : 0);
    }
    if (b->model->per_row() > 1 && b->model->per_row() < 10) { // Herbs holds 10 pages
      EXPECT_GT(widest + 9 + 2, cols - 2);
    }
  }
}

TEST(BrowseModel, AViewWithoutRowsTakesEveryKey) {
  auto b = open(kSmall, {"--hide", "0,1,2,3"}, 40, 200,
                "wvtree: test.wvt: nothing to show: the view hides the top node and every level below it\n");
  for (auto key : {&BrowseModel::up, &BrowseModel::down, &BrowseModel::left, &BrowseModel::right,
                   &BrowseModel::page_up, &BrowseModel::page_down, &BrowseModel::home, &BrowseModel::end,
                   &BrowseModel::toggle, &BrowseModel::next_match})
    ((*b->model).*key)();
  b->model->go_to_page(1);
  b->model->search("a");
  BrowseScreen screen = b->screen();
  EXPECT_TRUE(screen.rows.empty());
  EXPECT_EQ(screen.status, "nothing to show: this view has no rows");
  EXPECT_EQ(b->model->failure(), "");
}

// Titles outside ASCII: composed and decomposed accents, a letter whose
// fold is two, a wide script.
const char kWorld[] =
    "= World\n# Caf\u00e9s\n- Caf\u00e9\n- Cafe\u0301 Noir\n- Stra\u00dfe\n- \u65e5\u672c\n# Empty\n";

TEST(BrowseModel, AsciiGlyphsKeepTheColumns) {
  auto b = open(kWorld, {"--per-row", "4"});
  b->model->down();
  b->model->down();
  b->model->right();
  BrowseScreen unicode = b->screen();
  b->model->use_glyphs(kAsciiGlyphs);
  BrowseScreen screen = b->screen();
  std::vector<std::string> lines;
  for (size_t i = 0; i < screen.rows.size(); ++i) {
    lines.push_back(screen.rows[i].line);
    EXPECT_EQ(lines.back().size(), display_width(unicode.rows[i].line)) << "columns moved";
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"  - World", "    - Caf?s",
                                             ">     Caf?      [Cafe Noir] Stra?e     ????", "    . Empty"}));
  const BrowseRow &row = screen.rows[2];
  EXPECT_EQ(row.line.substr(row.markFrom, row.markTo - row.markFrom),
            "Cafe Noir"); // the accent's column is none
  EXPECT_EQ(screen.status, "Cafe Noir | page 2 of 4 | in Caf?s");
  b->model->up();
  b->model->toggle();
  EXPECT_EQ(plain(b->screen().rows[1]), "  + Caf?s  (4 pages)");
  EXPECT_EQ(ascii_only("Long ti\u2026"), "Long ti.");
}

TEST(BrowseModel, SearchFoldsUnicodeAndEchoesTheQuery) {
  struct Case {
    const char *query;
    std::vector<std::string> titles; // what next_match visits from the top
    const char *message;             // after the last of them
  };
  const Case cases[] = {
      {"CAF\u00c9", {"Caf\u00e9s", "Caf\u00e9", "Cafe\u0301 Noir"}, ""},
      {"cafe\u0301", {"Caf\u00e9s", "Caf\u00e9", "Cafe\u0301 Noir"}, ""},
      {"STRASSE", {"Stra\u00dfe"}, "the only title that holds 'STRASSE'"},
      {"\u65e5", {"\u65e5\u672c"}, "the only title that holds '\u65e5'"},
      {"CAFE\u0302", {}, "no title holds 'CAFE\u0302'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    auto b = open(kWorld, {});
    b->model->search(c.query);
    std::vector<std::string> visited;
    for (size_t i = 0; i < c.titles.size(); ++i, b->model->next_match()) visited.push_back(b->title());
    EXPECT_EQ(visited, c.titles);
    if (*c.message) {
      EXPECT_EQ(b->screen().message, c.message);
    }
  }
}

TEST(BrowseModel, PreviousMatchGoesBackAndWrapsToTheBottom) {
  auto b = open(kSmall, {});
  b->model->search("e"); // Garden is selected: Beds is the next
  EXPECT_EQ(b->title(), "Beds");
  b->model->prev_match();
  EXPECT_EQ(b->title(), "Garden");
  b->model->prev_match();
  EXPECT_EQ(b->title(), "Seeds");
  EXPECT_EQ(b->screen().message, "search wrapped to the bottom");
  b->model->prev_match();
  EXPECT_EQ(b->title(), "Rake");
  b->model->search("rake");
  b->model->prev_match();
  EXPECT_EQ(b->screen().message, "the only title that holds 'rake'");
}

TEST(BrowseModel, GoToPageReadsAnyNumberAndKeepsContextAbove) {
  auto b = open(flat(100), {"--per-row", "1"}, 10);
  struct Case {
    const char *digits;
    const char *message; // or the selection's title when empty
    const char *title;
  };
  const Case cases[] = {
      {"50", "", "Page 50"},
      {"0007", "", "Page 7"},
      {"4294967297", "no page 4294967297; pages run from 1 to 100", "Page 7"},
      {"000000000000000000000000101", "no page 101; pages run from 1 to 100", "Page 7"},
      {"0", "no page 0; pages run from 1 to 100", "Page 7"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.digits);
    b->model->go_to_page(std::string_view(c.digits));
    EXPECT_EQ(b->screen().message, c.message);
    EXPECT_EQ(b->title(), c.title);
  }
  // A page off screen lands with two rows above it; one on screen stays put.
  b->model->go_to_page(50);
  EXPECT_EQ(plain(b->screen().rows.front()), "  Page 48");
  b->model->go_to_page(55);
  EXPECT_EQ(plain(b->screen().rows.front()), "  Page 48");
  b->model->go_to_page(1);
  EXPECT_EQ(plain(b->screen().rows.front()), "\u25be Flat");
  b->model->go_to_page(100);
  EXPECT_EQ(plain(b->screen().rows.front()), "  Page 91"); // the screen stays full
}

TEST(BrowseModel, HalfScreensAndTheWheel) {
  auto b = open(flat(100), {"--per-row", "1"}, 10);
  auto front = [&] { return plain(b->screen().rows.front()); };
  // Half a screen moves the selection and the window alike.
  b->model->half_down();
  EXPECT_EQ(b->title(), "Page 5");
  EXPECT_EQ(front(), "  Page 5");
  b->model->half_down();
  b->model->half_up();
  EXPECT_EQ(b->title(), "Page 5");
  EXPECT_EQ(front(), "  Page 5");
  // The wheel moves the window; the selection follows only to stay on it.
  b->model->home();
  for (int i = 0; i < 5; ++i) b->model->down();
  struct Notch {
    int rows;
    const char *front, *title;
  };
  const Notch notches[] = {
      {3, "  Page 3", "Page 5"},     {3, "  Page 6", "Page 6"},      {-6, "\u25be Flat", "Page 6"},
      {-3, "\u25be Flat", "Page 6"}, {1000, "  Page 91", "Page 91"}, {-1000, "\u25be Flat", "Page 9"},
  };
  for (const Notch &n : notches) {
    SCOPED_TRACE(n.rows);
    b->model->scroll_by(n.rows);
    EXPECT_EQ(front(), n.front);
    EXPECT_EQ(b->title(), n.title);
  }
}

TEST(BrowseModel, ClicksSelectAndFoldOnTheMarker) {
  // Columns: "  " then the depth's indent; pages are 7 wide, 2 apart.
  auto b = open(kSmall, {"--per-row", "3"}, 40, 80);
  struct Click {
    uint32_t y, x;
    const char *title;
    const char *row; // the row's plain text after the click, or null
  };
  const Click clicks[] = {
      {3, 17, "Chives", nullptr},                      // inside Chives's cell
      {3, 26, "Dill", nullptr},                        // Dill's cell
      {3, 60, "Dill", nullptr},                        // past the last page: the last
      {4, 0, "Fennel", nullptr},                       // the marker's column: the row's first
      {2, 10, "Herbs", "    \u25be Herbs"},            // a branch's title selects it
      {2, 6, "Herbs", "    \u25b8 Herbs  (10 pages)"}, // its marker folds it
      {2, 6, "Herbs", "    \u25be Herbs"},             // and unfolds it
      {30, 6, "Herbs", nullptr},                       // below the rows: nothing
  };
  for (const Click &c : clicks) {
    SCOPED_TRACE(std::to_string(c.y) + "," + std::to_string(c.x));
    b->model->click(c.y, c.x);
    EXPECT_EQ(b->title(), c.title);
    if (c.row) {
      EXPECT_EQ(plain(b->screen().rows[c.y]), c.row);
    }
  }
}

} // namespace
} // namespace wvtree
