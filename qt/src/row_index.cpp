// RowIndex (row_index.hpp): chunked entries with their rows summed.
#include "row_index.hpp"

#include <algorithm>

namespace wvtreen::qt {

namespace {

// Chunks split above twice this and merge with a neighbour below a quarter.
constexpr size_t kChunk = 64;

} // namespace

size_t RowIndex::locate(size_t entry, size_t *offset) const {
  for (size_t c = 0; c < chunks_.size(); ++c) {
    size_t n = chunks_[c]->entries.size();
    if (entry < n) {
      *offset = entry;
      return c;
    }
    entry -= n;
  }
  *offset = entry;
  return chunks_.size();
}

const RowEntry &RowIndex::at(size_t entry) const {
  size_t offset = 0;
  return chunks_[locate(entry, &offset)]->entries[offset];
}

size_t RowIndex::find(uint32_t node) const {
  auto found = where_.find(node);
  if (found == where_.end()) return npos;
  size_t before = 0;
  for (const auto &chunk : chunks_) {
    if (chunk.get() == found->second) {
      const auto &entries = chunk->entries;
      auto it = std::find_if(entries.begin(), entries.end(), [&](const RowEntry &e) { return e.node == node; });
      return before + size_t(it - entries.begin());
    }
    before += chunk->entries.size();
  }
  return npos;
}

int64_t RowIndex::rowOf(size_t entry) const {
  int64_t row = 0;
  for (const auto &chunk : chunks_) {
    size_t n = chunk->entries.size();
    if (entry >= n) {
      row += chunk->rows;
      entry -= n;
      continue;
    }
    for (size_t i = 0; i < entry; ++i) row += chunk->entries[i].rows;
    return row;
  }
  return row;
}

size_t RowIndex::entryAt(int64_t row, int64_t *offset) const {
  if (row < 0) return npos;
  // Views ask for rows in order: the search starts at the chunk last found.
  Cursor at = cursor_.valid && row >= cursor_.row ? cursor_ : Cursor{true, 0, 0, 0};
  for (; at.chunk < chunks_.size(); ++at.chunk) {
    const Chunk &chunk = *chunks_[at.chunk];
    if (row >= at.row + chunk.rows) {
      at.row += chunk.rows;
      at.entry += chunk.entries.size();
      continue;
    }
    cursor_ = at;
    int64_t left = row - at.row;
    for (size_t i = 0; i < chunk.entries.size(); ++i) {
      int64_t rows = chunk.entries[i].rows;
      if (left < rows) {
        *offset = left;
        return at.entry + i;
      }
      left -= rows;
    }
  }
  return npos;
}

int64_t RowIndex::rowsIn(size_t from, size_t to) const {
  int64_t rows = 0;
  size_t offset = 0;
  for (size_t c = locate(from, &offset); c < chunks_.size() && from < to; ++c, offset = 0) {
    const auto &entries = chunks_[c]->entries;
    if (offset == 0 && to - from >= entries.size()) {
      rows += chunks_[c]->rows;
      from += entries.size();
      continue;
    }
    for (; offset < entries.size() && from < to; ++offset, ++from) rows += entries[offset].rows;
  }
  return rows;
}

void RowIndex::insert(size_t at, const std::vector<RowEntry> &entries) {
  if (entries.empty()) return;
  cursor_.valid = false;
  if (chunks_.empty()) chunks_.push_back(std::make_unique<Chunk>());
  size_t offset = 0;
  size_t c = locate(at, &offset);
  if (c == chunks_.size()) {
    c = chunks_.size() - 1;
    offset = chunks_[c]->entries.size();
  }
  Chunk &chunk = *chunks_[c];
  chunk.entries.insert(chunk.entries.begin() + ptrdiff_t(offset), entries.begin(), entries.end());
  for (const RowEntry &e : entries) {
    where_[e.node] = &chunk;
    chunk.rows += e.rows;
    rows_ += e.rows;
  }
  size_ += entries.size();
  split(c);
}

// Cuts an overfull chunk into chunks of kChunk entries.
void RowIndex::split(size_t c) {
  while (chunks_[c]->entries.size() > 2 * kChunk) {
    Chunk &full = *chunks_[c];
    auto tail = std::make_unique<Chunk>();
    tail->entries.assign(full.entries.begin() + ptrdiff_t(kChunk), full.entries.end());
    full.entries.resize(kChunk);
    for (const RowEntry &e : tail->entries) {
      where_[e.node] = tail.get();
      tail->rows += e.rows;
    }
    full.rows -= tail->rows;
    chunks_.insert(chunks_.begin() + ptrdiff_t(c) + 1, std::move(tail));
    ++c;
  }
}

// Joins a small chunk to its next one, or drops it when empty.
void RowIndex::mergeSmall(size_t c) {
  if (c >= chunks_.size()) return;
  Chunk &small = *chunks_[c];
  if (small.entries.empty()) {
    chunks_.erase(chunks_.begin() + ptrdiff_t(c));
    return;
  }
  if (small.entries.size() >= kChunk / 4 || c + 1 >= chunks_.size()) return;
  Chunk &next = *chunks_[c + 1];
  if (next.entries.size() + small.entries.size() > 2 * kChunk) return;
  for (const RowEntry &e : small.entries) where_[e.node] = &next;
  next.entries.insert(next.entries.begin(), small.entries.begin(), small.entries.end());
  next.rows += small.rows;
  chunks_.erase(chunks_.begin() + ptrdiff_t(c));
}

std::vector<RowEntry> RowIndex::erase(size_t from, size_t to) {
  cursor_.valid = false;
  std::vector<RowEntry> taken;
  size_t offset = 0;
  const size_t first = locate(from, &offset);
  size_t c = first;
  while (from < to && c < chunks_.size()) {
    Chunk &chunk = *chunks_[c];
    size_t n = std::min(to - from, chunk.entries.size() - offset);
    auto begin = chunk.entries.begin() + ptrdiff_t(offset);
    for (auto it = begin; it != begin + ptrdiff_t(n); ++it) {
      where_.erase(it->node);
      chunk.rows -= it->rows;
      rows_ -= it->rows;
      taken.push_back(*it);
    }
    chunk.entries.erase(begin, begin + ptrdiff_t(n));
    size_ -= n;
    to -= n;
    if (chunk.entries.empty())
      chunks_.erase(chunks_.begin() + ptrdiff_t(c));
    else
      ++c;
    offset = 0;
  }
  mergeSmall(first);
  if (first > 0) mergeSmall(first - 1);
  return taken;
}

void RowIndex::update(size_t entry, uint32_t pages, uint32_t rows) {
  cursor_.valid = false;
  size_t offset = 0;
  Chunk &chunk = *chunks_[locate(entry, &offset)];
  RowEntry &e = chunk.entries[offset];
  chunk.rows += int64_t(rows) - int64_t(e.rows);
  rows_ += int64_t(rows) - int64_t(e.rows);
  e.pages = pages;
  e.rows = rows;
}

void RowIndex::clear() {
  cursor_.valid = false;
  chunks_.clear();
  where_.clear();
  size_ = 0;
  rows_ = 0;
}

} // namespace wvtreen::qt
