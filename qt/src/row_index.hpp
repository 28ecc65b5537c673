// RowIndex: the grid's entries, one per branch whose header row is shown
// (the root first, without a header), in display order, each with the rows
// it takes: its header and, for an expanded list of pages, the page rows.
//
// Entries live in chunks of about a hundred, whose entries and rows are
// summed in Fenwick trees, and a node finds its chunk through a hash map:
// finding a row, an entry's first row or a node's entry costs the log of
// the chunks plus a chunk's length, and an insert or removal the entries
// it adds or takes (and the chunks, when it makes or drops one).
#ifndef WVTREEN_QT_ROW_INDEX_HPP
#define WVTREEN_QT_ROW_INDEX_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace wvtreen::qt {

struct RowEntry {
  uint32_t node = 0;
  uint32_t level = 0;
  uint32_t pages = 0; // a list of pages: its page count when last seen
  uint32_t rows = 0;  // rows taken: the header and, when shown, the page rows
};

class RowIndex {
public:
  static constexpr size_t npos = SIZE_MAX;

  size_t size() const { return size_; }
  int64_t rows() const { return rows_; }
  const RowEntry &at(size_t entry) const;
  // The entry of node, or npos.
  size_t find(uint32_t node) const;
  // The first row of entry (rows() for size()).
  int64_t rowOf(size_t entry) const;
  // The entry holding row, and the row's offset within it; npos past the end.
  size_t entryAt(int64_t row, int64_t *offset) const;
  // The rows of entries [from, to).
  int64_t rowsIn(size_t from, size_t to) const;

  void insert(size_t at, const std::vector<RowEntry> &entries);
  std::vector<RowEntry> erase(size_t from, size_t to);
  void update(size_t entry, uint32_t pages, uint32_t rows);
  void clear();

private:
  struct Chunk {
    std::vector<RowEntry> entries;
    size_t ordinal = 0; // its place in chunks_
  };
  // The chunk holding entry and the entry's place in it.
  size_t locate(size_t entry, size_t *offset) const;
  void addChunk(size_t at, std::unique_ptr<Chunk> chunk);
  void dropChunk(size_t at);
  void renumber(size_t from);
  void changeChunk(size_t chunk, int64_t entries, int64_t rows);
  void split(size_t chunk);
  void mergeSmall(size_t chunk);

  // Prefix sums of one figure of every chunk (Fenwick's tree).
  class Sums {
  public:
    void build(const std::vector<int64_t> &values);
    void add(size_t at, int64_t delta);
    int64_t before(size_t at) const; // the sum of [0, at)
    // The first place whose sum with those before passes value, and that
    // sum without it into *before; the size when none does.
    size_t find(int64_t value, int64_t *before) const;

  private:
    std::vector<int64_t> tree_; // 1-based
  };

  std::vector<std::unique_ptr<Chunk>> chunks_;
  // Each chunk's entries and rows, and their running sums, rebuilt when
  // chunks come or go and adjusted when a chunk changes.
  std::vector<int64_t> sizes_, rows_of_;
  Sums sizeSums_, rowSums_;
  std::unordered_map<uint32_t, Chunk *> where_;
  size_t size_ = 0;
  int64_t rows_ = 0;
};

} // namespace wvtreen::qt

#endif
