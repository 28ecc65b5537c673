// RowIndex (row_index.hpp): chunked entries with their rows summed.
#include "row_index.hpp"

#include <algorithm>

namespace wvtreen::qt {

namespace {

// Chunks split above twice this and merge with a neighbour below a quarter.
constexpr size_t kChunk = 64;

} // namespace

// ---- Sums ----

void RowIndex::Sums::build(const std::vector<int64_t> &values) {
  // A one-based Fenwick tree: slot i sums the values ending at the i-th, as many as the lowest set
  // bit of i. The values 3, 1, 4 give 0, 3, 4, 4.
  tree_.assign(values.size() + 1, 0);
  for (size_t i = 1; i <= values.size(); ++i) {
    tree_[i] += values[i - 1];
    // i & (~i + 1) is the lowest set bit of i. Each finished slot is added once to the next slot
    // that covers it, 6 to 8 for example, so the build takes linear time.
    size_t up = i + (i & (~i + 1));
    if (up <= values.size()) tree_[up] += tree_[i];
  }
}

void RowIndex::Sums::add(size_t at, int64_t delta) {
  for (size_t i = at + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
}

int64_t RowIndex::Sums::before(size_t at) const {
  int64_t sum = 0;
  for (size_t i = at; i > 0; i -= i & (~i + 1)) sum += tree_[i];
  return sum;
}

// Descends by halving steps, which needs values that are not negative. With 3, 1, 4 and value 3,
// slot 2 (sum 4) is too far, slot 1 (sum 3) is taken, and the result is 1 with before 3. The total
// or more returns the number of values.
size_t RowIndex::Sums::find(int64_t value, int64_t *before) const {
  size_t at = 0, step = 1;
  while (step * 2 < tree_.size()) step *= 2;
  int64_t sum = 0;
  for (; step > 0; step /= 2) {
    if (at + step < tree_.size() && sum + tree_[at + step] <= value) {
      at += step;
      sum += tree_[at];
    }
  }
  *before = sum;
  return at; // the place after the last one whose running sum stays within value
}

// ---- Lookups ----

size_t RowIndex::locate(size_t entry, size_t *offset) const {
  // An entry equal to the entry count gives c == chunks_.size() and offset 0, so a caller that may
  // pass it has to check c.
  int64_t before = 0;
  size_t c = sizeSums_.find(int64_t(entry), &before);
  *offset = entry - size_t(before);
  return c;
}

const RowEntry &RowIndex::at(size_t entry) const {
  size_t offset = 0;
  return chunks_[locate(entry, &offset)]->entries[offset];
}

size_t RowIndex::find(uint32_t node) const {
  auto found = where_.find(node);
  if (found == where_.end()) return npos;
  // where_ names a node's chunk, not its position, so edits only have to keep ordinal right; the
  // scan stays within one chunk.
  const Chunk &chunk = *found->second;
  const size_t before = size_t(sizeSums_.before(chunk.ordinal));
  auto it = std::find_if(chunk.entries.begin(), chunk.entries.end(),
                         [&](const RowEntry &e) { return e.node == node; });
  return before + size_t(it - chunk.entries.begin());
}

int64_t RowIndex::rowOf(size_t entry) const {
  size_t offset = 0;
  const size_t c = locate(entry, &offset);
  int64_t row = rowSums_.before(c);
  if (c == chunks_.size()) return row;
  for (size_t i = 0; i < offset; ++i) row += chunks_[c]->entries[i].rows;
  return row;
}

size_t RowIndex::entryAt(int64_t row, int64_t *offset) const {
  if (row < 0) return npos;
  int64_t before = 0;
  size_t c = rowSums_.find(row, &before);
  if (c >= chunks_.size()) return npos;
  int64_t left = row - before;
  const size_t first = size_t(sizeSums_.before(c));
  const auto &entries = chunks_[c]->entries;
  // An entry with 0 rows is passed over, since left is never negative.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (left < entries[i].rows) {
      *offset = left;
      return first + i;
    }
    left -= entries[i].rows;
  }
  return npos;
}

int64_t RowIndex::rowsIn(size_t from, size_t to) const {
  int64_t rows = 0;
  size_t offset = 0;
  for (size_t c = locate(from, &offset); c < chunks_.size() && from < to; ++c, offset = 0) {
    // A chunk wholly inside the range counts by its stored total; one cut by either end is summed
    // entry by entry.
    if (offset == 0 && to - from >= size_t(sizes_[c])) {
      rows += rows_of_[c];
      from += size_t(sizes_[c]);
      continue;
    }
    const auto &entries = chunks_[c]->entries;
    for (; offset < entries.size() && from < to; ++offset, ++from) rows += entries[offset].rows;
  }
  return rows;
}

void RowIndex::addChunk(size_t c, std::unique_ptr<Chunk> chunk) {
  int64_t rows = 0;
  for (const RowEntry &e : chunk->entries) {
    // Chunks live on the heap, so this pointer survives shifts of chunks_. A node coming from
    // another chunk is remapped here.
    where_[e.node] = chunk.get();
    rows += e.rows;
  }
  sizes_.insert(sizes_.begin() + ptrdiff_t(c), int64_t(chunk->entries.size()));
  rows_of_.insert(rows_of_.begin() + ptrdiff_t(c), rows);
  chunks_.insert(chunks_.begin() + ptrdiff_t(c), std::move(chunk));
  renumber(c);
}

// A chunk's entries and rows changed by these amounts.
void RowIndex::changeChunk(size_t c, int64_t entries, int64_t rows) {
  sizes_[c] += entries;
  rows_of_[c] += rows;
  sizeSums_.add(c, entries);
  rowSums_.add(c, rows);
}

// Leaves where_, size_ and rows_ alone: the caller has already moved or removed the entries.
void RowIndex::dropChunk(size_t c) {
  chunks_.erase(chunks_.begin() + ptrdiff_t(c));
  sizes_.erase(sizes_.begin() + ptrdiff_t(c));
  rows_of_.erase(rows_of_.begin() + ptrdiff_t(c));
  renumber(c);
}

void RowIndex::renumber(size_t from) {
  for (size_t c = from; c < chunks_.size(); ++c) chunks_[c]->ordinal = c;
  sizeSums_.build(sizes_);
  rowSums_.build(rows_of_);
}

void RowIndex::insert(size_t at, const std::vector<RowEntry> &entries) {
  if (entries.empty()) return;
  if (chunks_.empty()) addChunk(0, std::make_unique<Chunk>());
  size_t offset = 0;
  size_t c = locate(at, &offset);
  // Inserting at the end lands past the last chunk, so it appends there; the first insert, into
  // the empty chunk made above, does too.
  if (c == chunks_.size()) {
    c = chunks_.size() - 1;
    offset = size_t(sizes_[c]);
  }
  Chunk &chunk = *chunks_[c];
  chunk.entries.insert(chunk.entries.begin() + ptrdiff_t(offset), entries.begin(), entries.end());
  int64_t rows = 0;
  for (const RowEntry &e : entries) {
    where_[e.node] = &chunk;
    rows += e.rows;
  }
  changeChunk(c, int64_t(entries.size()), rows);
  rows_ += rows;
  size_ += entries.size();
  split(c);
}

// Cuts an overfull chunk into chunks of kChunk entries.
void RowIndex::split(size_t c) {
  // 200 entries become 64, 64 and 72; up to 128 stay together.
  while (size_t(sizes_[c]) > 2 * kChunk) {
    Chunk &full = *chunks_[c];
    auto tail = std::make_unique<Chunk>();
    tail->entries.assign(full.entries.begin() + ptrdiff_t(kChunk), full.entries.end());
    full.entries.resize(kChunk);
    int64_t moved = 0;
    for (const RowEntry &e : tail->entries) moved += e.rows;
    rows_of_[c] -= moved;
    sizes_[c] = int64_t(kChunk);
    addChunk(c + 1, std::move(tail)); // rebuilds the sums
    ++c;
  }
}

// Joins a small chunk to its next one, or drops it when empty.
void RowIndex::mergeSmall(size_t c) {
  if (c >= chunks_.size()) return;
  if (sizes_[c] == 0) return dropChunk(c);
  // Under 16 entries is small. A join that would exceed 128 is refused, as the result would be due
  // for a split.
  if (size_t(sizes_[c]) >= kChunk / 4 || c + 1 >= chunks_.size() ||
      size_t(sizes_[c] + sizes_[c + 1]) > 2 * kChunk)
    return;
  Chunk &small = *chunks_[c], &next = *chunks_[c + 1];
  // Must come before dropChunk, which frees small.
  for (const RowEntry &e : small.entries) where_[e.node] = &next;
  next.entries.insert(next.entries.begin(), small.entries.begin(), small.entries.end());
  sizes_[c + 1] += sizes_[c];
  rows_of_[c + 1] += rows_of_[c];
  dropChunk(c); // rebuilds the sums
}

std::vector<RowEntry> RowIndex::erase(size_t from, size_t to) {
  std::vector<RowEntry> taken;
  size_t offset = 0;
  const size_t first = locate(from, &offset);
  size_t c = first;
  while (from < to && c < chunks_.size()) {
    Chunk &chunk = *chunks_[c];
    size_t n = std::min(to - from, size_t(sizes_[c]) - offset);
    auto begin = chunk.entries.begin() + ptrdiff_t(offset);
    int64_t rows = 0;
    for (auto it = begin; it != begin + ptrdiff_t(n); ++it) {
      where_.erase(it->node);
      rows += it->rows;
      taken.push_back(*it);
    }
    chunk.entries.erase(begin, begin + ptrdiff_t(n));
    changeChunk(c, -int64_t(n), -rows);
    rows_ -= rows;
    size_ -= n;
    // Later entries move down, so to shrinks and from stays. Erasing 10 to 150 from chunks of 64
    // takes 54, 64 and 22, while to goes 96, 32, 10.
    to -= n;
    // Dropping brings the next chunk to c, so c advances only when the chunk stays.
    if (sizes_[c] == 0)
      dropChunk(c);
    else
      ++c;
    offset = 0;
  }
  mergeSmall(first);
  if (first > 0) mergeSmall(first - 1);
  return taken;
}

void RowIndex::update(size_t entry, uint32_t pages, uint32_t rows) {
  size_t offset = 0;
  const size_t c = locate(entry, &offset);
  RowEntry &e = chunks_[c]->entries[offset];
  // Widened before subtracting, so fewer rows give a negative change. e.rows must keep the old
  // count until rows_ is adjusted too.
  changeChunk(c, 0, int64_t(rows) - int64_t(e.rows));
  rows_ += int64_t(rows) - int64_t(e.rows);
  e.pages = pages;
  e.rows = rows;
}

void RowIndex::clear() {
  chunks_.clear();
  sizes_.clear();
  rows_of_.clear();
  // Building from the empty lists leaves one zero slot, so a lookup reports the end.
  sizeSums_.build(sizes_);
  rowSums_.build(rows_of_);
  where_.clear();
  size_ = 0;
  rows_ = 0;
}

} // namespace wvtreen::qt
