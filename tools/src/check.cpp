// The rules of check over decoded records: each record on its own, child
// lists, parents, cycles, then pre-order, counts and cached positions.
#include "check.h"

#include <algorithm>

namespace wvtree {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

struct Context {
  const std::vector<Record> &records;
  std::unordered_map<uint32_t, size_t> at; // node index -> first record
  std::vector<bool> duplicate;             // a later record of an index already seen
  std::vector<size_t> listedBy;            // the branch whose child list holds the record
  uint8_t lowest = 255;                    // lowest level in the stream: the saved depth's end
  std::vector<Fault> faults;
};

std::string node(uint32_t index) { return "node " + std::to_string(index); }

void fault(Context &c, size_t record, std::string message) {
  c.faults.push_back({c.records[record].offset, std::move(message)});
}

size_t find(const Context &c, uint32_t index) {
  auto it = c.at.find(index);
  return it == c.at.end() ? kNone : it->second;
}

// ---- Records on their own ----

void check_records(Context &c) {
  c.duplicate.assign(c.records.size(), false);
  for (size_t i = 0; i < c.records.size(); ++i) {
    const Record &r = c.records[i];
    c.lowest = std::min(c.lowest, r.level);
    if (r.index == 0) fault(c, i, "a record has node index 0, which names no node");
    auto [it, fresh] = c.at.emplace(r.index, i);
    if (!fresh) {
      c.duplicate[i] = true;
      fault(c, i,
            node(r.index) + " has a second record (the first is at offset " +
                std::to_string(c.records[it->second].offset) + ")");
    }
    if (r.level != 0 && r.childCount > ZOTREE_STREAM_MAX_CHILDREN)
      fault(c, i,
            node(r.index) + " claims " + std::to_string(r.childCount) +
                " children; a child list holds at most " + std::to_string(ZOTREE_STREAM_MAX_CHILDREN));
    if (i != 0 && (r.flags & kDetached))
      fault(c, i, node(r.index) + " has its detached flag set, yet stands inside the saved branch");
  }
}

// ---- Child lists: strict levels, each child naming its parent, listed once ----

void check_child(Context &c, size_t branch, uint32_t child) {
  const Record &b = c.records[branch];
  size_t k = find(c, child);
  if (k == kNone) {
    // The lowest saved level keeps its child lists although the children
    // were left out by a depth-limited save.
    if (b.level != c.lowest)
      fault(c, branch, node(b.index) + " lists " + node(child) + ", which is not in the stream");
    return;
  }
  const Record &r = c.records[k];
  if (r.level + 1 != b.level)
    fault(c, k,
          node(r.index) + " has level " + std::to_string(r.level) + " but stands in the child list of " +
              node(b.index) + " of level " + std::to_string(b.level) +
              "; a child stands one level below its parent");
  if (r.parent != b.index)
    fault(c, k,
          node(r.index) + " is listed by " + node(b.index) + " but names " + node(r.parent) +
              " as its parent");
  if (c.listedBy[k] != kNone) {
    fault(c, k,
          node(r.index) + " is listed twice, by " + node(c.records[c.listedBy[k]].index) + " and by " +
              node(b.index));
    return;
  }
  c.listedBy[k] = branch;
}

void check_child_lists(Context &c) {
  c.listedBy.assign(c.records.size(), kNone);
  for (size_t i = 0; i < c.records.size(); ++i) {
    if (c.duplicate[i]) continue;
    for (uint32_t child : c.records[i].children) check_child(c, i, child);
  }
}

// ---- Parents: every record but the top is held by the parent it names ----

void check_parents(Context &c) {
  for (size_t i = 1; i < c.records.size(); ++i) {
    const Record &r = c.records[i];
    if (c.duplicate[i] || c.listedBy[i] != kNone) continue;
    if (find(c, r.parent) == kNone)
      fault(c, i, node(r.index) + " names " + node(r.parent) + " as its parent, which is not in the stream");
    else
      fault(c, i,
            node(r.index) + " names " + node(r.parent) + " as its parent, whose child list does not hold it");
  }
}

// ---- Cycles ----

std::string cycle_text(const Context &c, const std::vector<size_t> &path, size_t from) {
  std::string text;
  for (size_t i = from; i < path.size(); ++i) text += node(c.records[path[i]].index) + " -> ";
  return text + node(c.records[path[from]].index);
}

// Depth-first over the child lists from every record, the top first; a
// child that is still on the path closes a cycle. Each record is entered
// once, so this ends on any input.
void check_list_cycles(Context &c) {
  enum : uint8_t { kNew, kOnPath, kDone };
  std::vector<uint8_t> state(c.records.size(), kNew);
  for (size_t start = 0; start < c.records.size(); ++start) {
    if (state[start] != kNew || c.duplicate[start]) continue;
    std::vector<size_t> path{start};
    std::vector<size_t> next{0}; // per path entry: the slot to look at next
    state[start] = kOnPath;
    while (!path.empty()) {
      const Record &r = c.records[path.back()];
      if (next.back() == r.children.size()) {
        state[path.back()] = kDone;
        path.pop_back();
        next.pop_back();
        continue;
      }
      size_t k = find(c, r.children[next.back()++]);
      if (k == kNone || state[k] == kDone) continue;
      if (state[k] == kOnPath) {
        size_t from = size_t(std::find(path.begin(), path.end(), k) - path.begin());
        fault(c, k, "child lists form a cycle: " + cycle_text(c, path, from));
        continue;
      }
      state[k] = kOnPath;
      path.push_back(k);
      next.push_back(0);
    }
  }
}

// Parent indices followed upward; each record is entered by one walk only.
void check_parent_cycles(Context &c) {
  std::vector<size_t> walk(c.records.size(), kNone);
  for (size_t start = 0; start < c.records.size(); ++start) {
    std::vector<size_t> path;
    size_t i = start;
    while (i != kNone && walk[i] == kNone && !c.duplicate[i]) {
      walk[i] = start;
      path.push_back(i);
      i = find(c, c.records[i].parent);
    }
    if (i == kNone || walk[i] != start) continue;
    size_t from = size_t(std::find(path.begin(), path.end(), i) - path.begin());
    fault(c, i, "parent indices form a cycle: " + cycle_text(c, path, from));
  }
}

// ---- Once the records form a tree: order, counts, positions ----

void check_order(Context &c) {
  std::vector<size_t> stack{0};
  size_t expected = 0;
  while (!stack.empty() && expected < c.records.size()) {
    size_t i = stack.back();
    stack.pop_back();
    if (i != expected) {
      fault(c, expected,
            node(c.records[expected].index) + " is out of pre-order: " + node(c.records[i].index) +
                " should come here");
      return;
    }
    ++expected;
    const auto &children = c.records[i].children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      size_t k = find(c, *it);
      if (k != kNone) stack.push_back(k);
    }
  }
  if (expected < c.records.size())
    fault(c, expected, node(c.records[expected].index) + " cannot be reached from the top node");
}

// Descendants of each record per level, counted from the records.
std::vector<std::vector<uint32_t>> count_descendants(const Context &c) {
  std::vector<std::vector<uint32_t>> counts(c.records.size());
  for (size_t i = 0; i < c.records.size(); ++i) counts[i].assign(c.records[i].level, 0);
  // Pre-order puts every record after its parent: sum from the back.
  for (size_t i = c.records.size(); i-- > 1;) {
    const Record &r = c.records[i];
    auto &mine = counts[i];
    auto &theirs = counts[c.listedBy[i]];
    theirs[r.level] += 1;
    for (unsigned l = 0; l < r.level; ++l) theirs[l] += mine[l];
  }
  return counts;
}

void check_counts(Context &c) {
  auto counts = count_descendants(c);
  for (size_t i = 0; i < c.records.size(); ++i) {
    const Record &r = c.records[i];
    // Levels below the lowest saved one were left out of the stream.
    for (unsigned l = c.lowest; l < r.level; ++l) {
      if (r.groups[l].levelCount == counts[i][l]) continue;
      fault(c, i,
            node(r.index) + " counts " + std::to_string(r.groups[l].levelCount) + " descendants of level " +
                std::to_string(l) + " but has " + std::to_string(counts[i][l]));
    }
  }
}

// Children below a branch's mark of a level must hold a correct cached
// value of that level: their slot at the children's own level, their
// lead-in below it.
void check_positions_of(Context &c, size_t branch) {
  const Record &p = c.records[branch];
  for (unsigned l = 0; l < p.level; ++l) {
    uint32_t mark = std::min<uint64_t>(p.groups[l].validUpTo, p.children.size());
    uint32_t leadIn = 0;
    for (uint32_t slot = 0; slot < mark; ++slot) {
      size_t k = find(c, p.children[slot]);
      if (k == kNone) return;
      const Record &r = c.records[k];
      if (l + 1 == p.level && r.slotHint != slot)
        fault(c, k,
              node(r.index) + " caches slot " + std::to_string(r.slotHint) + " but stands at slot " +
                  std::to_string(slot) + " of " + node(p.index) + ", below its mark " + std::to_string(mark));
      if (l + 1 == p.level) continue;
      if (r.groups[l].leadIn != leadIn)
        fault(c, k,
              node(r.index) + " caches a level-" + std::to_string(l) + " lead-in of " +
                  std::to_string(r.groups[l].leadIn) + " but " + std::to_string(leadIn) +
                  " such nodes come before it in " + node(p.index) + ", below its mark " +
                  std::to_string(mark));
      leadIn += r.groups[l].levelCount;
    }
  }
}

void check_positions(Context &c) {
  for (size_t i = 0; i < c.records.size(); ++i)
    if (c.records[i].level > c.lowest) check_positions_of(c, i);
}

} // namespace

std::unordered_map<uint32_t, size_t> index_records(const Decoded &decoded) {
  std::unordered_map<uint32_t, size_t> at;
  for (size_t i = 0; i < decoded.records.size(); ++i) at.emplace(decoded.records[i].index, i);
  return at;
}

std::vector<Fault> check_stream(const Decoded &decoded) {
  Context c{decoded.records, {}, {}, {}, 255, {}};
  if (!decoded.complete) c.faults.push_back({decoded.stopOffset, decoded.fault});
  if (c.records.empty()) return c.faults;
  check_records(c);
  check_child_lists(c);
  check_parents(c);
  check_list_cycles(c);
  check_parent_cycles(c);
  if (!c.faults.empty()) return c.faults;
  check_order(c);
  if (!c.faults.empty()) return c.faults;
  check_counts(c);
  check_positions(c);
  return c.faults;
}

} // namespace wvtree
