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

// Builds the document from the parser's events, refusing one that nests
// too deep or repeats a key. Each event costs O(1) whatever the size of the
// container it falls in: the parser's filtering callback rescans a container
// on every member, which made a long child list quadratic.
class GuardedBuilder {
public:
  explicit GuardedBuilder(Json &root) : root_(root) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(Json::number_integer_t value) { return add(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
  bool number_float(Json::number_float_t value, const std::string &) { return add(value); }
  bool string(std::string &value) { return add(std::move(value)); }
  bool binary(Json::binary_t &value) { return add(std::move(value)); }
  bool start_object(std::size_t) { return open(Json::object(), true); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array(), false); }
  bool end_array() { return close(); }

  bool key(std::string &name) {
    if (!keys_.back().insert(name).second)
      return stop("the key \"" + name + "\" appears twice in one object");
    key_ = std::move(name);
    return true;
  }

  // Syntax errors, and numbers too large for a double (which the parser
  // reports as out of range).
  bool parse_error(std::size_t byte, const std::string &, const nlohmann::detail::exception &e) {
    syntax_ = e.what();
    byte_ = byte;
    return false;
  }

  // After a failed parse: the syntax error's message and byte, or the
  // guard's own message (byte 0).
  const std::string &syntax() const { return syntax_; }
  size_t byte() const { return byte_; }
  const std::string &refusal() const { return refusal_; }

private:
  Json &root_;
  std::vector<Json *> open_;                // the containers being filled, outermost first
  std::vector<std::set<std::string>> keys_; // the keys of each open object
  std::string key_;                         // the key of the next member of an object
  std::string syntax_, refusal_;
  size_t byte_ = 0;

  bool stop(std::string message) {
    refusal_ = std::move(message);
    return false;
  }

  // Places value in the open container (or as the root); its slot.
  Json *place(Json &&value) {
    if (open_.empty()) return &(root_ = std::move(value));
    Json &into = *open_.back();
    if (into.is_array()) {
      into.push_back(std::move(value));
      return &into.back();
    }
    // The key is known to be new: appended without the object's own
    // search for it, which is linear in its members.
    Json::object_t &members = into.get_ref<Json::object_t &>();
    members.emplace_back(std::move(key_), std::move(value));
    return &members.back().second;
  }

  template <typename T> bool add(T &&value) {
    place(Json(std::forward<T>(value)));
    return true;
  }

  bool open(Json &&empty, bool object) {
    if (open_.size() >= size_t(kMaxNesting))
      return stop("nested more than " + std::to_string(kMaxNesting) + " deep");
    open_.push_back(place(std::move(empty)));
    if (object) keys_.emplace_back();
    return true;
  }

  bool close() {
    if (open_.back()->is_object()) keys_.pop_back();
    open_.pop_back();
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
  static const std::regex lead(R"(^\[json\.exception\.[a-z_]+\.[0-9]+\] )"
                               R"((parse error( at line [0-9]+, column ([0-9]+))?: )?)");
  std::smatch m;
  if (!std::regex_search(what, m, lead)) return what;
  std::string column = m[3].matched ? "column " + m[3].str() + ": " : "";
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
  GuardedBuilder builder(doc);
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    if (!builder.refusal().empty())
      errors.push_back({0, builder.refusal()});
    else
      errors.push_back(
          {line_of(text, builder.byte() == 0 ? 0 : builder.byte() - 1), syntax_message(builder.syntax())});
    return false;
  }
  TreeReader{outline, errors}.root(doc);
  return errors.empty();
}

} // namespace wvtree
