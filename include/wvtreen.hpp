/**
 * \file wvtreen.hpp
 * \brief A header-only C++17 layer over the C interface of wvtreen.h.
 *
 *
 * What it adds: ownership of a tree handle, statuses as std::error_code,
 * range-for over the walks (forward and reverse) and every single step,
 * range positions and a scroll helper, a view that owns its flag bytes and
 * keeps every call in agreement, branch streams to and from memory and
 * iostreams, adds below any branch of a deep tree, and notifications as
 * std::function. The C interface stays reachable through
 * wvtreen::tree::get() and the C functions.
 *
 * Errors: no function here throws or needs its caller to catch. A call that
 * can fail either returns a std::error_code or, when it has a result, takes a
 * std::error_code & that it sets (cleared on success), as std::filesystem
 * does. Allocation failures inside the layer are caught (when exceptions are
 * enabled) and reported as status::no_memory; nothing ever unwinds through
 * the library's frames.
 *
 * Statuses: the library's negative codes belong to wvtreen::category(), whose
 * messages are the library's own status texts; the enum wvtreen::status names
 * them and compares equal to matching error codes. A notification's own
 * non-zero result that a call passes through is kept as it stands, in the
 * same category (its message is then a generic one).
 *
 * Ranges: preorder(), children(), pages(), in_level() and rows() give input
 * ranges over the step functions. Each ends where the walk does (-4506) and
 * stops early on any other status, which it keeps: read it with error() after
 * the loop, or pass a std::error_code & that receives it. Editing the tree
 * while a range is walked is allowed between steps; the next step then works
 * from the node last returned, exactly as the C step would. The native
 * build reads a walk's next nodes in batches (wvtreenWalk) and reads again
 * from the last node given whenever the tree (wvtreenChangeCounter) or the
 * range's view has changed since; tree::save into a vector and
 * tree::restore from memory go through the memory streams. The DLL build
 * takes one C step per node and the stream table.
 *
 * Reverse ranges: preorder_reverse(), children_reverse(), pages_reverse()
 * and in_level_reverse() give the same nodes as their forward ranges, last
 * first; visible_peers() and visible_peers_reverse() give a node and then
 * its peers as a view shows them. Single steps (next, prev, next_peer, ...,
 * next_row, prev_row, next_col, prev_col, the visible peers) give a node or
 * 0 with the error code set, status::bad_path at a walk's end.
 *
 * Range positions (position_of, node_at, wvtreen::scroll): the C
 * interface's mapping of the tree as a view shows it onto a numeric range
 * [low, high], by equal division, without counting rows:
 *  - top owns [low, high]. A node of a shown level takes the first value of
 *    its range for its own row; the rest is cut into equal steps of
 *    q = (high' - base) / children, one per child, the last child taking
 *    what the division leaves over (base: the range's first value, plus one
 *    for a shown node's row).
 *  - Pages stand pagesPerRow to a row and share the value of the row's
 *    first page.
 *  - node_at follows expanded shown branches (and every hidden one) down to
 *    the node whose range holds the position: a shown branch's own value,
 *    a collapsed or empty branch, or a row's first page.
 *  - All arithmetic is unsigned 32-bit and wraps, and the C interface keeps
 *    it as it is: positions collapse (several rows share one value) when a
 *    range is narrower than the rows below it (q reaches 0: node_at then
 *    steps by 1 and gives the last child for the rest), and they wrap when
 *    a range leaves nothing after a shown node's own row (a range of one
 *    value, high = low, or of none, high below low: high - base wraps to
 *    about 2^32, so the children's values run past high and around). Use wvtreen::scroll, whose
 *    range is the whole 32-bit one and which says (fits()) when even that
 *    cannot give distinct rows distinct positions.
 *  - position_of divides without looking at expansion: a node inside a
 *    collapsed branch gets a value within that branch's range, which
 *    node_at maps to the branch.
 *
 * Streams: the library calls a ZoTreeStreamOps table and hands its functions
 * only the stream name (create, open, remove) or a 32-bit handle (close,
 * write, read). The adapters here pass a pointer to an adapter object as the
 * name; create and open enter it in the per-thread table of open streams
 * of wvtreen_deep.h (one for the whole program in C++, shared with that
 * header's in-memory streams) and return its slot as the handle, which
 * close releases. A save or restore runs synchronously on the caller's
 * thread, so the per-thread table always holds the streams of the calls in
 * progress on that thread, nested ones included, and a 64-bit pointer
 * never has to fit in a 32-bit handle.
 *
 * Deep trees: create(root_level) and new_node() at level 1 go through the
 * header-only wvtreen_deep.h, since a fresh root has level 1 and the C
 * ZoTreeNodeNew refuses level 1.
 *
 * Threads: as in the C interface, a tree (and a view used with it) is used by
 * one thread at a time.
 */
#ifndef WVTREEN_HPP
#define WVTREEN_HPP

// C++17 or later. MSVC reports __cplusplus as 199711L unless /Zc:__cplusplus
// is given, so its _MSVC_LANG is read there instead. Below C++17 the header
// stops here with this one error (the CMake target wvtreen::wvtreen asks for
// C++17 on its own; elsewhere compile with -std=c++17 or later).
#if defined(_MSVC_LANG)
#define WVTREEN_HPP_CPLUSPLUS _MSVC_LANG
#else
#define WVTREEN_HPP_CPLUSPLUS __cplusplus
#endif
#if WVTREEN_HPP_CPLUSPLUS < 201703L
#error                                                                                                       \
    "wvtreen.hpp needs C++17 or later: compile with -std=c++17 (CMake: link wvtreen::wvtreen, which asks for it)"
#else

#include "wvtreen.h"
#include "wvtreen_deep.h"
#include "wvtreen_status.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <istream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace wvtreen {

// ---- Statuses ----

/// The status codes the library produces, as an enum that compares equal to
/// the matching std::error_code (its values are the ZOTREE_* codes).
enum class status : int32_t {
  /// Success (ZOTREE_OK).
  ok = ZOTREE_OK,
  /// A restored stream ends early (ZOTREE_E_EOF).
  end_of_file = ZOTREE_E_EOF,
  /// An allocation failed (ZOTREE_E_NOMEM).
  no_memory = ZOTREE_E_NOMEM,
  /// A bad node index, a null argument, a level out of range (ZOTREE_E_PARAM).
  bad_parameter = ZOTREE_E_PARAM,
  /// An unknown attribute code (ZOTREE_E_TAG).
  tag_not_found = ZOTREE_E_TAG,
  /// The end of a walk; no node there (ZOTREE_E_PATH).
  bad_path = ZOTREE_E_PATH,
  /// A file that cannot be opened (ZOTREE_E_NOTFOUND).
  not_found = ZOTREE_E_NOTFOUND,
  /// Not an empty branch; a file that cannot be removed (ZOTREE_E_NODELETE).
  cannot_delete = ZOTREE_E_NODELETE,
  /// A node missing from its parent's child list (ZOTREE_E_STALE).
  stale = ZOTREE_E_STALE,
  /// A move found another node than its source (ZOTREE_E_INTERNAL).
  internal = ZOTREE_E_INTERNAL,
};

namespace detail {

// The library's text for a status, looked up under its absolute value (in
// the DLL's string table on Windows): wvtreen_status_text.
inline std::string status_text(int code) {
  char text[256];
  wvtreen_status_text(static_cast<int32_t>(code), text, static_cast<int32_t>(sizeof text));
  if (text[0] != '\0') return text;
  if (code == 0) return "Success.";
  return "wvtreen status " + std::to_string(code);
}

class status_category : public std::error_category {
public:
  const char *name() const noexcept override { return "wvtreen"; }
  std::string message(int code) const override { return status_text(code); }
  // Lets callers test for the portable conditions too
  // (ec == std::errc::not_enough_memory).
  std::error_condition default_error_condition(int code) const noexcept override {
    switch (code) {
    case ZOTREE_E_NOMEM:
      return std::errc::not_enough_memory;
    case ZOTREE_E_PARAM:
      return std::errc::invalid_argument;
    case ZOTREE_E_NOTFOUND:
      return std::errc::no_such_file_or_directory;
    default:
      return std::error_condition(code, *this);
    }
  }
};

} // namespace detail

/// The one category of the library's statuses, whose messages are the
/// library's status texts. Being an inline function's static, it is one
/// object per program on ELF targets; on Windows each module that includes
/// this header has its own.
/// \return the category.
inline const std::error_category &category() noexcept {
  static const detail::status_category instance;
  return instance;
}

/// The error code of a status, found by std::error_code's constructor.
/// \param s the status.
/// \return s in category().
inline std::error_code make_error_code(status s) noexcept { return {static_cast<int>(s), category()}; }

/// The error code of a C call that returns a plain status: anything but 0
/// fails (a notification may refuse with a positive value).
/// \param result the C call's result.
/// \return result in category(), or no error for 0.
inline std::error_code from_status(int32_t result) noexcept {
  return result != 0 ? std::error_code(result, category()) : std::error_code();
}

/// The error code of a C call that returns a count or a truth value on
/// success: only a negative result fails.
/// \param result the C call's result.
/// \return result in category(), or no error for 0 and above.
inline std::error_code from_count(int32_t result) noexcept {
  return result < 0 ? std::error_code(result, category()) : std::error_code();
}

} // namespace wvtreen

namespace std {
template <> struct is_error_code_enum<wvtreen::status> : true_type {};
} // namespace std

namespace wvtreen {

namespace detail {

// Runs f, turning an allocation failure into status::no_memory so that no
// exception leaves the layer (or crosses the library's frames).
template <class F> std::error_code guarded(F &&f) noexcept {
#if defined(__cpp_exceptions)
  try {
    f();
  } catch (...) {
    return status::no_memory;
  }
#else
  f();
#endif
  return {};
}

} // namespace detail

// ---- View ----

/// A ZoTreeView that owns its per-node flag bytes, with defaults under which
/// every call of the C interface agrees about what the view shows.
///
/// The C interface reads a node without a byte two ways: the row, column and
/// visible-peer steps take it as expanded, ZoTreeNodeFromPos as collapsed (it
/// then stops at the root for every position). So this view gives every node
/// a byte before a call reads it: each wvtreen::tree call that takes a view
/// first grows the bytes to the tree's high-water mark (ZOTREE_ATTR_HIGH_WATER,
/// above every index the tree holds), and the bytes that growth adds hold the
/// default, expanded unless the view was made with view(false) or told
/// expanded_by_default(false). Growth only ever adds bytes of the default
/// value, which expanded() reports for a node without a byte too, so it
/// changes no answer; it is still a write, so those calls take the view by
/// non-const reference, and a const view is only read (several threads may
/// read one).
///
/// By default every level is shown and one page makes a row. get() gives the
/// C structure; it points into bytes() and is kept pointing there across
/// copies, moves and growth. A caller that hands get() to C functions itself
/// calls fit(tree) first (after the tree's last new node).
///
/// Indices: a view holds bytes for nodes 0 .. max_count - 1 (nodeFlagCount is
/// 32 bits); expand() refuses a node at or above max_count with
/// status::bad_parameter, and growth that memory cannot hold is
/// status::no_memory.
///
/// Terminal browsers and Qt models keep one view per display: expand() and
/// collapse on a key or on QTreeView's expanded()/collapsed() signals, show()
/// and pages_per_row() when the layout changes, then ask the tree (rows(),
/// next_row(), node_at(), a scroll) with the same view.
class view {
public:
  /// Bytes a view can hold: nodes 0 .. max_count - 1.
  static constexpr uint32_t max_count = 0xFFFFFFFFu;

  /// A view that shows every level, one page to a row, and holds no bytes yet.
  /// \param expanded_by_default what a node without a byte counts as, and
  ///   what growth gives new bytes.
  explicit view(bool expanded_by_default = true) noexcept : expanded_by_default_(expanded_by_default) {
    for (auto &shown : c_.levelShown) shown = 1;
    c_.pagesPerRow = 1;
    sync();
  }
  /// A copy of other, bytes included.
  /// \param other the view copied.
  view(const view &other)
      : flags_(other.flags_), c_(other.c_), expanded_by_default_(other.expanded_by_default_) {
    sync();
  }
  /// Takes over other's bytes; other keeps its settings and no bytes.
  /// \param other the view moved from.
  view(view &&other) noexcept
      : flags_(std::move(other.flags_)), c_(other.c_), expanded_by_default_(other.expanded_by_default_) {
    sync();
    other.sync();
  }
  /// Copy and move assignment alike: other is this view's new state.
  /// \param other the new state.
  /// \return this view.
  view &operator=(view other) noexcept {
    flags_.swap(other.flags_);
    c_ = other.c_;
    expanded_by_default_ = other.expanded_by_default_;
    sync();
    return *this;
  }

  /// Shows or hides the nodes of one level.
  /// \param level 0 to 7; others are ignored.
  /// \param on true to show, false to hide.
  /// \return this view.
  view &show(uint32_t level, bool on = true) noexcept {
    if (level < 8) c_.levelShown[level] = on ? 1 : 0;
    ++changes_;
    return *this;
  }
  /// Shows exactly the levels listed.
  /// \param levels the levels shown (0 to 7; others are ignored).
  /// \return this view.
  view &show_only(std::initializer_list<uint32_t> levels) noexcept {
    for (auto &shown : c_.levelShown) shown = 0;
    for (uint32_t level : levels) show(level);
    return *this;
  }
  /// Sets the pages that stand side by side in one row.
  /// \param count the pages; 0 is taken as 1.
  /// \return this view.
  view &pages_per_row(uint16_t count) noexcept {
    c_.pagesPerRow = count ? count : 1;
    ++changes_;
    return *this;
  }
  /// Sets what a node without a byte counts as, and what growth gives new
  /// bytes. The bytes already held keep their values.
  /// \param on true for expanded.
  /// \return this view.
  view &expanded_by_default(bool on) noexcept {
    expanded_by_default_ = on;
    ++changes_;
    return *this;
  }
  /// What a node without a byte counts as.
  /// \return true for expanded.
  bool expanded_by_default() const noexcept { return expanded_by_default_; }

  /// Gives nodes 0 .. count - 1 a byte each. Shrinking drops the bytes at and
  /// above count, whose nodes then count as the default again.
  /// \param count the nodes covered.
  /// \param expanded what the new bytes hold.
  /// \return status::no_memory when the bytes cannot grow (they are as they
  ///   were), else no error.
  std::error_code cover(uint32_t count, bool expanded) noexcept {
    auto ec =
        detail::guarded([&] { flags_.resize(count, expanded ? uint8_t{ZOTREE_VIEW_EXPANDED} : uint8_t{0}); });
    sync();
    return ec;
  }
  /// cover(count, expanded_by_default()): new bytes of the default.
  /// \param count the nodes covered.
  /// \return status::no_memory when the bytes cannot grow, else no error.
  std::error_code cover(uint32_t count) noexcept { return cover(count, expanded_by_default_); }
  /// Grows the bytes to cover every node the tree holds (its high-water mark),
  /// new bytes of the default; never shrinks. The tree calls that take a view
  /// do this themselves.
  /// \param tree the tree the view is used with.
  /// \return status::bad_parameter for a null tree, status::no_memory when the
  ///   bytes cannot grow, else the status of ZoTreeGet (no error).
  std::error_code fit(ZoTree *tree) noexcept {
    uintptr_t mark = 0;
    if (!tree) return status::bad_parameter;
    if (auto ec = from_status(ZoTreeGet(tree, ZOTREE_ATTR_HIGH_WATER, &mark))) return ec;
    if (mark > max_count) mark = max_count;
    return mark <= flags_.size() ? std::error_code() : cover(static_cast<uint32_t>(mark));
  }
  /// Sets or clears a branch's expanded bit. A node without a byte gets one
  /// unless it is to hold the default; the bytes growth adds hold the default.
  /// \param node the branch.
  /// \param on true to expand, false to collapse.
  /// \return status::bad_parameter for a node at or above max_count,
  ///   status::no_memory when the bytes cannot grow, else no error.
  std::error_code expand(uint32_t node, bool on = true) noexcept {
    if (node >= max_count) return status::bad_parameter;
    if (node >= flags_.size()) {
      if (on == expanded_by_default_) return {};
      if (auto ec = cover(node + 1)) return ec;
    }
    if (on)
      flags_[node] |= ZOTREE_VIEW_EXPANDED;
    else
      flags_[node] &= static_cast<uint8_t>(~ZOTREE_VIEW_EXPANDED);
    ++changes_;
    return {};
  }
  /// expand(node, false).
  /// \param node the branch.
  /// \return as expand() (status::bad_parameter, status::no_memory).
  std::error_code collapse(uint32_t node) noexcept { return expand(node, false); }
  /// Flips a branch's expanded bit (a key press, a click on a twisty).
  /// \param node the branch.
  /// \return as expand() (status::bad_parameter, status::no_memory).
  std::error_code toggle(uint32_t node) noexcept { return expand(node, !expanded(node)); }

  /// Whether a branch is expanded.
  /// \param node the branch.
  /// \return its bit, or the default for a node without a byte.
  bool expanded(uint32_t node) const noexcept {
    return node >= flags_.size() ? expanded_by_default_ : (flags_[node] & ZOTREE_VIEW_EXPANDED) != 0;
  }
  /// Whether the nodes of a level are shown.
  /// \param level the level.
  /// \return true for a shown level (levels 8 and above never are).
  bool shows(uint32_t level) const noexcept { return level < 8 && c_.levelShown[level] != 0; }
  /// The pages that stand side by side in one row.
  /// \return at least 1.
  uint16_t pages_per_row() const noexcept { return c_.pagesPerRow; }
  /// The per-node flag bytes.
  /// \return the bytes, indexed by node index.
  const std::vector<uint8_t> &bytes() const noexcept { return flags_; }
  /// The C structure, for the C functions (call fit() first).
  /// \return the structure; it points into bytes().
  const ZoTreeView *get() const noexcept { return &c_; }
  /// A counter raised by every change of the view (its levels, width,
  /// default and bytes), so that a walk that read rows ahead knows to read
  /// them again.
  /// \return the counter; only its changes mean anything.
  uint32_t changes() const noexcept { return changes_; }

private:
  void sync() noexcept {
    c_.nodeFlags = flags_.empty() ? nullptr : flags_.data();
    c_.nodeFlagCount = static_cast<uint32_t>(flags_.size());
    ++changes_;
  }

  std::vector<uint8_t> flags_;
  ZoTreeView c_{};
  bool expanded_by_default_ = true;
  uint32_t changes_ = 0;
};

// ---- Ranges over the step functions ----

namespace detail {
// The nodes a walk's batch holds after the one given last, [next, end), and
// the batch they were read in. An iterator keeps this by value, so that a
// step from the batch reads no state it has to store back; the Step says
// whether they are still what the C steps would give (current()).
struct batch_run {
  const uint32_t *next = nullptr;
  const uint32_t *end = nullptr;
  uint32_t generation = 0; // 0: none
};

// Whether Step reads its walk in batches (has current()).
template <class Step, class = void> struct reads_batches : std::false_type {};
template <class Step>
struct reads_batches<Step, std::void_t<decltype(std::declval<const Step &>().current(batch_run{}))>>
    : std::true_type {};
} // namespace detail

/// An input range of the nodes a walk visits (the tree's walks say what each
/// gives). It ends where the walk does (status::bad_path) and stops early on
/// any other status, which it keeps: read it with error() after the loop, or
/// ask for a range that reports it with reporting(). Editing the tree between
/// steps is allowed; the next step then works from the node last returned.
///
/// Step provides `int32_t first(uint32_t &node)`, the walk's first node, and
/// `int32_t next(uint32_t from, uint32_t &node)`, the node after from, each
/// returning the C step's status. A Step that reads its walk in batches
/// (the tree's walks) takes a third argument, `detail::batch_run &rest`,
/// into which next gives the nodes it read beyond the one it returns, and
/// provides `bool current(const detail::batch_run &rest)`, whether rest still
/// holds the walk's next nodes.
/// \tparam Step the walk's two steps.
template <class Step> class step_range {
public:
  /// The range's input iterator; a default-made one is the end.
  class iterator {
  public:
    /// An input iterator.
    using iterator_category = std::input_iterator_tag;
    /// A node index.
    using value_type = uint32_t;
    /// The distance type.
    using difference_type = std::ptrdiff_t;
    /// Pointer to a node index.
    using pointer = const uint32_t *;
    /// Nodes are given by value.
    using reference = uint32_t;

    /// The end of every walk.
    iterator() noexcept = default;
    /// The node reached.
    /// \return its index.
    uint32_t operator*() const noexcept { return node_; }
    /// Takes the walk's next step; at the walk's end, or on a failure, the
    /// iterator becomes the end.
    /// \return this iterator.
    iterator &operator++() noexcept {
      if constexpr (detail::reads_batches<Step>::value) {
        if (rest_.next != rest_.end && range_->step_.current(rest_)) {
          node_ = *rest_.next++;
          return *this;
        }
      }
      const stepped s = range_->advance(node_, rest_);
      node_ = s.node;
      rest_ = s.rest;
      if (node_ == 0) range_ = nullptr;
      return *this;
    }
    /// Takes the walk's next step, as the prefix form.
    void operator++(int) noexcept { ++*this; }
    /// Whether two iterators stand at the same node of the same walk.
    /// \param a an iterator.
    /// \param b another.
    /// \return true when equal (two ends are).
    friend bool operator==(const iterator &a, const iterator &b) noexcept {
      return a.range_ == b.range_ && a.node_ == b.node_;
    }
    /// The negation of ==.
    /// \param a an iterator.
    /// \param b another.
    /// \return true when they differ.
    friend bool operator!=(const iterator &a, const iterator &b) noexcept { return !(a == b); }

  private:
    friend class step_range;
    iterator(step_range *range, uint32_t node) noexcept : range_(node ? range : nullptr), node_(node) {}
    step_range *range_ = nullptr;
    uint32_t node_ = 0;
    detail::batch_run rest_;
  };

  /// A range over step's walk.
  /// \param step the walk.
  /// \param sink receives the walk's status as reporting() describes; may be
  ///   null.
  step_range(Step step, std::error_code *sink) noexcept : step_(step), sink_(sink) {}

  /// The same walk, whose status also goes to ec.
  /// \param ec cleared when the walk starts, set when it stops early (to any
  ///   status but status::bad_path, which ends it normally).
  /// \return a range that reports to ec.
  step_range reporting(std::error_code &ec) const noexcept { return step_range(step_, &ec); }

  /// Starts (or restarts) the walk: its first node, or the end when it has
  /// none or the first step fails.
  /// \return the iterator at the first node.
  iterator begin() noexcept {
    report({});
    uint32_t node = 0;
    const int32_t result = step_.first(node);
    return iterator(this, settle(result, node));
  }
  /// The end of the walk.
  /// \return the end iterator.
  iterator end() noexcept { return iterator(); }

  /// The status that stopped the walk early.
  /// \return that status, or no error when the walk ran to its end (or has
  ///   not stopped yet).
  std::error_code error() const noexcept { return error_; }

private:
  // A step's result, returned by value so that the iterator stays out of
  // memory.
  struct stepped {
    uint32_t node;
    detail::batch_run rest;
  };
  stepped advance(uint32_t from, detail::batch_run rest) noexcept {
    uint32_t node = 0;
    int32_t result = 0;
    if constexpr (detail::reads_batches<Step>::value)
      result = step_.next(from, node, rest);
    else
      result = step_.next(from, node);
    return {settle(result, node), rest};
  }
  // -4506, or success without a node, ends the walk; any other failure ends
  // it and is kept.
  uint32_t settle(int32_t result, uint32_t node) noexcept {
    if (result == ZOTREE_E_PATH) return 0;
    if (result != 0) {
      report(from_status(result));
      return 0;
    }
    return node;
  }
  void report(std::error_code ec) noexcept {
    error_ = ec;
    if (sink_) *sink_ = ec;
  }

  Step step_;
  std::error_code *sink_;
  std::error_code error_;
};

namespace detail {

// What a walk or a single step works on: the tree, the node that bounds it,
// and what some steps need besides (a level, a view).
struct walk_at {
  ZoTree *tree;
  uint32_t top;
  uint32_t level;
  view *shown;
};

// The C steps, by the names they carry here: plain ones, ones within a
// level (at.level), ones as a view shows the tree (at.shown). The address
// of a function imported from a DLL cannot be a template argument, so the
// walks name their step by this and c_step calls it.
enum class step_kind {
  next,
  prev,
  next_peer,
  prev_peer,
  next_page,
  prev_page,
  next_in_level,
  prev_in_level,
  next_visible_peer,
  prev_visible_peer,
  next_row,
  prev_row,
  next_col,
  prev_col
};

// One C step from node: the node into out, the step's status. The steps
// as a view shows the tree first give every node a byte of the view.
inline int32_t c_step(const walk_at &at, step_kind kind, uint32_t node, uint32_t &out) noexcept {
  using plain_fn = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, uint32_t, uint32_t *);
  using level_fn = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, uint32_t, uint32_t, uint32_t *);
  using shown_fn = int32_t(ZOTREE_CALL *)(ZoTree *, uint32_t, const ZoTreeView *, uint32_t, uint32_t *);
  static const plain_fn plain[] = {ZoTreeNextEx,     ZoTreePrevEx,     ZoTreeNextPeerEx,
                                   ZoTreePrevPeerEx, ZoTreeNextPageEx, ZoTreePrevPageEx};
  static const level_fn in_level[] = {ZoTreeNextInLevelEx, ZoTreePrevInLevelEx};
  static const shown_fn shown[] = {ZoTreeNextVisiblePeerEx, ZoTreePrevVisiblePeerEx, ZoTreeNextRowEx,
                                   ZoTreePrevRowEx,         ZoTreeNextColEx,         ZoTreePrevColEx};
  constexpr auto level_from = static_cast<std::size_t>(step_kind::next_in_level);
  constexpr auto shown_from = static_cast<std::size_t>(step_kind::next_visible_peer);
  static_assert(std::size(plain) == level_from && level_from + std::size(in_level) == shown_from);
  const auto i = static_cast<std::size_t>(kind);
  if (i < level_from) return plain[i](at.tree, at.top, node, &out);
  if (i < shown_from) return in_level[i - level_from](at.tree, at.top, node, at.level, &out);
  if (auto ec = at.shown->fit(at.tree)) return ec.value();
  return shown[i - shown_from](at.tree, at.top, at.shown->get(), node, &out);
}

// A walk's first node or next node from node, into out: a status.
using step_fn = int32_t (*)(const walk_at &at, uint32_t node, uint32_t &out) noexcept;

template <step_kind Kind> int32_t step_of(const walk_at &at, uint32_t node, uint32_t &out) noexcept {
  return c_step(at, Kind, node, out);
}

// ---- First nodes ----

// start itself (when it exists).
inline int32_t start_itself(const walk_at &at, uint32_t start, uint32_t &out) noexcept {
  uint8_t level = 0;
  const int32_t result = ZoTreeGetLevel(at.tree, start, &level);
  if (result == 0) out = start;
  return result;
}

// Whether a node of level is itself its walk's first node.
using holds_fn = bool (*)(const walk_at &at, uint32_t level) noexcept;
inline bool of_level(const walk_at &at, uint32_t level) noexcept { return level == at.level; }
inline bool is_shown(const walk_at &at, uint32_t level) noexcept { return at.shown->shows(level); }

// start itself when the walk holds it, else the step from start.
template <holds_fn Holds, step_kind Kind>
int32_t start_or_step(const walk_at &at, uint32_t start, uint32_t &out) noexcept {
  uint8_t level = 0;
  const int32_t result = ZoTreeGetLevel(at.tree, start, &level);
  if (result != 0) return result;
  if (!Holds(at, level)) return c_step(at, Kind, start, out);
  out = start;
  return 0;
}

// The last node of at.level within top in pre-order (top itself for its
// own level); ZOTREE_E_PATH when top holds none.
inline int32_t last_in_level(const walk_at &at, uint32_t top, uint32_t &out) noexcept {
  uint8_t own = 0;
  int32_t result = ZoTreeGetLevel(at.tree, top, &own);
  if (result != 0) return result;
  if (own == at.level) {
    out = top;
    return 0;
  }
  if (at.level > own) return ZOTREE_E_PATH;
  uint32_t count = 0;
  result = ZoTreeTotalCounts(at.tree, top, static_cast<int32_t>(at.level), &count);
  if (result != 0) return result;
  if (count == 0) return ZOTREE_E_PATH;
  return ZoTreeFindNode(at.tree, top, count - 1, at.level, &out);
}

// The last child of parent.
inline int32_t last_child(const walk_at &at, uint32_t parent, uint32_t &out) noexcept {
  uint8_t level = 0;
  int32_t result = ZoTreeGetLevel(at.tree, parent, &level);
  if (result != 0) return result;
  if (level == 0) return ZOTREE_E_PATH;
  return last_in_level({at.tree, at.top, level - 1u, nullptr}, parent, out);
}

// The last node of top's sub-tree in pre-order: down through last children.
inline int32_t last_in_preorder(const walk_at &at, uint32_t top, uint32_t &out) noexcept {
  uint32_t at_node = top;
  for (int round = 0; round <= 256; ++round) {
    int32_t result = last_child(at, at_node, out);
    if (result == ZOTREE_E_PATH) {
      out = at_node;
      return 0;
    }
    if (result != 0) return result;
    at_node = out;
  }
  return ZOTREE_E_STALE; // deeper than any sound tree
}

#if !defined(_WIN32)
// The next steps of a walk read a batch at a time (wvtreenWalk, whose walks
// are numbered as step_kind is, from 1) and given one by one. A batch is
// kept only while its nodes are what the C steps would give now: the nodes
// are taken in order from the batch last read (its generation), and neither
// the tree's change counter (wvtreenChangeCounter) nor the view's has moved
// since it was read. Else the batch is read again from the node given last:
// an edit between two steps costs one batch, and the walk goes on exactly as
// the C step would.
class batch {
public:
  void reset() noexcept { ++generation_; }
  // A step from the batch costs a few loads: the iterator holds its place.
  bool current(const walk_at &at, const batch_run &rest) const noexcept {
    return rest.generation == generation_ && *counter_ == seen_ &&
           (!at.shown || at.shown->changes() == view_seen_);
  }
  // The node after from; rest, the batch's nodes after it.
  int32_t next(const walk_at &at, step_kind kind, uint32_t from, uint32_t &out, batch_run &rest) noexcept {
    // The end of this batch, when it ended the walk.
    if (rest.generation == generation_ && rest.next == rest.end && rest.end == nodes_ + filled_ && ended_ &&
        current(at, rest))
      return end_;
    return read(at, kind, from, out, rest);
  }

private:
  static constexpr uint32_t size = 256;

  int32_t read(const walk_at &at, step_kind kind, uint32_t from, uint32_t &out, batch_run &rest) noexcept {
    ++generation_;
    rest = {};
    if (!counter_ && wvtreenChangeCounter(at.tree, &counter_) != 0) {
      counter_ = nullptr;
      return c_step(at, kind, from, out); // no tree: the step says why
    }
    if (at.shown)
      if (auto ec = at.shown->fit(at.tree)) return ec.value();
    cursor_.walk = static_cast<uint32_t>(kind) + 1;
    cursor_.top = at.top;
    cursor_.node = from;
    cursor_.level = at.level;
    uint32_t filled = 0;
    end_ = wvtreenWalk(at.tree, &cursor_, at.shown ? at.shown->get() : nullptr, nodes_, size, &filled);
    seen_ = *counter_;
    view_seen_ = at.shown ? at.shown->changes() : 0;
    filled_ = filled;
    ended_ = end_ != 0 || filled < size;
    if (filled_ == 0) return end_;
    out = nodes_[0];
    rest = {nodes_ + 1, nodes_ + filled_, generation_};
    return 0;
  }

  uint32_t nodes_[size];
  uint32_t filled_ = 0;
  uint32_t generation_ = 1; // of the batch last read; runs of 0 are none
  bool ended_ = false;      // the batch ended the walk, with end_
  int32_t end_ = 0;
  wvtreenWalkCursor cursor_ = {};
  const uint32_t *counter_ = nullptr;
  uint32_t seen_ = 0, view_seen_ = 0;
};
#endif

// The one Step of every walk: First from the walk's start, then the C step
// Next, read in batches where the library offers them (not from the DLL,
// whose table holds the 72 functions alone).
template <step_fn First, step_kind Next> struct walk {
  walk_at at;
  uint32_t start;
#if !defined(_WIN32)
  mutable batch ahead = {};
  int32_t first(uint32_t &node) const noexcept {
    ahead.reset();
    return First(at, start, node);
  }
  int32_t next(uint32_t from, uint32_t &node, batch_run &rest) const noexcept {
    return ahead.next(at, Next, from, node, rest);
  }
  bool current(const batch_run &rest) const noexcept { return ahead.current(at, rest); }
#else
  int32_t first(uint32_t &node) const noexcept { return First(at, start, node); }
  int32_t next(uint32_t from, uint32_t &node) const noexcept { return c_step(at, Next, from, node); }
#endif
};

// ---- Stream adapters ----

// One stream in progress. The library passes a pointer to it as the stream
// name; failure is the adapter's own error, which the save or restore
// reports in place of the status the library returns for it.
class stream_adapter {
public:
  virtual int32_t write(const void *, uint32_t) noexcept { return ZOTREE_E_PARAM; }
  virtual uint32_t read(void *, uint32_t) noexcept { return 0; }
  virtual int32_t close() noexcept { return 0; }
  std::error_code failure;

protected:
  ~stream_adapter() = default;
};

// The ops table of every adapter. The open streams are wvtreen_deep.h's
// per-thread table, one for the whole program in C++, whose slot numbers
// are the handles; a slot's name is the adapter.
struct stream_table {
  static stream_adapter *adapter(int32_t handle) noexcept {
    const ZoDeepOpenStream *stream = zodeep_stream(handle);
    return stream ? static_cast<stream_adapter *>(const_cast<void *>(stream->name)) : nullptr;
  }

  static int32_t ZOTREE_CALL create(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) noexcept {
    return zodeep_attach(name, 1);
  }
  // Only a failed save calls remove; the adapters keep nothing of it (see
  // tree::save), so there is nothing to undo here.
  static int32_t ZOTREE_CALL remove(const void *, uint32_t) noexcept { return 0; }
  static int32_t ZOTREE_CALL open(const void *name, uint32_t, uint32_t, uint32_t, uint32_t) noexcept {
    return zodeep_attach(name, 0);
  }
  static int32_t ZOTREE_CALL close(int32_t handle) noexcept {
    stream_adapter *open = adapter(handle);
    if (!open) return ZOTREE_E_PARAM;
    zodeep_close(handle);
    return open->close();
  }
  static int32_t ZOTREE_CALL write(int32_t handle, const void *bytes, uint32_t length) noexcept {
    stream_adapter *open = adapter(handle);
    return open ? open->write(bytes, length) : ZOTREE_E_PARAM;
  }
  static int32_t ZOTREE_CALL read(int32_t handle, void *bytes, uint32_t length) noexcept {
    stream_adapter *open = adapter(handle);
    return open ? static_cast<int32_t>(open->read(bytes, length)) : 0;
  }

  static const ZoTreeStreamOps *ops() noexcept {
    static const ZoTreeStreamOps table = {0, &create, &remove, &open, &close, &write, &read, nullptr};
    return &table;
  }
};

#if !defined(_WIN32)
// A memory stream's grow over the std::vector<std::byte> in its context:
// the vector holds the stream's bytes and is resized to the room asked for.
inline int32_t ZOTREE_CALL grow_vector(wvtreenMemoryStream *stream, std::size_t needed) noexcept {
  auto &bytes = *static_cast<std::vector<std::byte> *>(stream->context);
  if (guarded([&] { bytes.resize(needed); })) return ZOTREE_E_NOMEM;
  stream->bytes = reinterpret_cast<uint8_t *>(bytes.data());
  stream->capacity = bytes.size();
  return 0;
}
#endif

// Collects a saved branch in memory.
class vector_sink final : public stream_adapter {
public:
  int32_t write(const void *bytes, uint32_t length) noexcept override {
    const auto *from = static_cast<const std::byte *>(bytes);
    failure = guarded([&] { buffer.insert(buffer.end(), from, from + length); });
    return failure ? ZOTREE_E_NOMEM : 0;
  }
  std::vector<std::byte> buffer;
};

// Reads a saved branch from memory.
class memory_source final : public stream_adapter {
public:
  memory_source(const std::byte *data, std::size_t size) noexcept : data_(data), left_(data ? size : 0) {}
  uint32_t read(void *bytes, uint32_t length) noexcept override {
    const std::size_t n = length < left_ ? length : left_;
    if (n) std::memcpy(bytes, data_, n);
    data_ += n;
    left_ -= n;
    return static_cast<uint32_t>(n);
  }

private:
  const std::byte *data_;
  std::size_t left_;
};

class ostream_sink final : public stream_adapter {
public:
  explicit ostream_sink(std::ostream &out) noexcept : out_(out) {}
  int32_t write(const void *bytes, uint32_t length) noexcept override {
    return attempt(
        [&] { out_.write(static_cast<const char *>(bytes), static_cast<std::streamsize>(length)); });
  }
  int32_t close() noexcept override {
    return failure ? 0 : attempt([&] { out_.flush(); });
  }

private:
  // A throw, or a stream that fails, is this adapter's failure.
  template <class F> int32_t attempt(F &&f) noexcept {
    failure = guarded(f);
    if (!failure && !out_) failure = std::make_error_code(std::errc::io_error);
    return failure ? ZOTREE_E_PARAM : 0;
  }
  std::ostream &out_;
};

class istream_source final : public stream_adapter {
public:
  explicit istream_source(std::istream &in) noexcept : in_(in) {}
  // A short count at the end of the stream is the library's to judge; only a
  // stream that broke is this adapter's failure.
  uint32_t read(void *bytes, uint32_t length) noexcept override {
    std::streamsize got = 0;
    failure = guarded([&] {
      in_.read(static_cast<char *>(bytes), static_cast<std::streamsize>(length));
      got = in_.gcount();
    });
    if (!failure && in_.bad()) failure = std::make_error_code(std::errc::io_error);
    return failure ? 0 : static_cast<uint32_t>(got);
  }

private:
  std::istream &in_;
};

// The owner's notification handlers; their address is the tree's clientData.
struct handlers {
  std::function<int32_t(uint32_t newMark)> high_water;
  std::function<int32_t(uint32_t index, uint32_t level)> node_created;
  std::function<int32_t(uint32_t index)> node_freed;
  std::function<void()> tree_done;

  // The Ex notification that calls handler. It is noexcept: a handler that
  // throws ends the program rather than unwinding through the library.
  template <auto Handler, class... Args>
  static int32_t ZOTREE_CALL notify(ZoTree *, uintptr_t data, Args... args) noexcept {
    auto &handler = reinterpret_cast<handlers *>(data)->*Handler;
    if (!handler) return 0;
    if constexpr (std::is_void_v<decltype(handler(args...))>)
      return handler(), 0;
    else
      return handler(args...);
  }
};

template <step_fn First, step_kind Next> using walk_range = step_range<walk<First, Next>>;
} // namespace detail

/// The range of tree::preorder().
using preorder_range = detail::walk_range<detail::start_itself, detail::step_kind::next>;
/// The range of tree::children().
using children_range =
    detail::walk_range<detail::step_of<detail::step_kind::next>, detail::step_kind::next_peer>;
/// The range of tree::pages().
using pages_range = detail::walk_range<detail::start_or_step<detail::of_level, detail::step_kind::next_page>,
                                       detail::step_kind::next_page>;
/// The range of tree::in_level().
using in_level_range =
    detail::walk_range<detail::start_or_step<detail::of_level, detail::step_kind::next_in_level>,
                       detail::step_kind::next_in_level>;
/// The range of tree::rows().
using rows_range = detail::walk_range<detail::start_or_step<detail::is_shown, detail::step_kind::next_row>,
                                      detail::step_kind::next_row>;
/// The range of tree::preorder_reverse().
using preorder_reverse_range = detail::walk_range<detail::last_in_preorder, detail::step_kind::prev>;
/// The range of tree::children_reverse().
using children_reverse_range = detail::walk_range<detail::last_child, detail::step_kind::prev_peer>;
/// The range of tree::pages_reverse().
using pages_reverse_range = detail::walk_range<detail::last_in_level, detail::step_kind::prev_page>;
/// The range of tree::in_level_reverse().
using in_level_reverse_range = detail::walk_range<detail::last_in_level, detail::step_kind::prev_in_level>;
/// The range of tree::visible_peers().
using visible_peers_range = detail::walk_range<detail::start_itself, detail::step_kind::next_visible_peer>;
/// The range of tree::visible_peers_reverse().
using visible_peers_reverse_range =
    detail::walk_range<detail::start_itself, detail::step_kind::prev_visible_peer>;

// ---- Tree ----

/// Owns one tree handle: ZoTreeDone runs when the owner goes, on every path.
/// Move-only; a moved-from or default-made owner holds nothing, and every
/// call on it fails with status::bad_parameter (the C functions' answer to a
/// null tree), ZoTreeDone aside.
///
/// Each call that wraps a C function gives that function's statuses, which
/// its documentation lists; the layer adds status::no_memory where it
/// allocates itself.
class tree {
public:
  /// An empty owner.
  tree() noexcept = default;
  /// Takes over a handle made by ZoTreeNew.
  /// \param handle the handle; may be null (an empty owner).
  explicit tree(ZoTree *handle) noexcept : handle_(handle) {}
  /// Destroys the tree (reset()).
  ~tree() { reset(); }
  /// Takes over other's tree and notifications; other is left empty.
  /// \param other the owner moved from.
  tree(tree &&other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), handlers_(std::move(other.handlers_)) {}
  /// Destroys this owner's tree, then takes over other's; other is left empty.
  /// \param other the owner moved from.
  /// \return this owner.
  tree &operator=(tree &&other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
      handlers_ = std::move(other.handlers_);
    }
    return *this;
  }
  tree(const tree &) = delete;
  tree &operator=(const tree &) = delete;

  /// A new empty tree (ZoTreeNew).
  /// \param ec receives the status, cleared on success: status::no_memory.
  /// \return the owner; empty on failure.
  static tree create(std::error_code &ec) noexcept {
    ZoTree *handle = nullptr;
    ec = from_status(ZoTreeNew(&handle));
    return tree(ec ? nullptr : handle);
  }
  /// A new tree whose root has the level, for sections above the pages
  /// (ZoDeepTreeNew). Trees that want notifications of their first records use
  /// create(), the on_ calls, then set_root_level().
  /// \param root_level the root's level, 1 to 255.
  /// \param ec receives the status, cleared on success: those of ZoDeepTreeNew; status::bad_parameter for a
  ///   level out of range, status::no_memory.
  /// \return the owner; empty on failure.
  static tree create(uint32_t root_level, std::error_code &ec) noexcept {
    ZoTree *handle = nullptr;
    ec = from_status(ZoDeepTreeNew(&handle, root_level));
    return tree(ec ? nullptr : handle);
  }
  /// Gives the root the level (ZoDeepSetRoot); only before the tree has made any
  /// record.
  /// \param level the root's level, 1 to 255.
  /// \return the status: those of ZoDeepSetRoot (status::bad_parameter for a
  ///   level out of range, a tree that has made a record, or an empty owner (default-made, moved from or
  ///   released)).
  std::error_code set_root_level(uint32_t level) noexcept {
    return from_status(ZoDeepSetRoot(handle_, level));
  }

  /// The handle, for the C functions.
  /// \return the handle; null for an empty owner.
  ZoTree *get() const noexcept { return handle_; }
  /// Whether the owner holds a tree.
  /// \return true when it does.
  explicit operator bool() const noexcept { return handle_ != nullptr; }

  /// Destroys the tree (its tree-done notification included) and the C++
  /// notifications, then takes over handle.
  /// \param handle the handle taken over; may be null.
  void reset(ZoTree *handle = nullptr) noexcept {
    if (handle_) ZoTreeDone(handle_);
    handle_ = handle;
    handlers_.reset();
  }
  /// Gives up the handle to the caller, who must ZoTreeDone it. The C++
  /// notifications are taken off it first, since they go with this owner.
  /// \return the handle; null for an empty owner.
  ZoTree *release() noexcept {
    if (handle_ && handlers_) {
      for (int32_t code : {ZOTREE_ATTR_HIGH_WATER_PROC_EX, ZOTREE_ATTR_NODE_CREATED_PROC_EX,
                           ZOTREE_ATTR_NODE_FREED_PROC_EX, ZOTREE_ATTR_TREE_DONE_PROC_EX})
        ZoTreeSet(handle_, code, 0);
      ZoTreeSet(handle_, ZOTREE_ATTR_CLIENT_DATA, 0);
    }
    handlers_.reset();
    return std::exchange(handle_, nullptr);
  }

  // ---- Notifications ----
  // Each installs (or, given an empty function, removes) the Ex form of a
  // notification, with this owner's handlers as clientData; the Ex form wins
  // over a plain one set through the C interface. Set them before the first
  // node is touched to hear of the root's creation. The owner keeps
  // clientData for itself once one is set.

  /// Installs (or, given an empty function, removes) the high-water notification as the Ex
  /// form, with this owner's handlers as clientData; the Ex form wins over a
  /// plain one set through the C interface. Set it before the first node is
  /// touched to hear of the root's creation. The owner keeps clientData for
  /// itself once one is set. What a non-zero result does:
  /// \ref wvtreen_notification_results.
  /// \param f the handler (newMark); empty removes it. It must not throw: the
  ///   program ends rather than unwind through the library.
  /// \return status::bad_parameter for an empty owner, status::no_memory when
  ///   the handlers cannot be allocated, else ZoTreeSet's status.
  std::error_code on_high_water(std::function<int32_t(uint32_t newMark)> f) noexcept {
    return install<&detail::handlers::high_water, uint32_t>(ZOTREE_ATTR_HIGH_WATER_PROC_EX, f);
  }
  /// Installs (or, given an empty function, removes) the node-created notification as the Ex
  /// form, with this owner's handlers as clientData; the Ex form wins over a
  /// plain one set through the C interface. Set it before the first node is
  /// touched to hear of the root's creation. The owner keeps clientData for
  /// itself once one is set. What a non-zero result does:
  /// \ref wvtreen_notification_results.
  /// \param f the handler (index, level); empty removes it. It must not throw: the
  ///   program ends rather than unwind through the library.
  /// \return status::bad_parameter for an empty owner, status::no_memory when
  ///   the handlers cannot be allocated, else ZoTreeSet's status.
  std::error_code on_node_created(std::function<int32_t(uint32_t index, uint32_t level)> f) noexcept {
    return install<&detail::handlers::node_created, uint32_t, uint32_t>(ZOTREE_ATTR_NODE_CREATED_PROC_EX, f);
  }
  /// Installs (or, given an empty function, removes) the node-freed notification as the Ex
  /// form, with this owner's handlers as clientData; the Ex form wins over a
  /// plain one set through the C interface. Set it before the first node is
  /// touched to hear of the root's creation. The owner keeps clientData for
  /// itself once one is set. What a non-zero result does:
  /// \ref wvtreen_notification_results.
  /// \param f the handler (index); empty removes it. It must not throw: the
  ///   program ends rather than unwind through the library.
  /// \return status::bad_parameter for an empty owner, status::no_memory when
  ///   the handlers cannot be allocated, else ZoTreeSet's status.
  std::error_code on_node_freed(std::function<int32_t(uint32_t index)> f) noexcept {
    return install<&detail::handlers::node_freed, uint32_t>(ZOTREE_ATTR_NODE_FREED_PROC_EX, f);
  }
  /// Installs (or, given an empty function, removes) the tree-done notification as the Ex
  /// form, with this owner's handlers as clientData; the Ex form wins over a
  /// plain one set through the C interface. Set it before the first node is
  /// touched to hear of the root's creation. The owner keeps clientData for
  /// itself once one is set. What a non-zero result does:
  /// \ref wvtreen_notification_results.
  /// \param f the handler; empty removes it. It must not throw: the
  ///   program ends rather than unwind through the library.
  /// \return status::bad_parameter for an empty owner, status::no_memory when
  ///   the handlers cannot be allocated, else ZoTreeSet's status.
  std::error_code on_tree_done(std::function<void()> f) noexcept {
    return install<&detail::handlers::tree_done>(ZOTREE_ATTR_TREE_DONE_PROC_EX, f);
  }

  // ---- Attributes ----
  /// Sets a tree attribute (ZoTreeSet).
  /// \param code a ZOTREE_ATTR_* code.
  /// \param value the value.
  /// \return the status: status::tag_not_found for an unknown or read-only
  ///   code, status::bad_parameter for an empty owner.
  std::error_code set_attribute(int32_t code, uintptr_t value) noexcept {
    return from_status(ZoTreeSet(handle_, code, value));
  }
  /// Reads a tree attribute (ZoTreeGet).
  /// \param code a ZOTREE_ATTR_* code.
  /// \param ec receives the status, cleared on success: those of ZoTreeGet; status::tag_not_found for an
  ///   unknown code, status::bad_parameter for an empty owner.
  /// \return the value; 0 on failure.
  uintptr_t attribute(int32_t code, std::error_code &ec) const noexcept {
    return result_of<uintptr_t>(ec, [&](uintptr_t *out) { return ZoTreeGet(handle_, code, out); });
  }
  /// \deprecated use set_attribute().
  /// \param code a ZOTREE_ATTR_* code.
  /// \param value the value.
  /// \return as set_attribute() (status::tag_not_found, status::bad_parameter).
  [[deprecated("use set_attribute()")]] std::error_code set(int32_t code, uintptr_t value) noexcept {
    return set_attribute(code, value);
  }
  /// \deprecated use attribute(); get() is the handle.
  /// \param code a ZOTREE_ATTR_* code.
  /// \param ec as attribute() sets it (status::tag_not_found, status::bad_parameter).
  /// \return as attribute().
  [[deprecated("use attribute(); get() is the handle")]] uintptr_t get(int32_t code,
                                                                       std::error_code &ec) const noexcept {
    return attribute(code, ec);
  }

  // ---- Nodes and editing ----
  /// A new node of any level, in no child list (ZoDeepNodeNew). Unlike
  /// ZoTreeNodeNew this makes level-1 branches too: a drawn index restored as a
  /// branch, whose node-created notification reports level 0.
  /// \param level 0 to 255.
  /// \param ec receives the status, cleared on success: those of ZoDeepNodeNew; status::bad_parameter for a
  ///   level above 255, status::no_memory.
  /// \return the node; 0 on failure.
  uint32_t new_node(uint32_t level, std::error_code &ec) noexcept {
    return result_of<uint32_t>(ec, [&](uint32_t *out) { return ZoDeepNodeNew(handle_, level, out); });
  }
  /// Places node after reference, as ZoTreeNodeAdd, below any branch of a tree
  /// of any depth (ZoDeepNodeAdd: intermediates of level 1 too, and a failed
  /// add leaves the structure as it was).
  /// \param reference the node that node is to follow.
  /// \param node the node to place, in no child list.
  /// \param ec receives the status, cleared on success: those of ZoDeepNodeAdd; status::bad_parameter for a
  ///   node already placed, status::bad_path above the root's level.
  /// \return ZoTreeNodeAdd's result (the first intermediate of a higher add,
  ///   else node); 0 on failure.
  uint32_t add(uint32_t reference, uint32_t node, std::error_code &ec) noexcept {
    return result_of<uint32_t>(ec,
                               [&](uint32_t *out) { return ZoDeepNodeAdd(handle_, reference, node, out); });
  }
  /// Places node after position, as add(), and advances position to add()'s
  /// result.
  /// \param[in,out] position the node to follow; unchanged on failure.
  /// \param node the node to place.
  /// \return as add() sets its error code (those of ZoDeepNodeAdd:
  ///   status::bad_parameter, status::bad_path, status::no_memory).
  std::error_code insert(uint32_t &position, uint32_t node) noexcept {
    std::error_code ec;
    uint32_t result = add(position, node, ec);
    if (!ec) position = result;
    return ec;
  }
  /// A new node of the level placed after position, which then names it
  /// (new_node(), then insert()).
  /// \param[in,out] position the node to follow.
  /// \param level the new node's level.
  /// \param ec receives the status, cleared on success: those of ZoDeepNodeNew and ZoDeepNodeAdd;
  ///   status::bad_parameter, status::bad_path, status::no_memory.
  /// \return the new node; 0 on failure.
  uint32_t append(uint32_t &position, uint32_t level, std::error_code &ec) noexcept {
    uint32_t node = new_node(level, ec);
    if (!ec) ec = insert(position, node);
    return ec ? 0 : node;
  }
  /// Moves the run of up to count peers from src after dest, or below it
  /// (ZoTreeNodeMoveEx); the tree is unchanged on failure.
  /// \param dest the node the run follows, or below which it goes.
  /// \param src the run's first node.
  /// \param count the most nodes moved.
  /// \param ec receives the status, cleared on success: those of ZoTreeNodeMoveEx; status::bad_parameter,
  ///   status::bad_path, status::no_memory, status::stale, status::internal.
  /// \return the number of nodes moved; 0 on failure.
  uint32_t move(uint32_t dest, uint32_t src, uint32_t count, std::error_code &ec) noexcept {
    return counted(ZoTreeNodeMoveEx(handle_, dest, src, count), ec);
  }
  /// Removes and frees the run of up to count peers from node, with their
  /// sub-trees (ZoTreeNodeDelete).
  /// \param node the run's first node.
  /// \param count the most nodes removed.
  /// \param ec receives the status, cleared on success: those of ZoTreeNodeDelete; status::bad_path for the
  ///   root or a node never placed.
  /// \return the number of nodes removed; 0 on failure.
  uint32_t remove_peers(uint32_t node, uint32_t count, std::error_code &ec) noexcept {
    return counted(ZoTreeNodeDelete(handle_, node, count), ec);
  }
  /// Hands node's children to its previous peer, after its own, then removes
  /// and frees node (ZoTreeNodeExtract).
  /// \param node the node.
  /// \return the status: those of ZoTreeNodeExtract (status::bad_path for the
  ///   root, a first child, or a previous peer without children when node has
  ///   some).
  std::error_code merge_into_previous_peer(uint32_t node) noexcept {
    return from_status(ZoTreeNodeExtract(handle_, node));
  }
  /// Removes and frees an empty branch, then its parent while that becomes
  /// empty (ZoTreeNodeDelIfBarren).
  /// \param node the branch.
  /// \return the status: those of ZoTreeNodeDelIfBarren (status::cannot_delete
  ///   for a page or a branch with children, status::bad_path for the root).
  std::error_code erase_if_barren(uint32_t node) noexcept {
    return from_status(ZoTreeNodeDelIfBarren(handle_, node));
  }
  /// Marks node and its sub-tree freed, children first, without taking node out
  /// of its parent's child list (ZoTreeNodeFree); the records stay.
  /// \param node the node.
  /// \return the status: those of ZoTreeNodeFree, or the node-freed
  ///   notification's own result.
  std::error_code mark_freed(uint32_t node) noexcept { return from_status(ZoTreeNodeFree(handle_, node)); }
  /// \deprecated use remove_peers().
  /// \param node the run's first node.
  /// \param count the most nodes removed.
  /// \param ec as remove_peers() sets it (those of ZoTreeNodeDelete).
  /// \return as remove_peers().
  [[deprecated("use remove_peers()")]] uint32_t erase(uint32_t node, uint32_t count,
                                                      std::error_code &ec) noexcept {
    return remove_peers(node, count, ec);
  }
  /// \deprecated use merge_into_previous_peer().
  /// \param node the node.
  /// \return as merge_into_previous_peer() (those of ZoTreeNodeExtract).
  [[deprecated("use merge_into_previous_peer()")]] std::error_code extract(uint32_t node) noexcept {
    return merge_into_previous_peer(node);
  }
  /// \deprecated use mark_freed().
  /// \param node the node.
  /// \return as mark_freed() (those of ZoTreeNodeFree).
  [[deprecated("use mark_freed()")]] std::error_code free(uint32_t node) noexcept { return mark_freed(node); }

  // ---- Reading ----
  /// A node's level (ZoTreeGetLevel).
  /// \param node the node.
  /// \param ec receives the status, cleared on success: those of ZoTreeGetLevel; its \ref wvtreen_node_access
  ///   "node access failures".
  /// \return the level; 0 on failure.
  uint8_t level(uint32_t node, std::error_code &ec) const noexcept {
    return result_of<uint8_t>(ec, [&](uint8_t *out) { return ZoTreeGetLevel(handle_, node, out); });
  }
  /// What ZoTreeGetInfo reports of a node.
  /// \param node the node.
  /// \param ec receives the status, cleared on success: those of ZoTreeGetInfo; status::no_memory when v's
  ///   bytes cannot grow.
  /// \param v the view whose byte for node is ORed into the flags; may be null.
  /// \return the info; zeroed on failure.
  ZoTreeNodeInfo info(uint32_t node, std::error_code &ec, view *v = nullptr) const noexcept {
    ZoTreeNodeInfo info{};
    if (v && (ec = v->fit(handle_))) return info;
    ec = from_status(ZoTreeGetInfo(handle_, v ? v->get() : nullptr, node, &info, sizeof info));
    return info;
  }
  /// The number of node's descendants of a level (ZoTreeTotalCounts; 1 for its
  /// own level).
  /// \param node the node.
  /// \param level the level counted.
  /// \param ec receives the status, cleared on success: those of ZoTreeTotalCounts; status::bad_parameter for
  ///   a level out of range.
  /// \return the count; 0 on failure.
  uint32_t total(uint32_t node, int32_t level, std::error_code &ec) const noexcept {
    return result_of<uint32_t>(ec,
                               [&](uint32_t *out) { return ZoTreeTotalCounts(handle_, node, level, out); });
  }
  /// The node of a level at a 0-based position among node's descendants of that
  /// level (ZoTreeFindNode).
  /// \param node the node searched.
  /// \param position the position.
  /// \param level the level.
  /// \param ec receives the status, cleared on success: those of ZoTreeFindNode; status::bad_path when there
  ///   is no such node.
  /// \return the node; 0 on failure.
  uint32_t find(uint32_t node, uint32_t position, uint32_t level, std::error_code &ec) const noexcept {
    return result_of<uint32_t>(
        ec, [&](uint32_t *out) { return ZoTreeFindNode(handle_, node, position, level, out); });
  }
  /// The nodes of node's level before it within its ancestor of a level, or
  /// -level levels up (ZoTreeNodeCount; -1 gives the slot).
  /// \param node the node.
  /// \param level the ancestor's level, or minus the levels up.
  /// \param ec receives the status, cleared on success: those of ZoTreeNodeCount; status::stale when node's
  ///   parent does not list it.
  /// \return the count; 0 on failure.
  uint32_t count(uint32_t node, int32_t level, std::error_code &ec) const noexcept {
    return result_of<uint32_t>(ec, [&](uint32_t *out) { return ZoTreeNodeCount(handle_, node, level, out); });
  }
  /// The parent of node within top (ZoTreeParentEx).
  /// \param node the node.
  /// \param ec receives the status, cleared on success: those of ZoTreeParentEx; status::bad_path for top,
  ///   the root or a node never placed.
  /// \param top the top node.
  /// \return the parent; 0 on failure.
  uint32_t parent(uint32_t node, std::error_code &ec, uint32_t top = 1) const noexcept {
    return result_of<uint32_t>(ec, [&](uint32_t *out) { return ZoTreeParentEx(handle_, top, node, out); });
  }

  // ---- Flags ----
  /// Sets or clears the mask in a node's flags (ZoTreeSetFlag): a mask within
  /// 0x0F works on the view's byte, any bit of 0xF0 on the record's flags.
  /// \param node the node.
  /// \param mask the bits.
  /// \param on true to set, false to clear.
  /// \param v the view, for a mask within 0x0F; may be null.
  /// \return the status: those of ZoTreeSetFlag, status::no_memory when v's
  ///   bytes cannot grow.
  std::error_code set_flag(uint32_t node, uint32_t mask, bool on, view *v = nullptr) noexcept {
    if (v) {
      if (auto ec = v->fit(handle_)) return ec;
    }
    return from_status(ZoTreeSetFlag(handle_, v ? v->get() : nullptr, node, mask, on ? 1 : 0));
  }
  /// Tests the mask in a node's flags (ZoTreeTestFlag), as set_flag() selects
  /// the byte.
  /// \param node the node.
  /// \param mask the bits.
  /// \param ec receives the status, cleared on success: those of ZoTreeTestFlag; status::no_memory when v's
  ///   bytes cannot grow.
  /// \param v the view, for a mask within 0x0F; may be null.
  /// \return true when a bit of the mask is set; false on failure.
  bool test_flag(uint32_t node, uint32_t mask, std::error_code &ec, view *v = nullptr) const noexcept {
    if (v && (ec = v->fit(handle_))) return false;
    int32_t result = ZoTreeTestFlag(handle_, v ? v->get() : nullptr, node, mask);
    ec = from_count(result);
    return result == 1;
  }

  // ---- Walks ----
  // Each walk has a second form that also sets an error code (see "Ranges"
  // at the top of this header). The walks as a view shows the tree take
  // the view, which must outlive the loop, and grow its bytes as they go.

  /// top and the nodes below it in pre-order (ZoTreeNextEx).
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  preorder_range preorder(uint32_t top = 1) const noexcept { return walk<preorder_range>(top, top); }
  /// top and the nodes below it in pre-order (ZoTreeNextEx). Its status also goes to ec.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  preorder_range preorder(uint32_t top, std::error_code &ec) const noexcept {
    return preorder(top).reporting(ec);
  }
  /// parent's children in slot order (ZoTreeNextPeerEx).
  /// \param parent the parent.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  children_range children(uint32_t parent) const noexcept { return walk<children_range>(parent, parent); }
  /// parent's children in slot order (ZoTreeNextPeerEx). Its status also goes to ec.
  /// \param parent the parent.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  children_range children(uint32_t parent, std::error_code &ec) const noexcept {
    return children(parent).reporting(ec);
  }
  /// The pages within top in pre-order, top itself when it is one (ZoTreeNextPageEx).
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  pages_range pages(uint32_t top = 1) const noexcept { return walk<pages_range>(top, top); }
  /// The pages within top in pre-order, top itself when it is one (ZoTreeNextPageEx). Its status also goes to
  /// ec.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  pages_range pages(uint32_t top, std::error_code &ec) const noexcept { return pages(top).reporting(ec); }
  /// The nodes of a level within top in pre-order, top itself when it has the level (ZoTreeNextInLevelEx).
  /// \param level the level.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  in_level_range in_level(uint32_t level, uint32_t top = 1) const noexcept {
    return walk<in_level_range>(top, top, level);
  }
  /// The nodes of a level within top in pre-order, top itself when it has the level (ZoTreeNextInLevelEx).
  /// Its status also goes to ec.
  /// \param level the level.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  in_level_range in_level(uint32_t level, uint32_t top, std::error_code &ec) const noexcept {
    return in_level(level, top).reporting(ec);
  }
  /// The nodes that name the display rows within top, as v shows the tree: shown branches and the first page
  /// of each row (ZoTreeNextRowEx).
  /// \param v the view, which must outlive the loop; its bytes grow as the walk goes.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  rows_range rows(view &v, uint32_t top = 1) const noexcept { return walk<rows_range>(top, top, 0, &v); }
  /// The nodes that name the display rows within top, as v shows the tree: shown branches and the first page
  /// of each row (ZoTreeNextRowEx). Its status also goes to ec.
  /// \param v the view, which must outlive the loop; its bytes grow as the walk goes.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  rows_range rows(view &v, uint32_t top, std::error_code &ec) const noexcept {
    return rows(v, top).reporting(ec);
  }

  /// The nodes of preorder(top), last first (ZoTreePrevEx).
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  preorder_reverse_range preorder_reverse(uint32_t top = 1) const noexcept {
    return walk<preorder_reverse_range>(top, top);
  }
  /// The nodes of preorder(top), last first (ZoTreePrevEx). Its status also goes to ec.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  preorder_reverse_range preorder_reverse(uint32_t top, std::error_code &ec) const noexcept {
    return preorder_reverse(top).reporting(ec);
  }
  /// parent's children, last first (ZoTreePrevPeerEx).
  /// \param parent the parent.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  children_reverse_range children_reverse(uint32_t parent) const noexcept {
    return walk<children_reverse_range>(parent, parent);
  }
  /// parent's children, last first (ZoTreePrevPeerEx). Its status also goes to ec.
  /// \param parent the parent.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  children_reverse_range children_reverse(uint32_t parent, std::error_code &ec) const noexcept {
    return children_reverse(parent).reporting(ec);
  }
  /// The pages of pages(top), last first (ZoTreePrevPageEx).
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  pages_reverse_range pages_reverse(uint32_t top = 1) const noexcept {
    return walk<pages_reverse_range>(top, top);
  }
  /// The pages of pages(top), last first (ZoTreePrevPageEx). Its status also goes to ec.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  pages_reverse_range pages_reverse(uint32_t top, std::error_code &ec) const noexcept {
    return pages_reverse(top).reporting(ec);
  }
  /// The nodes of in_level(level, top), last first (ZoTreePrevInLevelEx).
  /// \param level the level.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  in_level_reverse_range in_level_reverse(uint32_t level, uint32_t top = 1) const noexcept {
    return walk<in_level_reverse_range>(top, top, level);
  }
  /// The nodes of in_level(level, top), last first (ZoTreePrevInLevelEx). Its status also goes to ec.
  /// \param level the level.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  in_level_reverse_range in_level_reverse(uint32_t level, uint32_t top, std::error_code &ec) const noexcept {
    return in_level_reverse(level, top).reporting(ec);
  }
  /// node, then its next peers as v shows them: the children of parents of hidden levels run together
  /// (ZoTreeNextVisiblePeerEx).
  /// \param node the first node.
  /// \param v the view, which must outlive the loop; its bytes grow as the walk goes.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  visible_peers_range visible_peers(uint32_t node, view &v, uint32_t top = 1) const noexcept {
    return walk<visible_peers_range>(node, top, 0, &v);
  }
  /// node, then its next peers as v shows them: the children of parents of hidden levels run together
  /// (ZoTreeNextVisiblePeerEx). Its status also goes to ec.
  /// \param node the first node.
  /// \param v the view, which must outlive the loop; its bytes grow as the walk goes.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  visible_peers_range visible_peers(uint32_t node, view &v, uint32_t top,
                                    std::error_code &ec) const noexcept {
    return visible_peers(node, v, top).reporting(ec);
  }
  /// node, then its previous peers as v shows them (ZoTreePrevVisiblePeerEx).
  /// \param node the first node.
  /// \param v the view, which must outlive the loop; its bytes grow as the walk goes.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \return the range. It stops early on a failure of a step, which error() gives.
  visible_peers_reverse_range visible_peers_reverse(uint32_t node, view &v, uint32_t top = 1) const noexcept {
    return walk<visible_peers_reverse_range>(node, top, 0, &v);
  }
  /// node, then its previous peers as v shows them (ZoTreePrevVisiblePeerEx). Its status also goes to ec.
  /// \param node the first node.
  /// \param v the view, which must outlive the loop; its bytes grow as the walk goes.
  /// \param top the top node: the walk stays within its sub-tree.
  /// \param ec cleared when the walk starts; set to the status that stops it
  ///   early, any but status::bad_path (\ref wvtreen_step_results "step results").
  /// \return the range.
  visible_peers_reverse_range visible_peers_reverse(uint32_t node, view &v, uint32_t top,
                                                    std::error_code &ec) const noexcept {
    return visible_peers_reverse(node, v, top).reporting(ec);
  }

  // ---- Single steps ----
  /// The node after node in pre-order. (ZoTreeNextEx)
  /// \param node the node to step from.
  /// \param ec receives the status, cleared on success: those of ZoTreeNextEx (status::bad_path at the walk's
  ///   end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t next(uint32_t node, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::next, {handle_, top, 0, nullptr}, node, ec);
  }
  /// The node before node in pre-order. (ZoTreePrevEx)
  /// \param node the node to step from.
  /// \param ec receives the status, cleared on success: those of ZoTreePrevEx (status::bad_path at the walk's
  ///   end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t prev(uint32_t node, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::prev, {handle_, top, 0, nullptr}, node, ec);
  }
  /// The next child of node's parent. (ZoTreeNextPeerEx)
  /// \param node the node to step from.
  /// \param ec receives the status, cleared on success: those of ZoTreeNextPeerEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t next_peer(uint32_t node, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::next_peer, {handle_, top, 0, nullptr}, node, ec);
  }
  /// The previous child of node's parent. (ZoTreePrevPeerEx)
  /// \param node the node to step from.
  /// \param ec receives the status, cleared on success: those of ZoTreePrevPeerEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t prev_peer(uint32_t node, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::prev_peer, {handle_, top, 0, nullptr}, node, ec);
  }
  /// The first page after node in pre-order. (ZoTreeNextPageEx)
  /// \param node the node to step from.
  /// \param ec receives the status, cleared on success: those of ZoTreeNextPageEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t next_page(uint32_t node, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::next_page, {handle_, top, 0, nullptr}, node, ec);
  }
  /// The last page before node in pre-order. (ZoTreePrevPageEx)
  /// \param node the node to step from.
  /// \param ec receives the status, cleared on success: those of ZoTreePrevPageEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t prev_page(uint32_t node, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::prev_page, {handle_, top, 0, nullptr}, node, ec);
  }
  /// The first node of a level after node in pre-order. (ZoTreeNextInLevelEx)
  /// \param node the node to step from.
  /// \param level the level (its low 8 bits).
  /// \param ec receives the status, cleared on success: those of ZoTreeNextInLevelEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t next_in_level(uint32_t node, uint32_t level, std::error_code &ec,
                         uint32_t top = 1) const noexcept {
    return step(detail::step_kind::next_in_level, {handle_, top, level, nullptr}, node, ec);
  }
  /// The last node of a level before node in pre-order. (ZoTreePrevInLevelEx)
  /// \param node the node to step from.
  /// \param level the level (its low 8 bits).
  /// \param ec receives the status, cleared on success: those of ZoTreePrevInLevelEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t prev_in_level(uint32_t node, uint32_t level, std::error_code &ec,
                         uint32_t top = 1) const noexcept {
    return step(detail::step_kind::prev_in_level, {handle_, top, level, nullptr}, node, ec);
  }
  /// The next peer of node as v shows the tree. (ZoTreeNextVisiblePeerEx)
  /// \param node the node to step from.
  /// \param v the view; its bytes grow first (status::no_memory when they cannot).
  /// \param ec receives the status, cleared on success: those of ZoTreeNextVisiblePeerEx (status::bad_path at
  ///   the walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t next_visible_peer(uint32_t node, view &v, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::next_visible_peer, {handle_, top, 0, &v}, node, ec);
  }
  /// The previous peer of node as v shows the tree. (ZoTreePrevVisiblePeerEx)
  /// \param node the node to step from.
  /// \param v the view; its bytes grow first (status::no_memory when they cannot).
  /// \param ec receives the status, cleared on success: those of ZoTreePrevVisiblePeerEx (status::bad_path at
  ///   the walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t prev_visible_peer(uint32_t node, view &v, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::prev_visible_peer, {handle_, top, 0, &v}, node, ec);
  }
  /// The node naming the next display row (a shown branch, or a row's first page). (ZoTreeNextRowEx)
  /// \param node the node to step from.
  /// \param v the view; its bytes grow first (status::no_memory when they cannot).
  /// \param ec receives the status, cleared on success: those of ZoTreeNextRowEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t next_row(uint32_t node, view &v, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::next_row, {handle_, top, 0, &v}, node, ec);
  }
  /// The node naming the previous display row. (ZoTreePrevRowEx)
  /// \param node the node to step from.
  /// \param v the view; its bytes grow first (status::no_memory when they cannot).
  /// \param ec receives the status, cleared on success: those of ZoTreePrevRowEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t prev_row(uint32_t node, view &v, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::prev_row, {handle_, top, 0, &v}, node, ec);
  }
  /// The next page in node's row. (ZoTreeNextColEx)
  /// \param node the node to step from.
  /// \param v the view; its bytes grow first (status::no_memory when they cannot).
  /// \param ec receives the status, cleared on success: those of ZoTreeNextColEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t next_col(uint32_t node, view &v, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::next_col, {handle_, top, 0, &v}, node, ec);
  }
  /// The previous page in node's row. (ZoTreePrevColEx)
  /// \param node the node to step from.
  /// \param v the view; its bytes grow first (status::no_memory when they cannot).
  /// \param ec receives the status, cleared on success: those of ZoTreePrevColEx (status::bad_path at the
  ///   walk's end, \ref wvtreen_step_results "step results").
  /// \param top the top node.
  /// \return the node reached; 0 on failure.
  uint32_t prev_col(uint32_t node, view &v, std::error_code &ec, uint32_t top = 1) const noexcept {
    return step(detail::step_kind::prev_col, {handle_, top, 0, &v}, node, ec);
  }

  // ---- Range positions ----
  /// The value of node's row in [low, high] given to top, as v shows the tree
  /// (ZoTreePosFromNodeEx; see "Range positions" above; wvtreen::scroll picks
  /// the widest range).
  /// \param node the node.
  /// \param v the view; its bytes grow first.
  /// \param low the range's first value.
  /// \param high the range's last value.
  /// \param ec receives the status, cleared on success: those of ZoTreePosFromNodeEx; status::bad_parameter
  ///   for a node outside top's sub-tree, status::no_memory when v's bytes cannot grow.
  /// \param top the top node, which owns the range.
  /// \return the value; 0 on failure.
  uint32_t position_of(uint32_t node, view &v, uint32_t low, uint32_t high, std::error_code &ec,
                       uint32_t top = 1) const noexcept {
    if ((ec = v.fit(handle_))) return 0;
    return result_of<uint32_t>(
        ec, [&](uint32_t *out) { return ZoTreePosFromNodeEx(handle_, top, v.get(), node, low, high, out); });
  }
  /// The shown node at a value of [low, high] given to top: a branch or a row's
  /// first page (ZoTreeNodeFromPosEx).
  /// \param position the value.
  /// \param v the view; its bytes grow first.
  /// \param low the range's first value.
  /// \param high the range's last value.
  /// \param ec receives the status, cleared on success: those of ZoTreeNodeFromPosEx; status::bad_path for a
  ///   hidden page or hidden empty branch as top, status::no_memory when v's bytes cannot grow.
  /// \param top the top node, which owns the range.
  /// \return the node; 0 on failure.
  uint32_t node_at(uint32_t position, view &v, uint32_t low, uint32_t high, std::error_code &ec,
                   uint32_t top = 1) const noexcept {
    if ((ec = v.fit(handle_))) return 0;
    return result_of<uint32_t>(ec, [&](uint32_t *out) {
      return ZoTreeNodeFromPosEx(handle_, top, v.get(), low, high, position, out);
    });
  }

  // ---- Branch streams ----
  /// Saves node and its sub-tree down to depth into memory (ZoTreeSaveBranch).
  /// \param node the first node saved.
  /// \param depth the levels saved from node's own down; 0: all.
  /// \param[out] out receives the stream, only when the save succeeds (it is
  ///   left as it was otherwise).
  /// \return the status: those of ZoTreeSaveBranch, status::no_memory when the
  ///   bytes cannot be held.
  std::error_code save(uint32_t node, uint32_t depth, std::vector<std::byte> &out) noexcept {
#if !defined(_WIN32)
    // Straight into memory (wvtreenSaveBranchToMemory), the vector grown on
    // the library's request. An empty out lends its room (a vector cleared
    // between saves then allocates and faults in no new memory), and gets it
    // back empty when the save fails.
    std::vector<std::byte> bytes;
    const bool lent = out.empty();
    if (lent) bytes.swap(out);
    wvtreenMemoryStream stream = {nullptr, 0, 0, &detail::grow_vector, &bytes};
    std::error_code ec = from_status(wvtreenSaveBranchToMemory(handle_, node, depth, &stream));
    if (ec) {
      if (lent) {
        bytes.clear();
        out.swap(bytes);
      }
      return ec;
    }
    bytes.resize(stream.size);
    out.swap(bytes);
    return ec;
#else
    detail::vector_sink sink;
    std::error_code ec =
        finish(sink, ZoTreeSaveBranch(handle_, node, depth, &sink, detail::stream_table::ops()));
    if (!ec) out.swap(sink.buffer);
    return ec;
#endif
  }
  /// Saves node and its sub-tree down to depth to out (ZoTreeSaveBranch),
  /// writing straight to it: a failed save may leave part of the branch there.
  /// \param node the first node saved.
  /// \param depth the levels saved from node's own down; 0: all.
  /// \param out the stream written.
  /// \return the status: those of ZoTreeSaveBranch; std::errc::io_error when
  ///   out fails, status::no_memory when it throws.
  std::error_code save(uint32_t node, uint32_t depth, std::ostream &out) noexcept {
    detail::ostream_sink sink(out);
    return finish(sink, ZoTreeSaveBranch(handle_, node, depth, &sink, detail::stream_table::ops()));
  }
  /// Restores a saved branch from memory (ZoTreeRestoreBranch). Records
  /// restored before a failure stay in the tree.
  /// \param data the stream; null reads as empty.
  /// \param size its bytes.
  /// \return the status: those of ZoTreeRestoreBranch (status::end_of_file for
  ///   a stream that ends early or without its end mark).
  std::error_code restore(const std::byte *data, std::size_t size) noexcept {
#if !defined(_WIN32)
    // Null data is an empty stream, as it is to the adapter of the DLL build.
    return from_status(wvtreenRestoreBranchFromMemory(handle_, data, data ? size : 0));
#else
    detail::memory_source source(data, size);
    return finish(source, ZoTreeRestoreBranch(handle_, &source, detail::stream_table::ops()));
#endif
  }
  /// restore(bytes.data(), bytes.size()).
  /// \param bytes the stream.
  /// \return the status: those of ZoTreeRestoreBranch (status::end_of_file).
  std::error_code restore(const std::vector<std::byte> &bytes) noexcept {
    return restore(bytes.data(), bytes.size());
  }
  /// Restores a saved branch from in, reading up to its end, which the branch
  /// must end (ZoTreeRestoreBranch).
  /// \param in the stream read.
  /// \return the status: those of ZoTreeRestoreBranch (status::end_of_file);
  ///   std::errc::io_error when in breaks, status::no_memory when it throws.
  std::error_code restore(std::istream &in) noexcept {
    detail::istream_source source(in);
    return finish(source, ZoTreeRestoreBranch(handle_, &source, detail::stream_table::ops()));
  }
  /// Saves through the library's own file streams (ZoTreeSaveBranch).
  /// \param node the first node saved.
  /// \param depth the levels saved from node's own down; 0: all.
  /// \param path the file's name.
  /// \return the status: those of ZoTreeSaveBranch (status::not_found when the
  ///   file cannot be made or written, status::bad_parameter for a null path).
  std::error_code save_file(uint32_t node, uint32_t depth, const char *path) noexcept {
    return from_status(ZoTreeSaveBranch(handle_, node, depth, path, nullptr));
  }
  /// Restores through the library's own file streams (ZoTreeRestoreBranch).
  /// \param path the file's name.
  /// \return the status: those of ZoTreeRestoreBranch (status::not_found when
  ///   the file cannot be opened, status::end_of_file).
  std::error_code restore_file(const char *path) noexcept {
    return from_status(ZoTreeRestoreBranch(handle_, path, nullptr));
  }

  // ---- Text ----
  /// The node's text from a template ("@N", "@12", "COUNTS", ...;
  /// ZoTreeStringEx). The buffer grows until the text fits (to 16 MiB).
  /// \param node the node.
  /// \param templ the template; null is taken as empty.
  /// \param ec receives the status, cleared on success: those of ZoTreeStringEx; status::no_memory.
  /// \return the text; empty on failure.
  std::string text(uint32_t node, const char *templ, std::error_code &ec) const noexcept {
    std::string out;
    // The counts dump ignores the size: room for 256 lines of three 10-digit
    // counters. Other texts are cut to the size, so grow until one fits.
    const bool counts = templ && std::strcmp(templ, "COUNTS") == 0;
    int32_t size = counts ? 16384 : 256;
    for (;;) {
      std::vector<char> buffer;
      ec = detail::guarded([&] { buffer.resize(static_cast<std::size_t>(size)); });
      if (ec) return out;
      ec = from_status(ZoTreeStringEx(handle_, node, buffer.data(), size, templ, nullptr, ""));
      if (ec) return out;
      const std::size_t length = std::strlen(buffer.data());
      if (counts || length + 1 < static_cast<std::size_t>(size) || size >= (1 << 24)) {
        ec = detail::guarded([&] { out.assign(buffer.data(), length); });
        return out;
      }
      size *= 2;
    }
  }

private:
  // A walk of this tree from start within top.
  template <class Range>
  Range walk(uint32_t start, uint32_t top, uint32_t level = 0, view *v = nullptr) const noexcept {
    return Range({{handle_, top, level, v}, start}, nullptr);
  }
  // A C call that writes its result through a pointer: the result (0 on
  // failure), ec its status.
  template <class T, class C> static T result_of(std::error_code &ec, C &&call) noexcept {
    T out{};
    ec = from_status(call(&out));
    return ec ? T{} : out;
  }
  // A C call that returns a count: the count, or 0 with ec set.
  static uint32_t counted(int32_t result, std::error_code &ec) noexcept {
    ec = from_count(result);
    return ec ? 0 : static_cast<uint32_t>(result);
  }
  // A single C step: its node, or 0 with ec set.
  static uint32_t step(detail::step_kind kind, const detail::walk_at &at, uint32_t node,
                       std::error_code &ec) noexcept {
    uint32_t result = 0;
    ec = from_status(detail::c_step(at, kind, node, result));
    return ec ? 0 : result;
  }
  // Sets handler to f and the Ex notification that calls it (none for an
  // empty f).
  template <auto Handler, class... Args, class F> std::error_code install(int32_t code, F &f) noexcept {
    if (!handle_) return status::bad_parameter;
    if (!handlers_) {
      handlers_.reset(new (std::nothrow) detail::handlers);
      if (!handlers_) return status::no_memory;
      if (auto ec = set_attribute(ZOTREE_ATTR_CLIENT_DATA, reinterpret_cast<uintptr_t>(handlers_.get())))
        return ec;
    }
    const bool on = static_cast<bool>(f);
    (*handlers_).*Handler = std::move(f);
    return set_attribute(code,
                         on ? reinterpret_cast<uintptr_t>(&detail::handlers::notify<Handler, Args...>) : 0);
  }
  // The adapter's own failure explains the library's status best.
  static std::error_code finish(const detail::stream_adapter &adapter, int32_t result) noexcept {
    return adapter.failure ? adapter.failure : from_status(result);
  }

  ZoTree *handle_ = nullptr;
  std::unique_ptr<detail::handlers> handlers_;
};

// ---- Scroll ----

/// A scroll bar over the rows a view shows below top, on the widest range the
/// C interface offers, [0, 0xFFFFFFFF] (see "Range positions" above for the
/// mapping and where it collapses). It holds the tree and the view by
/// reference: both must outlive it, and every call reads them as they are
/// then (edits and expansions in between are fine). Its calls grow the view's
/// bytes as the tree's calls do, so none is const.
///
/// fits() tells whether even this range gives distinct rows distinct
/// positions: the equal division needs, at every expanded shown branch (and
/// every hidden one) with children, its own row plus child count times the
/// most that any one child needs. needed() gives that count of values, at
/// most 2^32 + 1 (= does not fit); it walks the shown branches, one call per
/// branch, none per page. When it does not fit, rows of the deepest or widest
/// parts share positions: node_at gives the first of them, and a display
/// steps on with next_row / prev_row.
///
/// A terminal browser: the thumb of a bar of `lines` cells stands at
/// cell(top_row, lines); a click on cell c goes to node_at_cell(c, lines); the
/// rows to draw are then tree.rows(v) from there, or next_row steps. A Qt
/// model: a QScrollBar has an int range, so use set_range(0, steps) with
/// fraction() * steps and node_at_fraction(value / double(steps)); the
/// hierarchy itself (rowCount, index, parent) is tree.total(parent,
/// level - 1), tree.find(parent, row, level - 1) and tree.parent(node).
class scroll {
public:
  /// The range's first value.
  static constexpr uint32_t low = 0;
  /// The range's last value.
  static constexpr uint32_t high = 0xFFFFFFFFu;

  /// A scroll bar over t as v shows it.
  /// \param t the tree; it must outlive the scroll bar.
  /// \param v the view; it must outlive the scroll bar.
  /// \param top the top node, which owns the range.
  scroll(const tree &t, view &v, uint32_t top = 1) noexcept : tree_(t), view_(v), top_(top) {}

  /// node's position in [low, high]: its row's value.
  /// \param node the node.
  /// \param ec receives the status, cleared on success: those of tree::position_of() (ZoTreePosFromNodeEx).
  /// \return the position; 0 on failure.
  uint32_t position(uint32_t node, std::error_code &ec) noexcept {
    return tree_.position_of(node, view_, low, high, ec, top_);
  }
  /// The shown node at position (a branch, or the first page of a row).
  /// \param position the position.
  /// \param ec receives the status, cleared on success: those of tree::node_at() (ZoTreeNodeFromPosEx).
  /// \return the node; 0 on failure.
  uint32_t node_at(uint32_t position, std::error_code &ec) noexcept {
    return tree_.node_at(position, view_, low, high, ec, top_);
  }
  /// node's position as a fraction of the range.
  /// \param node the node.
  /// \param ec receives the status, cleared on success: those of tree::position_of().
  /// \return 0 to 1; 0 on failure.
  double fraction(uint32_t node, std::error_code &ec) noexcept {
    return static_cast<double>(position(node, ec)) / static_cast<double>(high);
  }
  /// The shown node at a fraction of the range.
  /// \param f 0 to 1; below 0 (and NaN) is taken as 0, above 1 as 1.
  /// \param ec receives the status, cleared on success: those of tree::node_at().
  /// \return the node; 0 on failure.
  uint32_t node_at_fraction(double f, std::error_code &ec) noexcept {
    if (!(f > 0)) f = 0; // NaN too
    if (f > 1) f = 1;
    return node_at(static_cast<uint32_t>(f * static_cast<double>(high)), ec);
  }
  /// The cell of node's row on a bar of cells cells.
  /// \param node the node.
  /// \param cells the bar's cells.
  /// \param ec receives the status, cleared on success: those of tree::position_of(). status::bad_parameter
  ///   for 0 cells.
  /// \return 0 .. cells - 1; 0 on failure.
  uint32_t cell(uint32_t node, uint32_t cells, std::error_code &ec) noexcept {
    if (cells == 0) return ec = status::bad_parameter, 0;
    const uint64_t p = position(node, ec);
    return ec ? 0 : static_cast<uint32_t>(p * cells >> 32);
  }
  /// The node at a cell of a bar of cells cells: the one at the cell's first
  /// position.
  /// \param cell the cell, 0 .. cells - 1.
  /// \param cells the bar's cells.
  /// \param ec receives the status, cleared on success: those of tree::node_at(). status::bad_parameter for 0
  ///   cells or a cell
  ///   past the last.
  /// \return the node; 0 on failure.
  uint32_t node_at_cell(uint32_t cell, uint32_t cells, std::error_code &ec) noexcept {
    if (cells == 0 || cell >= cells) return ec = status::bad_parameter, 0;
    const uint64_t p = ((uint64_t{cell} << 32) + cells - 1) / cells;
    return node_at(static_cast<uint32_t>(p), ec);
  }

  /// The values the equal division needs for distinct rows (see the class).
  /// \param ec receives the status, cleared on success: those of the calls it
  ///   makes (ZoTreeGetLevel, ZoTreeTotalCounts, the children walk),
  ///   status::no_memory when the view's bytes cannot grow.
  /// \return the count, at most 2^32 + 1; 0 on failure.
  uint64_t needed(std::error_code &ec) noexcept {
    ec.clear();
    if ((ec = view_.fit(tree_.get()))) return 0;
    return need(top_, 0, ec);
  }
  /// Whether the whole range gives every row its own position.
  /// \param ec as needed() sets it.
  /// \return true when needed() is at most 2^32; false on failure.
  bool fits(std::error_code &ec) noexcept {
    const uint64_t n = needed(ec);
    return !ec && n <= (uint64_t{1} << 32);
  }

private:
  static constexpr uint64_t too_many = (uint64_t{1} << 32) + 1;

  // What node's range must hold (depth bounds the recursion by the levels).
  uint64_t need(uint32_t node, int depth, std::error_code &ec) const noexcept {
    const uint32_t level = tree_.level(node, ec);
    if (ec) return 0;
    if (level == 0 || depth > 256) return 1;
    const uint32_t children = tree_.total(node, static_cast<int32_t>(level - 1), ec);
    if (ec) return 0;
    const bool shown = view_.shows(level);
    // A shown branch that is collapsed, or empty, is one row; a hidden
    // empty one covers nothing but takes its share all the same.
    if (children == 0 || (shown && !view_.expanded(node))) return 1;
    uint64_t most = 1; // pages: one value each
    if (level > 1) {
      for (uint32_t child : tree_.children(node, ec)) {
        const uint64_t n = need(child, depth + 1, ec);
        if (ec) return 0;
        if (n > most) most = n;
        if (most >= too_many) break;
      }
      if (ec) return 0;
    }
    const uint64_t total = 1 + (shown ? 1 : 0) + uint64_t{children} * most;
    return total < too_many ? total : too_many;
  }

  const tree &tree_;
  view &view_;
  uint32_t top_;
};

} // namespace wvtreen

#endif // C++17
#endif // WVTREEN_HPP
