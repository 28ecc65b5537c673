// Outlines (outline.h): the text form of a tree that the tool builds from.
#include "outline.h"

#include <algorithm>

#include "utf8.h"

namespace wvtree {

namespace {

std::string_view trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Takes the outline line by line. A bad line is reported and dropped and reading goes on, so one
// run can show many errors. sawItem and sawRoot are set by accepted lines alone.
struct Parser {
  Outline &outline;
  std::vector<OutlineError> &errors;
  bool sawItem = false;
  bool sawRoot = false;

  void error(int line, std::string message) { errors.push_back({line, std::move(message)}); }

  // The title after a marker, with its faults reported. Tabs become spaces.
  bool title(int line, std::string_view rest, const char *what, std::string &out) {
    // rest starts right after the mark, so "#Birds" fails here, while a bare "-" passes on to the
    // test for an empty title.
    if (!rest.empty() && rest[0] != ' ' && rest[0] != '\t') {
      error(line, std::string("put a space between the ") + what + " mark and the title");
      return false;
    }
    rest = trim(rest);
    if (rest.empty()) {
      error(line, std::string(what) + " without a title");
      return false;
    }
    if (rest.size() > kMaxTitleBytes) {
      error(line, "title longer than " + std::to_string(kMaxTitleBytes) + " bytes");
      return false;
    }
    out.assign(rest);
    for (char &ch : out) {
      // A tab is itself below 0x20, so it must turn into a space before the control test. The cast
      // keeps UTF-8 bytes, which a signed char makes negative, out of that test.
      if (ch == '\t') ch = ' ';
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) {
        error(line, "title holds a control character");
        return false;
      }
    }
    return true;
  }

  void root(int line, std::string_view rest) {
    std::string text;
    if (!title(line, rest, "root", text)) return;
    if (sawRoot) return error(line, "the root is titled twice");
    if (sawItem)
      return error(line, "the root's title ('= Title') must come before the first heading or page");
    sawRoot = true;
    outline.rootTitle = text;
  }

  void heading(int line, std::string_view body) {
    size_t depth = body.find_first_not_of('#');
    // A line of nothing but marks has depth body.size(), leaving an empty title for title() to
    // refuse. "## Birds" has depth 2 and the rest " Birds".
    if (depth == std::string_view::npos) depth = body.size();
    std::string text;
    if (!title(line, body.substr(depth), "heading", text)) return;
    if (depth > size_t(kMaxHeadingDepth))
      return error(line, "headings nest at most " + std::to_string(kMaxHeadingDepth) + " deep");
    add(line, int(depth), text);
  }

  void page(int line, std::string_view rest) {
    std::string text;
    if (title(line, rest, "page", text)) add(line, 0, text);
  }

  void add(int line, int depth, std::string text) {
    sawItem = true;
    outline.items.push_back({line, depth, std::move(text)});
    // Pages come with depth 0 and cannot raise it, so this is the deepest heading; it is final
    // after the last line, and check_nesting depends on it.
    outline.maxDepth = std::max(outline.maxDepth, depth);
  }

  void parse_line(int line, std::string_view raw) {
    // fault.line counts within raw, a single line, so it serves as a flag here and the caller's
    // number is reported.
    if (Utf8Fault fault = find_utf8_fault(raw); fault.line) return error(line, describe(fault));
    std::string_view body = trim(raw);
    if (body.empty() || body.starts_with("//")) return;
    if (body[0] == '=') return root(line, body.substr(1));
    if (body[0] == '#') return heading(line, body);
    if (body[0] == '-') return page(line, body.substr(1));
    error(line, "expected a heading ('# Title'), a page ('- Title'), the root's title ('= Title'), "
                "a comment ('// ...') or a blank line");
  }
};

// Item number of the heading that holds each item (-1: the root).
struct Holder {
  int item = -1;
  int depth = 0;
};

// "the root", or "the heading 'Birds' (line 3, depth 1)".
std::string holder_name(const Outline &outline, const Holder &holder) {
  if (holder.item < 0) return "the root";
  const OutlineItem &heading = outline.items[size_t(holder.item)];
  return "the heading '" + heading.title + "' (line " + std::to_string(heading.line) + ", depth " +
         std::to_string(holder.depth) + ")";
}

// Rules that need the whole outline: headings go one level deeper at a
// time, pages stand under the deepest headings only (every child is one
// level below its parent), and no child list outgrows its limit.
void check_nesting(const Outline &outline, std::vector<OutlineError> &errors) {
  std::vector<Holder> open{{-1, 0}}; // the chain of headings that holds the next item
  // One slot for the root, then one per item: Holder.item + 1 is the slot, so the root's -1 lands
  // on 0.
  std::vector<uint32_t> children(outline.items.size() + 1, 0);
  for (size_t i = 0; i < outline.items.size(); ++i) {
    const OutlineItem &item = outline.items[i];
    if (item.depth == 0) {
      const Holder &holder = open.back();
      // With maxDepth 2 a page right under "# Birds" (depth 1) is refused. With no heading at all
      // maxDepth is 0, the root's own depth, and pages stand under the root.
      if (holder.depth != outline.maxDepth) {
        errors.push_back({item.line, "page '" + item.title + "' stands under " +
                                         holder_name(outline, holder) +
                                         "; pages stand only under the deepest headings (depth " +
                                         std::to_string(outline.maxDepth) +
                                         "): every child is one level below its parent"});
        continue;
      }
    } else {
      while (open.back().depth >= item.depth) open.pop_back();
      // The loop above drops headings as deep as the item or deeper; it stops at the root, whose
      // depth 0 is below that of a heading. "### Owls" after "# Birds" fails, as 1 + 1 is not 3.
      if (open.back().depth + 1 != item.depth) {
        errors.push_back({item.line, "heading of depth " + std::to_string(item.depth) +
                                         " under a heading of depth " + std::to_string(open.back().depth) +
                                         "; headings go one level deeper at a time"});
        open.push_back({int(i), item.depth}); // keep its items from drawing errors of their own
        continue;
      }
    }
    int holder = open.back().item;
    // Equality, not greater-than, reports a list once, at the first item over the limit.
    if (++children[size_t(holder + 1)] == kMaxChildren + 1)
      errors.push_back({item.line, "more than " + std::to_string(kMaxChildren) + " items under " +
                                       holder_name(outline, open.back()) + "; a child list holds at most " +
                                       std::to_string(kMaxChildren)});
    if (item.depth != 0) open.push_back({int(i), item.depth});
  }
}

} // namespace

std::string title_fault(std::string_view title) {
  // Must come first: front() and back() below need a title with at least one byte. An empty result
  // means that no fault was found.
  if (title.empty()) return "the title is empty";
  if (title.size() > kMaxTitleBytes) return "title longer than " + std::to_string(kMaxTitleBytes) + " bytes";
  for (char ch : title)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return "title holds a control character";
  if (title.front() == ' ' || title.back() == ' ') return "title starts or ends with a blank";
  return {};
}

// errors must come in empty: an entry from before would skip check_nesting and make the result
// false.
bool parse_outline(std::string_view text, std::string_view defaultRoot, Outline &outline,
                   std::vector<OutlineError> &errors) {
  outline = Outline{};
  outline.rootTitle.assign(defaultRoot);
  text = skip_bom(text);
  Parser parser{outline, errors};
  int line = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    parser.parse_line(++line, raw);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  // A dropped line would shift who holds what and perhaps maxDepth, so nesting is judged only when
  // no line was refused.
  if (errors.empty()) check_nesting(outline, errors);
  std::stable_sort(errors.begin(), errors.end(),
                   [](const OutlineError &a, const OutlineError &b) { return a.line < b.line; });
  return errors.empty();
}

} // namespace wvtree
