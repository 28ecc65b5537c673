// The canonical outline and the JSON form of a tree (forms.h).
#include "forms.h"

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "utf8.h"

namespace wvtree {

namespace {

using Json = nlohmann::ordered_json;

// The deepest nesting of JSON containers read: far below what a stack
// feels, far above what a tree of levels 0 to 7 needs (17).
constexpr int kMaxNesting = 40;
constexpr int kMaxRootLevel = kMaxHeadingDepth + 1;

// Thrown from the parser's callback to stop reading a document that nests
// too deep or repeats a key.
struct StopReading {
  std::string message;
};

// Counts open containers and the keys of each open object.
struct ReadGuard {
  // keys has one set per open object and none for arrays, so when a key arrives its back is the
  // object that key belongs to. open counts both kinds: the 40th container still passes and the
  // 41st stops the reading.
  int open = 0;
  std::vector<std::set<std::string>> keys;

  bool operator()(int, Json::parse_event_t event, Json &parsed) {
    switch (event) {
    case Json::parse_event_t::object_start:
      keys.emplace_back();
      [[fallthrough]];
    case Json::parse_event_t::array_start:
      if (++open > kMaxNesting)
        throw StopReading{"nested more than " + std::to_string(kMaxNesting) + " deep"};
      break;
    case Json::parse_event_t::object_end:
      keys.pop_back();
      [[fallthrough]];
    case Json::parse_event_t::array_end:
      --open;
      break;
    case Json::parse_event_t::key:
      if (!keys.back().insert(parsed.get<std::string>()).second)
        throw StopReading{"the key \"" + parsed.get<std::string>() + "\" appears twice in one object"};
      break;
    case Json::parse_event_t::value:
      break;
    }
    // True keeps the value just read; a refusal leaves by exception instead, since false would
    // drop the value silently.
    return true;
  }
};

// The line of byte offset in text.
int line_of(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

// The parser's message without its "[json.exception...] parse error at
// line L, column C: " lead, which the error's own line replaces.
std::string syntax_message(const std::string &what) {
  static const std::regex lead(R"(^\[json\.exception\.[a-z_]+\.[0-9]+\] parse error( at line [0-9]+, column )"
                               R"(([0-9]+))?: )");
  std::smatch m;
  if (!std::regex_search(what, m, lead)) return what;
  std::string column = m[2].matched ? "column " + m[2].str() + ": " : "";
  return column + what.substr(size_t(m.length(0)));
}

// Reads the nodes of a parsed document into an Outline.
struct TreeReader {
  Outline &outline;
  std::vector<OutlineError> &errors;

  void error(const std::string &path, const std::string &message) {
    errors.push_back({0, (path.empty() ? std::string("the root") : path) + ": " + message});
  }

  // False after an error when node holds a key outside allowed.
  bool keys_known(const Json &node, const std::string &path,
                  std::initializer_list<std::string_view> allowed) {
    for (const auto &[key, value] : node.items())
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        error(path, "unknown member \"" + key + "\"");
        return false;
      }
    return true;
  }

  bool title(const Json &node, const std::string &path, std::string &out) {
    auto it = node.find("title");
    if (it == node.end() || !it->is_string()) {
      error(path, "give the node's \"title\" as a string");
      return false;
    }
    out = it->get<std::string>();
    if (std::string fault = title_fault(out); !fault.empty()) {
      error(path, fault + " ('" + out + "')");
      return false;
    }
    return true;
  }

  // The children of node at level, then theirs, in pre-order.
  void children(const Json &node, int level, const std::string &path, const std::string &name) {
    // A missing "children" is an empty list for a branch. For a page the member itself is refused,
    // even as an empty array, which matches format_json writing it for branches alone.
    auto it = node.find("children");
    if (it == node.end()) return;
    if (!it->is_array()) return error(path, "\"children\" must be an array");
    if (level == 0 && !it->empty())
      return error(path, "'" + name + "' is a page (level 0), and pages hold no children");
    if (level == 0) return error(path, "'" + name + "' is a page (level 0): leave out its \"children\"");
    if (it->size() > kMaxChildren)
      return error(path, "'" + name + "' holds " + std::to_string(it->size()) +
                             " children; a child list holds at most " + std::to_string(kMaxChildren));
    for (size_t k = 0; k < it->size(); ++k)
      item((*it)[k], level - 1, path + (path.empty() ? "" : ".") + "children[" + std::to_string(k) + "]");
  }

  void item(const Json &node, int level, const std::string &path) {
    if (!node.is_object()) return error(path, "a node is an object");
    std::string text;
    if (!keys_known(node, path, {"title", "children"}) || !title(node, path, text)) return;
    // Undoes the level arithmetic of the outline: under a root of level 3 maxDepth is 2, so level
    // 2 gives depth 1 and level 1 gives depth 2; pages keep depth 0.
    int depth = level == 0 ? 0 : outline.maxDepth + 1 - level;
    // Added before its children are read, which gives the pre-order. children() and item() call
    // each other with the level falling by one, and level 0 ends the recursion.
    outline.items.push_back({0, depth, text});
    children(node, level, path, text);
  }

  void root(const Json &doc) {
    if (!doc.is_object()) return error("", "the document is an object");
    if (!keys_known(doc, "", {"format", "title", "level", "children"})) return;
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != kJsonFormat)
      return error("", "\"format\" must be \"" + std::string(kJsonFormat) + "\"");
    auto level = doc.find("level");
    // is_number_integer turns away 3.0 as well as text, and runs before get. An unsigned number
    // too big for int64_t turns negative there and fails the lower bound.
    if (level == doc.end() || !level->is_number_integer() || level->get<int64_t>() < 1 ||
        level->get<int64_t>() > kMaxRootLevel)
      return error("", "\"level\", the root's level, must be a whole number from 1 to " +
                           std::to_string(kMaxRootLevel));
    // Set before children() runs, since item() works out the depth of a branch from it.
    outline.maxDepth = int(level->get<int64_t>()) - 1;
    if (!title(doc, "", outline.rootTitle)) return;
    children(doc, outline.maxDepth + 1, "", outline.rootTitle);
  }
};

} // namespace

bool looks_like_json(std::string_view text) {
  text = skip_bom(text);
  size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
}

bool format_outline(const Outline &outline, std::string &text, std::string &why) {
  int rootLevel = outline.maxDepth + 1;
  if (rootLevel > kMaxRootLevel) {
    why = "its root has level " + std::to_string(rootLevel) + "; an outline's root stands at level " +
          std::to_string(kMaxRootLevel) + " at most";
    return false;
  }
  // Without a heading at maxDepth the level would be lost: a root of level 3 holding just branches
  // of level 2 has headings of depth 1 alone and would read back as level 2. A root of level 1
  // needs no heading.
  bool deepestShown =
      outline.maxDepth == 0 || std::any_of(outline.items.begin(), outline.items.end(),
                                           [&](const OutlineItem &i) { return i.depth == outline.maxDepth; });
  if (!deepestShown) {
    why = "its root has level " + std::to_string(rootLevel) +
          " but no branch of level 1, and an outline takes the root's level from its deepest heading; "
          "the JSON form (--json) keeps it";
    return false;
  }
  text = "= " + outline.rootTitle + "\n";
  for (const OutlineItem &item : outline.items)
    text +=
        (item.depth == 0 ? std::string("-") : std::string(size_t(item.depth), '#')) + " " + item.title + "\n";
  return true;
}

std::string format_json(const Outline &outline) {
  Json doc;
  doc["format"] = kJsonFormat;
  doc["title"] = outline.rootTitle;
  doc["level"] = outline.maxDepth + 1;
  doc["children"] = Json::array();
  std::vector<Json *> open{&doc}; // the branches that hold the next item, root first
  for (const OutlineItem &item : outline.items) {
    uint32_t level = item_level(outline, item);
    // A root of level 3 and an item of level 1 leave 3 - 1 = 2 entries: the root and the branch of
    // level 2 that holds it. Levels must fall one step at a time, or resize would fill the gap
    // with null pointers.
    open.resize(size_t(outline.maxDepth + 1) - level); // its parent is last
    Json child;
    child["title"] = item.title;
    if (level != 0) child["children"] = Json::array();
    // push_back may move the earlier siblings, but resize has just dropped pointers to them; what
    // stays in open points to ancestors, which do not move.
    Json &list = (*open.back())["children"];
    list.push_back(std::move(child));
    if (level != 0) open.push_back(&list.back());
  }
  return doc.dump(2) + "\n";
}

bool parse_json(std::string_view text, Outline &outline, std::vector<OutlineError> &errors) {
  outline = Outline{};
  text = skip_bom(text);
  if (Utf8Fault fault = find_utf8_fault(text); fault.line) {
    errors.push_back({int(fault.line), describe(fault)});
    return false;
  }
  Json doc;
  try {
    doc = Json::parse(text.begin(), text.end(), ReadGuard{});
  } catch (const Json::parse_error &e) {
    // e.byte counts from 1, with 0 for no known place, so 1 is taken off to get an offset.
    errors.push_back({line_of(text, e.byte == 0 ? 0 : e.byte - 1), syntax_message(e.what())});
    return false;
  } catch (const StopReading &stop) {
    errors.push_back({0, stop.message});
    return false;
  }
  TreeReader{outline, errors}.root(doc);
  // errors is also the result, so a list that comes in with entries makes this false. After a
  // failure outline may hold part of the tree.
  return errors.empty();
}

} // namespace wvtree
