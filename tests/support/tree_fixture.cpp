// Test support: trees built through record creation and put children, and
// readers that look at the records alone, never through the library's own
// walks, so that they can judge those walks. Every reader keeps a visited
// set and reads a child list only as far as its record holds it, so any
// records, however damaged, give an answer.
#include "support/tree_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "edit/children.h"
#include "store/handle.h"
#include "store/list_form.h"
#include "store/node_access.h"
#include "store/record.h"

namespace {

// Stops the current test: the failure is recorded, and the exception ends
// the test body (GoogleTest reports it and goes on with the next test).
[[noreturn]] void abort_test(const std::string &why) {
  ADD_FAILURE() << why;
  throw std::runtime_error(why);
}

// ---- Reading records without the library's walks ----

// A copy of what the readers need from one record.
struct NodeView {
  bool exists = false;
  uint32_t parent = 0;
  uint32_t level = 0;
  uint8_t flags = 0;
  uint32_t slotHint = 0;
  uint32_t childCount = 0;        // as stored
  uint32_t childCapacity = 0;     // as stored
  uint32_t room = 0;              // child entries the record really holds
  std::vector<uint32_t> children; // the first min(childCount, room)
  std::vector<uint32_t> leadIn, levelCount, validUpTo;
};

NodeView read_node(ZoTree *tree, uint32_t index) {
  NodeView v;
  uint8_t *rec = nullptr;
  if (node_pin_quiet(tree, index, &rec) != 0) return v;
  v.exists = true;
  size_t size = node_record_size(rec);
  v.parent = rec_parent(rec);
  v.level = rec_level(rec);
  v.flags = rec_flags(rec);
  // A record too short for its level (damaged) shows only its header.
  size_t need = v.level == 0 ? kPageSize : branch_child_list_offset(v.level);
  if (size >= need) {
    // A page held in blocks keeps its block's id; its stored slot is what
    // node info and saves show.
    v.slotHint = stored_slot_hint(tree, rec);
    if (v.level != 0) {
      v.childCount = br_child_count(rec);
      // Pages held in blocks have all the room they need.
      v.childCapacity = br_in_blocks(rec) ? v.childCount : br_child_capacity(rec);
      v.room = br_in_blocks(rec) ? v.childCount : br_child_room(rec, size);
      uint32_t listed = listed_children(rec);
      for (uint32_t i = 0; i < listed; ++i) v.children.push_back(list_child(rec, i));
      for (uint32_t l = 0; l < v.level; ++l) {
        v.leadIn.push_back(br_lead_in(rec, l));
        v.levelCount.push_back(br_level_count(rec, l));
        v.validUpTo.push_back(br_valid_up_to(rec, l));
      }
    }
  } else {
    v.level = 0;
  }
  node_release(tree, index);
  return v;
}

// ---- Building ----

struct OutlineNode {
  uint32_t level = 0;
  std::vector<OutlineNode> children;
};

void skip_spaces(const char *&p) {
  while (*p == ' ') ++p;
}

// One node of the outline at p: a level (decimal), then optionally its
// children in parentheses.
OutlineNode parse_outline_node(const char *&p) {
  skip_spaces(p);
  if (*p < '0' || *p > '9') abort_test(std::string("outline: level expected at \"") + p + "\"");
  OutlineNode node;
  while (*p >= '0' && *p <= '9') node.level = node.level * 10 + uint32_t(*p++ - '0');
  skip_spaces(p);
  if (*p == '(') {
    ++p;
    for (;;) {
      skip_spaces(p);
      if (*p == ')') {
        ++p;
        break;
      }
      if (*p == '\0') abort_test("outline: missing ')'");
      node.children.push_back(parse_outline_node(p));
    }
  }
  return node;
}

// Creates the children of outline under parent, each appended with put
// children right after it is made and before its own children, as a client
// adding nodes in order would.
void build_children(ZoTree *tree, uint32_t parent, const OutlineNode &outline, std::vector<uint32_t> *made) {
  for (const OutlineNode &child : outline.children) {
    uint32_t index = make_node(tree, child.level);
    made->push_back(index);
    uint8_t *rec = nullptr;
    if (node_pin_quiet(tree, parent, &rec) != 0) abort_test("build_tree: parent vanished");
    uint32_t slot = br_child_count(rec);
    node_release(tree, parent);
    int32_t status = children_put(tree, parent, slot, 1, &index);
    if (status != 0) abort_test("build_tree: put children failed with " + std::to_string(status));
    build_children(tree, index, child, made);
  }
}

} // namespace

std::vector<uint32_t> build_tree(ZoTree *tree, const char *outline) {
  const char *p = outline;
  OutlineNode root = parse_outline_node(p);
  skip_spaces(p);
  if (*p != '\0') abort_test(std::string("outline: unexpected \"") + p + "\"");
  if (tree->nodeTable) {
    uint8_t *rec = nullptr;
    if (node_pin_quiet(tree, 1, &rec) == 0) {
      node_release(tree, 1);
      abort_test("build_tree needs a fresh handle");
    }
  }
  int32_t status = node_create(tree, 1, root.level);
  if (status != 0) abort_test("build_tree: root creation failed with " + std::to_string(status));
  if (tree->nextIndex < 2) tree->nextIndex = 2;
  std::vector<uint32_t> made{1};
  build_children(tree, 1, root, &made);
  return made;
}

uint32_t make_node(ZoTree *tree, uint32_t level) {
  uint32_t index = tree->nextIndex++;
  int32_t status = node_create(tree, index, level);
  if (status != 0) abort_test("make_node: creation failed with " + std::to_string(status));
  return index;
}

// ---- Readers ----

std::string shape(ZoTree *tree, uint32_t top) {
  std::unordered_set<uint32_t> seen;
  std::function<void(uint32_t, std::string &)> render = [&](uint32_t index, std::string &out) {
    out += std::to_string(index);
    if (!seen.insert(index).second) {
      out += "!";
      return;
    }
    NodeView v = read_node(tree, index);
    if (!v.exists) {
      out += "?";
      return;
    }
    if (v.children.empty()) return;
    out += "(";
    for (size_t i = 0; i < v.children.size(); ++i) {
      if (i) out += " ";
      render(v.children[i], out);
    }
    out += ")";
  };
  std::string out;
  render(top, out);
  return out;
}

std::vector<uint32_t> preorder_model(ZoTree *tree, uint32_t top) {
  std::vector<uint32_t> order;
  std::unordered_set<uint32_t> seen;
  // An explicit stack: a damaged tree may be a long chain.
  std::vector<uint32_t> stack{top};
  while (!stack.empty()) {
    uint32_t index = stack.back();
    stack.pop_back();
    if (!seen.insert(index).second) continue;
    order.push_back(index);
    NodeView v = read_node(tree, index);
    for (size_t i = v.children.size(); i-- > 0;) stack.push_back(v.children[i]);
  }
  return order;
}

namespace {

// Collects fault lines for check_tree, keeping the first few.
struct Faults {
  std::vector<std::string> lines;
  size_t dropped = 0;
  void add(const std::string &line) {
    if (lines.size() < 24) {
      lines.push_back(line);
    } else {
      ++dropped;
    }
  }
};

std::string node_name(uint32_t index) { return "node " + std::to_string(index); }

// Checks the sub-tree of index (whose record v is) and fills real[l] with
// its real number of descendants of each level l below its own. Descends
// only into children of the right level, so the depth stays within 256.
void check_node(ZoTree *tree, uint32_t index, const NodeView &v, std::unordered_set<uint32_t> &seen,
                Faults &faults, std::vector<uint64_t> &real) {
  real.assign(v.level, 0);
  if (v.level == 0) return;
  if (v.childCount > v.childCapacity)
    faults.add(node_name(index) + ": childCount " + std::to_string(v.childCount) + " > childCapacity " +
               std::to_string(v.childCapacity));
  if (v.childCount > v.room)
    faults.add(node_name(index) + ": childCount " + std::to_string(v.childCount) + " but room for " +
               std::to_string(v.room) + " entries");
  std::vector<NodeView> kids(v.children.size());
  std::vector<std::vector<uint64_t>> kidReal(v.children.size());
  for (size_t i = 0; i < v.children.size(); ++i) {
    uint32_t child = v.children[i];
    std::string where = node_name(index) + " slot " + std::to_string(i) + " (" + node_name(child) + ")";
    if (!seen.insert(child).second) {
      faults.add(where + ": listed more than once or in a cycle");
      continue;
    }
    kids[i] = read_node(tree, child);
    const NodeView &k = kids[i];
    if (!k.exists) {
      faults.add(where + ": no record");
      continue;
    }
    if (k.parent != index) faults.add(where + ": parent index is " + std::to_string(k.parent));
    if (k.flags & kFlagDetached) faults.add(where + ": detached flag set");
    if (k.level + 1 != v.level) {
      faults.add(where + ": level " + std::to_string(k.level) + " under level " + std::to_string(v.level));
      continue;
    }
    check_node(tree, child, k, seen, faults, kidReal[i]);
    real[k.level] += 1;
    for (uint32_t l = 0; l < k.level; ++l) real[l] += kidReal[i][l];
  }
  for (uint32_t l = 0; l < v.level; ++l) {
    if (real[l] != v.levelCount[l])
      faults.add(node_name(index) + ": levelCount[" + std::to_string(l) + "] is " +
                 std::to_string(v.levelCount[l]) + ", real " + std::to_string(real[l]));
  }
  // The position index: below each mark every child's cached value is right.
  for (uint32_t l = 0; l < v.level; ++l) {
    uint64_t before = 0; // sum of earlier peers' levelCount of l
    size_t valid = std::min<size_t>(v.validUpTo[l], kids.size());
    for (size_t i = 0; i < valid; ++i) {
      const NodeView &k = kids[i];
      if (!k.exists || k.level + 1 != v.level) break;
      std::string where = node_name(index) + " slot " + std::to_string(i) + " (" + node_name(v.children[i]) +
                          "), below validUpTo[" + std::to_string(l) + "] = " + std::to_string(v.validUpTo[l]);
      if (l == k.level) {
        if (k.slotHint != i) faults.add(where + ": slotHint " + std::to_string(k.slotHint));
      } else {
        if (k.leadIn[l] != uint32_t(before))
          faults.add(where + ": leadIn[" + std::to_string(l) + "] " + std::to_string(k.leadIn[l]) +
                     ", expected " + std::to_string(uint32_t(before)));
        before += k.levelCount[l];
      }
    }
  }
}

} // namespace

std::string check_tree(ZoTree *tree, uint32_t top) {
  Faults faults;
  std::unordered_set<uint32_t> seen{top};
  NodeView v = read_node(tree, top);
  if (!v.exists) return node_name(top) + ": no record";
  std::vector<uint64_t> real;
  check_node(tree, top, v, seen, faults, real);
  std::ostringstream out;
  for (size_t i = 0; i < faults.lines.size(); ++i) out << (i ? "\n" : "") << faults.lines[i];
  if (faults.dropped) out << "\n... and " << faults.dropped << " more";
  return out.str();
}
