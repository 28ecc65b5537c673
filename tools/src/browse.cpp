// `wvtree browse` (browse.h): the terminal side of the browser. ncurses
// owns the terminal (alternate screen, keys, resizing); the model decides
// what the rows are.
#include "browse.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <unistd.h>

#include "browse_view.h"
#include "common.h"
#include "display.h"

// Last, and as functions: curses' macros (scroll, move, erase) would
// clash with the names of the headers above.
#define NCURSES_NOMACROS
#include <curses.h>

namespace wvtree {

namespace {

struct KeyHelp {
  const char *keys;
  const char *what;
};

const KeyHelp kKeys[] = {
    {"Up, Down, k, j", "the previous or next row"},
    {"Left, Right, h, l", "the previous or next page in the row"},
    {"PgUp, PgDn", "a screen up or down"},
    {"Ctrl-U, Ctrl-D", "half a screen up or down"},
    {"Home, End, G", "the first or last row"},
    {"Enter, Space", "expand or collapse the selected section"},
    {"g NUMBER Enter", "go to page NUMBER (Esc cancels)"},
    {"/ TEXT Enter", "find the next title holding TEXT, in any case"},
    {"n, N", "find the next or previous match"},
    {"p", "with --print: print the selected node and quit"},
    {"mouse", "click selects, on a marker folds; the wheel scrolls"},
    {"?", "show these keys"},
    {"q, Ctrl-C", "quit"},
};

} // namespace

const char kBrowseDescription[] =
    R"(Restores FILE and shows its rows full-screen in the terminal, as 'show' draws them (branches marked expanded, collapsed or empty, pages side by side), through the library's row and column steps. The selected row starts with '>', the selected page is bracketed, "[Basil]". The bar on the right shows where the screen stands, placed by range positions; the last line gives the selected node's title, its page number among all pages ("page K of N") and its section. Standard output must be a terminal that can move its cursor (exit status 2 otherwise).)";

std::string browse_keys() {
  std::string text = "Keys:\n";
  for (const KeyHelp &key : kKeys) {
    std::string keys = key.keys;
    text += "  " + keys + std::string(keys.size() < 19 ? 19 - keys.size() : 1, ' ') + key.what + "\n";
  }
  return text + "\nCtrl-C quits too, with exit status 130; the terminal is restored either way.";
}

namespace {

// ---- Signals: noted, then acted on between keys ----

volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_signal(int number) { g_signal = number; }

void catch_signals() {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

// ---- The terminal ----

// ncurses on standard output, keys from the terminal (standard input, or
// /dev/tty when the stream came on standard input); or both on /dev/tty
// when standard output is for the answer. Restored on every way out.
class Terminal {
public:
  Terminal() = default;
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;
  ~Terminal() {
    if (screen_) {
      // A blank screen left from its top: a multiplexer that grew the
      // screen meanwhile then gives the shell's lines back in place.
      erase();
      move(0, 0);
      refresh();
      endwin();
      delscreen(screen_);
    }
    if (in_ && in_ != stdin) std::fclose(in_);
    if (out_ && out_ != stdout) std::fclose(out_);
  }

  // false with why and the exit status when the terminal cannot be
  // drawn on.
  bool open(bool onTty, std::string &why, int &status) {
    status = kExitUsage; // as where there is no terminal at all
    out_ = onTty ? std::fopen("/dev/tty", "w") : stdout;
    if (!out_) return why = "no terminal to draw on (/dev/tty)", false;
    status = kExitIo;
    in_ = isatty(STDIN_FILENO) && !onTty ? stdin : std::fopen("/dev/tty", "r");
    if (!in_) return why = "no terminal to read keys from", false;
    screen_ = newterm(nullptr, out_, in_);
    if (!screen_) return why = "the terminal type is unknown (TERM)", false;
    if (!addressable()) {
      endwin(); // the terminal's modes as they were
      delscreen(std::exchange(screen_, nullptr));
      const char *term = std::getenv("TERM");
      status = kExitUsage;
      return why = std::string("cannot draw on a terminal without cursor moves (TERM=") + (term ? term : "") +
                   ")",
             false;
    }
    raw(); // Ctrl-C arrives as a key, so that quitting restores the terminal
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    timeout(200); // signals are looked at between keys
    curs_set(0);
    // Presses and the wheel, each reported at once (no click timing).
    mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    mouseinterval(0);
    return true;
  }

private:
  // A terminal without cursor addressing (TERM=dumb) cannot draw a screen.
  static bool addressable() {
    char name[] = "cup";
    const char *cup = tigetstr(name);
    return cup && cup != reinterpret_cast<const char *>(-1);
  }

  SCREEN *screen_ = nullptr;
  std::FILE *in_ = nullptr;
  std::FILE *out_ = nullptr;
};

// ---- Drawing ----

enum class Mode { Keys, GoTo, Search, Help };

struct Ui {
  Mode mode = Mode::Keys;
  std::string input;     // what a prompt has read so far
  bool printing = false; // --print: p accepts the selection
  bool accepted = false;
};

// text cut to width columns (one per code point).
std::string clipped(const std::string &text, int width) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80 && seen++ == width) return text.substr(0, i);
  return text;
}

void put(int y, int x, const std::string &text, attr_t attrs = A_NORMAL) {
  if (text.empty()) return;
  attrset(attrs);
  mvaddstr(y, x, text.c_str());
  attrset(A_NORMAL);
}

// Segments follow on from the cursor: their columns are not their bytes.
void draw_row(int y, const BrowseRow &row) {
  attr_t base = row.branch ? A_BOLD : A_NORMAL;
  move(y, 0);
  const size_t cuts[] = {0, row.markFrom, row.markTo, row.line.size()};
  for (int part = 0; part < 3; ++part) {
    attrset(part == 1 ? base | A_REVERSE : base);
    addstr(row.line.substr(cuts[part], cuts[part + 1] - cuts[part]).c_str());
  }
  attrset(A_NORMAL);
}

void draw_bar(const BrowseScreen &screen, const Glyphs &glyphs, int rows, int cols) {
  if (cols < 2) return;
  for (int y = 0; y < rows; ++y) {
    bool thumb = uint32_t(y) >= screen.thumbFrom && uint32_t(y) <= screen.thumbTo;
    put(y, cols - 1, thumb ? glyphs.thumb : glyphs.track, thumb ? A_NORMAL : A_DIM);
  }
}

// A box of the keys over the list, as wide as its longest line. (Built by
// appending: g++ 12 at -O3 takes "+" + std::string(...) for an overlapping
// copy, -Wrestrict.)
void draw_help(int rows, int cols) {
  std::vector<std::string> lines = {"Keys (any key closes this)", ""};
  size_t longest = 0;
  for (const KeyHelp &key : kKeys) {
    std::string line = key.keys;
    line.resize(std::max<size_t>(line.size() + 1, 17), ' ');
    line += key.what;
    longest = std::max(longest, line.size());
    lines.push_back(std::move(line));
  }
  std::string edge = "+";
  edge.append(longest + 2, '-');
  edge += '+';
  int height = int(lines.size()) + 2, width = int(edge.size());
  int top = std::max(0, (rows - height) / 2), left = std::max(0, (cols - width) / 2);
  for (int i = 0; i < height && top + i < rows; ++i) {
    std::string text = "| ";
    if (i == 0 || i + 1 == height) {
      text = edge;
    } else {
      text += lines[size_t(i - 1)];
      text.resize(longest + 3, ' ');
      text += '|';
    }
    put(top + i, left, clipped(text, cols - left), A_BOLD);
  }
}

void draw(BrowseModel &model, const Ui &ui) {
  erase();
  int rows = LINES, cols = COLS;
  BrowseScreen screen = model.screen();
  for (size_t i = 0; i < screen.rows.size() && int(i) < rows - 1; ++i) draw_row(int(i), screen.rows[i]);
  draw_bar(screen, model.glyphs(), rows - 1, cols);
  std::string input = model.glyphs().ascii ? ascii_only(ui.input) : ui.input;
  std::string status = ui.mode == Mode::GoTo     ? "go to page: " + input
                       : ui.mode == Mode::Search ? "/" + input
                       : !screen.message.empty() ? screen.message
                                                 : screen.status + "   (? keys)";
  status = clipped(status, std::max(cols - 1, 0));
  int used = int(status.size());
  put(rows - 1, 0, status + std::string(size_t(std::max(cols - 1 - used, 0)), ' '), A_REVERSE);
  if (ui.mode == Mode::Help) draw_help(rows - 1, cols);
  bool prompting = ui.mode == Mode::GoTo || ui.mode == Mode::Search;
  curs_set(prompting ? 1 : 0);
  if (prompting) move(rows - 1, std::min(int(clipped(status, cols).size()), cols - 1));
  refresh();
}

// ---- Keys ----

bool is_enter(int key) { return key == '\n' || key == '\r' || key == KEY_ENTER; }
bool is_backspace(int key) { return key == KEY_BACKSPACE || key == 127 || key == 8; }

// Drops the last code point of text.
void drop_last(std::string &text) {
  while (!text.empty()) {
    bool start = (uint8_t(text.back()) & 0xC0) != 0x80;
    text.pop_back();
    if (start) break;
  }
}

// What a prompt holds at most: any page number, and a long title.
constexpr size_t kMaxInput = 200;

void prompt_key(BrowseModel &model, Ui &ui, int key) {
  if (key == 27) {
    ui.mode = Mode::Keys;
    model.clear_message();
  } else if (is_backspace(key)) {
    drop_last(ui.input);
  } else if (is_enter(key)) {
    Mode mode = std::exchange(ui.mode, Mode::Keys);
    if (mode == Mode::Search) return model.search(ui.input);
    if (ui.input.empty()) return model.clear_message();
    model.go_to_page(ui.input);
  } else if (ui.input.size() >= kMaxInput) {
    return;
  } else if (ui.mode == Mode::GoTo && key >= '0' && key <= '9') {
    ui.input += char(key);
  } else if (ui.mode == Mode::Search && key >= 32 && key < 256 && key != 127) {
    ui.input += char(key);
  }
}

// The wheel scrolls by this many rows a notch.
constexpr int kWheelRows = 3;

void mouse_key(BrowseModel &model) {
  MEVENT event;
  if (getmouse(&event) != OK || event.y < 0 || event.x < 0) return;
  if (event.bstate & BUTTON4_PRESSED) return model.scroll_by(-kWheelRows);
  if (event.bstate & BUTTON5_PRESSED) return model.scroll_by(kWheelRows);
  // The status line and the scroll bar are not rows.
  if ((event.bstate & BUTTON1_PRESSED) && event.y < LINES - 1 && event.x < COLS - 1)
    model.click(uint32_t(event.y), uint32_t(event.x));
}

constexpr int ctrl(char key) { return key & 0x1F; }

// One key in the list; false to quit.
bool list_key(BrowseModel &model, Ui &ui, int key) {
  switch (key) {
  case KEY_UP:
  case 'k':
    model.up();
    break;
  case KEY_DOWN:
  case 'j':
    model.down();
    break;
  case KEY_LEFT:
  case 'h':
    model.left();
    break;
  case KEY_RIGHT:
  case 'l':
    model.right();
    break;
  case ctrl('U'):
    model.half_up();
    break;
  case ctrl('D'):
    model.half_down();
    break;
  case KEY_MOUSE:
    mouse_key(model);
    break;
  case KEY_PPAGE:
    model.page_up();
    break;
  case KEY_NPAGE:
    model.page_down();
    break;
  case KEY_HOME:
    model.home();
    break;
  case KEY_END:
  case 'G':
    model.end();
    break;
  case ' ':
    model.toggle();
    break;
  case 'n':
    model.next_match();
    break;
  case 'N':
    model.prev_match();
    break;
  case 'p':
    if (ui.printing && model.selected()) {
      ui.accepted = true;
      return false;
    }
    model.tell(ui.printing ? "nothing to print: this view has no rows"
                           : "p prints the selection and quits when browse runs with --print");
    break;
  case '?':
    ui.mode = Mode::Help;
    break;
  case 'q':
  case 'Q':
    return false;
  case 'g':
  case '/':
    ui.mode = key == 'g' ? Mode::GoTo : Mode::Search;
    ui.input.clear();
    model.clear_message();
    break;
  default:
    if (is_enter(key)) model.toggle();
  }
  return true;
}

// Runs until q, p (printing), Ctrl-C or a signal; the exit status, and
// ui.accepted.
int run_keys(BrowseModel &model, Ui &ui) {
  model.resize(uint32_t(std::max(LINES - 1, 1)), uint32_t(std::max(COLS, 1)));
  draw(model, ui);
  for (;;) {
    int key = getch();
    if (g_signal) return 128 + g_signal;
    if (key == ERR) continue;
    if (key == 3) return 128 + SIGINT; // Ctrl-C, read raw
    if (key == KEY_RESIZE) {
      model.resize(uint32_t(std::max(LINES - 1, 1)), uint32_t(std::max(COLS, 1)));
    } else if (key == 12) { // Ctrl-L
      clearok(curscr, TRUE);
    } else if (ui.mode == Mode::Help) {
      ui.mode = Mode::Keys;
    } else if (ui.mode != Mode::Keys) {
      prompt_key(model, ui, key);
    } else if (!list_key(model, ui, key)) {
      return kExitOk;
    }
    draw(model, ui);
  }
}

} // namespace

int verb_browse(const Values &values, std::ostream &out, std::ostream &err, bool) {
  Stream stream;
  if (int status = load_stream(values.file, stream, true, err, values.titles_file())) return status;
  ViewOptions options;
  View view;
  if (int status = read_view_options("browse", values, stream, options, err)) return status;
  if (int status = make_view(stream, options, view, err)) return status;
  Ui ui;
  ui.printing = values.print || values.printTitle;
  if (!ui.printing && !isatty(STDOUT_FILENO))
    return usage(err, "browse",
                 "standard output is not a terminal; browse draws on one ('wvtree show' prints rows)");
  // ncursesw writes UTF-8 under a UTF-8 locale, and escapes of other bytes
  // under any other.
  std::setlocale(LC_ALL, "");
  BrowseModel model(stream, options, view.top, values.has("--per-row"));
  model.use_glyphs(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? kUnicodeGlyphs : kAsciiGlyphs);
  int status = kExitOk;
  {
    Terminal terminal;
    std::string why;
    if (!terminal.open(ui.printing, why, status)) return fail(err, status, "browse", why);
    catch_signals();
    status = run_keys(model, ui);
  }
  if (!model.failure().empty()) return fail(err, kExitLibrary, stream.path, model.failure());
  if (!ui.printing || status != kExitOk) return status;
  if (!ui.accepted) return kExitBad; // quit without choosing: nothing for the script
  uint32_t node = model.selected();
  out << (values.printTitle ? label(stream, node) : std::to_string(node)) << '\n';
  return out ? kExitOk : kExitIo;
}

} // namespace wvtree
