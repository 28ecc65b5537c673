// The titles sidecar (titles.h): written by `wvtree build`, read to name
// nodes.
#include "titles.h"

#include <algorithm>
#include <charconv>

#include "utf8.h"

namespace wvtree {

namespace {
constexpr std::string_view kFirstLine = "wvtree titles 1";
}

std::string format_titles(const Titles &titles) {
  std::string out(kFirstLine);
  out += '\n';
  for (const auto &[index, title] : titles) out += std::to_string(index) + '\t' + title + '\n';
  return out;
}

bool parse_titles(const std::string &text, TitleMap &titles, std::string &why) {
  titles.clear();
  std::string_view rest = skip_bom(text);
  if (Utf8Fault fault = find_utf8_fault(rest); fault.line) {
    why = "line " + std::to_string(fault.line) + ": " + describe(fault);
    return false;
  }
  int line = 0;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view row = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (++line == 1) {
      if (row == kFirstLine) continue;
      why = "line 1: not a titles file (it starts with \"" + std::string(kFirstLine) + "\")";
      return false;
    }
    size_t tab = row.find('\t');
    uint32_t index = 0;
    // Without a tab, find gives npos, and min keeps the end pointer inside the row until the next
    // test refuses it.
    auto [ptr, ec] = std::from_chars(row.data(), row.data() + std::min(tab, row.size()), index);
    // The number must reach exactly to the tab: "12x", an empty index, a value past 32 bits and a
    // blank row all fail.
    if (tab == std::string_view::npos || ec != std::errc() || ptr != row.data() + tab) {
      why = "line " + std::to_string(line) + ": expected a node index, a tab and a title";
      return false;
    }
    // Later tabs stay in the title, and a repeated index keeps its last title.
    titles[index] = std::string(row.substr(tab + 1));
  }
  if (line == 0) {
    why = "the file is empty";
    return false;
  }
  return true;
}

} // namespace wvtree
