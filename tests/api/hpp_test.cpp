// The C++ layer: walk ranges against the C steps they wrap, statuses as
// error codes with the library's texts, stream round trips, ownership under
// early return and moves, notifications and the view.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "support/hpp_support.h"
#include "support/tree_fixture.h"
#include "wvtreen.hpp"

namespace {

// Walks a C step by hand from first until -4506 (or 0 with no node).
template <class Step> Nodes by_hand(uint32_t first, Step step) {
  // The list starts with first itself, before any step is taken, so a caller that found no first
  // node passes 0 and gets an empty list back.
  Nodes nodes;
  for (uint32_t n = first; n != 0;) {
    nodes.push_back(n);
    // Cleared on each turn so that a step which succeeds without naming a node ends the loop
    // instead of repeating the previous node.
    uint32_t next = 0;
    int32_t result = step(n, &next);
    // Tested before the expectation below because -4506 is the normal end of a walk. Any other
    // nonzero status fails the test but does not stop the loop by itself.
    if (result == ZOTREE_E_PATH) break;
    EXPECT_EQ(result, 0);
    n = next;
  }
  return nodes;
}

// Each number is a node's level and the brackets hold its children. Nodes are numbered in
// pre-order: 1 is the root at level 3, its children are 2, 11 and 14, node 2 holds 3, 7 and 8, and
// node 7 is a level-1 branch without pages.
const char *const kOutline = "3(2(1(0 0 0) 1 1(0 0)) 2(1(0)) 2)";

// ---- Ranges ----

TEST(HppRanges, MatchTheCStepsFromEveryTop) {
  wvtreen::tree tree = make_tree(kOutline);
  ZoTree *t = tree.get();
  wvtreen::view shown;
  // Hiding level 2 and collapsing node 2 makes the row walk differ from plain pre-order, so the
  // row comparison below can't pass by accident.
  shown.pages_per_row(2).show(2, false);
  ASSERT_FALSE(shown.expand(2, false)); // a collapsed level-2 branch
  // Each node serves as top once, pages included, so the ranges are also checked where nothing
  // lies below the top.
  for (uint32_t top : preorder_model(t)) {
    SCOPED_TRACE("top " + std::to_string(top));
    uint8_t level = 0;
    ASSERT_EQ(ZoTreeGetLevel(t, top, &level), 0);

    EXPECT_EQ(collect(tree.preorder(top)), preorder_model(t, top));
    EXPECT_EQ(collect(tree.preorder(top)),
              by_hand(top, [&](uint32_t n, uint32_t *r) { return ZoTreeNextEx(t, top, n, r); }));

    // The expected pages come from filtering the model by level 0, independently of the page
    // steps. A top that is itself a page belongs to its own list.
    Nodes pages;
    for (uint32_t n : preorder_model(t, top)) {
      uint8_t l = 0;
      ZoTreeGetLevel(t, n, &l);
      if (l == 0) pages.push_back(n);
    }
    EXPECT_EQ(collect(tree.pages(top)), pages);

    // Levels above the top's own give an empty list: under node 3, a level-1 branch, levels 2 and
    // 3 have no nodes, level 1 has node 3 itself and level 0 has 4, 5 and 6.
    for (uint32_t want = 0; want <= 3; ++want) {
      Nodes in_level;
      for (uint32_t n : preorder_model(t, top)) {
        uint8_t l = 0;
        ZoTreeGetLevel(t, n, &l);
        if (l == want) in_level.push_back(n);
      }
      EXPECT_EQ(collect(tree.in_level(want, top)), in_level) << "level " << want;
    }

    Nodes children;
    uint32_t child = 0;
    // In pre-order the node right after a parent is its first child, so one step confined to top
    // finds where the peer walk begins. For top 2 that is node 3, and the peers 7 and 8 follow.
    // When the step fails, as it does for a page, children stays empty.
    if (ZoTreeNextEx(t, top, top, &child) == 0)
      children = by_hand(child, [&](uint32_t n, uint32_t *r) { return ZoTreeNextPeerEx(t, top, n, r); });
    EXPECT_EQ(collect(tree.children(top)), children);

    const ZoTreeView *v = shown.get();
    uint32_t first_row = 0;
    // A top whose level is shown is its own first row. Otherwise the row step has to look for one
    // below it, and a first_row of 0 makes by_hand return an empty list. The bound keeps the index
    // inside levelShown.
    if (level < 8 && v->levelShown[level])
      first_row = top;
    else
      ZoTreeNextRowEx(t, top, v, top, &first_row);
    EXPECT_EQ(collect(tree.rows(shown, top)),
              by_hand(first_row, [&](uint32_t n, uint32_t *r) { return ZoTreeNextRowEx(t, top, v, n, r); }));
  }
}

// A step that yields 7, 8, 9 and then fails or ends, as given.
struct scripted_step {
  // The status handed back by the step that starts from 9, which is the one thing that differs
  // between the cases below.
  int32_t last;
  int32_t first(uint32_t &node) const {
    node = 7;
    return 0;
  }
  int32_t next(uint32_t from, uint32_t &node) const {
    node = from + 1;
    if (node < 10) return 0;
    // Going on from 9 computes 10, which is wiped here. With last set to 0 the range therefore
    // sees success and node 0 together, and has to treat that as an end too.
    node = 0;
    return last;
  }
};

TEST(HppRanges, EndAtBadPathAndKeepAnyOtherStatus) {
  struct Case {
    int32_t last;
    std::error_code error;
  } cases[] = {
      {ZOTREE_E_PATH, {}},
      {0, {}}, // success without a node: the row steps' end of a single page
      {ZOTREE_E_NOMEM, wvtreen::status::no_memory},
      {ZOTREE_E_STALE, wvtreen::status::stale},
      {42, std::error_code(42, wvtreen::category())}, // a notification's own refusal
  };
  for (const Case &c : cases) {
    std::error_code sink = wvtreen::status::internal; // cleared when a walk starts
    wvtreen::step_range<scripted_step> range({c.last}, &sink);
    // The three nodes are expected whatever the final status is. The error is read after the walk
    // because it is known only once the last step has run.
    EXPECT_EQ(collect(range), (Nodes{7, 8, 9})) << c.last;
    EXPECT_EQ(range.error(), c.error) << c.last;
    EXPECT_EQ(sink, c.error) << c.last;
  }
}

TEST(HppRanges, ReportABadTopAndStartAgainClean) {
  wvtreen::tree tree = make_tree("1(0 0)");
  std::error_code ec;
  EXPECT_EQ(collect(tree.preorder(99, ec)), Nodes{});
  EXPECT_EQ(ec, wvtreen::status::bad_parameter);
  EXPECT_EQ(collect(tree.pages(0, ec)), Nodes{});
  EXPECT_EQ(ec, wvtreen::status::bad_parameter);

  // ec still holds bad_parameter from the walk above, so the check that it is empty shows that a
  // good walk clears it.
  auto range = tree.preorder(1, ec);
  EXPECT_EQ(collect(range), (Nodes{1, 2, 3}));
  EXPECT_FALSE(ec);
  EXPECT_FALSE(range.error());
  EXPECT_EQ(collect(range), (Nodes{1, 2, 3})); // begin() walks again
}

// ---- Statuses ----

TEST(HppStatus, CategoryTextsAreTheLibrarys) {
  const struct {
    wvtreen::status code;
    const char *text;
  } cases[] = {
      {wvtreen::status::end_of_file, "Got to end of file before done."},
      {wvtreen::status::no_memory, "Not enough memory."},
      {wvtreen::status::bad_parameter, "Bad parameter."},
      {wvtreen::status::tag_not_found, "Tag not found."},
      {wvtreen::status::bad_path, "Path is bad."},
      {wvtreen::status::not_found, "File not found."},
      {wvtreen::status::cannot_delete, "Can't delete file."},
      {wvtreen::status::stale, "Operation failed.  Update local tree cache and try again."},
      {wvtreen::status::internal, "Internal Zorvane Error."},
  };
  for (const auto &c : cases) {
    std::error_code ec = c.code; // through is_error_code_enum
    // Compared by address, since a std::error_category is identified by its object and not by its
    // name.
    EXPECT_EQ(&ec.category(), &wvtreen::category());
    EXPECT_EQ(ec.message(), c.text);
    EXPECT_EQ(ec, wvtreen::from_status(static_cast<int32_t>(c.code)));
  }
  EXPECT_STREQ(wvtreen::category().name(), "wvtreen");
  // A number without a text of its own still gives a readable message that contains the number.
  EXPECT_EQ(std::error_code(-1234, wvtreen::category()).message(), "wvtreen status -1234");
  EXPECT_NE(std::error_code(wvtreen::status::bad_path), std::error_code(wvtreen::status::bad_parameter));
}

TEST(HppStatus, PortableConditionsAndSuccessRules) {
  // Comparing with std::errc goes through the category's mapping to portable conditions. bad_path
  // must not count as invalid_argument, or callers could not tell the end of a walk from a wrong
  // argument.
  EXPECT_EQ(std::error_code(wvtreen::status::no_memory), std::errc::not_enough_memory);
  EXPECT_EQ(std::error_code(wvtreen::status::bad_parameter), std::errc::invalid_argument);
  EXPECT_EQ(std::error_code(wvtreen::status::not_found), std::errc::no_such_file_or_directory);
  EXPECT_NE(std::error_code(wvtreen::status::bad_path), std::errc::invalid_argument);

  // The two conversions differ on positive values: from_status takes 5 as an error, while
  // from_count takes it as a result and reports negative values such as -4506.
  EXPECT_FALSE(wvtreen::from_status(0));
  EXPECT_TRUE(wvtreen::from_status(5)); // a plain call refused by a notification
  EXPECT_FALSE(wvtreen::from_count(5)); // a count
  EXPECT_EQ(wvtreen::from_count(ZOTREE_E_PATH), wvtreen::status::bad_path);
}

TEST(HppStatus, CallsReportTheirStatus) {
  wvtreen::tree tree = make_tree("1(0 0 0)");
  std::error_code ec;
  EXPECT_EQ(tree.level(1, ec), 1);
  EXPECT_FALSE(ec);
  tree.attribute(261, ec);
  EXPECT_EQ(ec, wvtreen::status::tag_not_found);
  // Node 1 has three pages, so position 5 does not exist. The call returns node 0, and the cause
  // is in ec.
  EXPECT_EQ(tree.find(1, 5, 0, ec), 0u);
  EXPECT_EQ(ec, wvtreen::status::bad_path);
  // 256 does not fit the uint8_t that ZoTreeGetLevel fills. Cut down to a byte it would become 0
  // and ask for a page, so it has to be refused before any narrowing.
  EXPECT_EQ(tree.new_node(256, ec), 0u);
  EXPECT_EQ(ec, wvtreen::status::bad_parameter);
  // Starting at 3, this takes out nodes 3 and 4 and leaves page 2 for the next call.
  EXPECT_EQ(tree.remove_peers(3, 2, ec), 2u); // a count is success
  EXPECT_FALSE(ec);
  EXPECT_EQ(tree.erase_if_barren(2), wvtreen::status::cannot_delete);

  // Armed around create alone, so that the checks after it run without the fault.
  fault_arm(1);
  wvtreen::tree none = wvtreen::tree::create(ec);
  fault_disarm();
  EXPECT_EQ(ec, wvtreen::status::no_memory);
  EXPECT_FALSE(none);
}

// ---- Streams ----

TEST(HppStreams, RoundTripsThroughBytesAndIostreams) {
  wvtreen::tree tree = make_tree(kOutline);
  // Taken before the first save, so the comparisons below also cover changes that saving might
  // make to the structure.
  const std::string saved_shape = shape(tree.get());

  // A first save brings every cached position up to date, so later saves
  // agree byte for byte.
  std::vector<std::byte> first, bytes;
  ASSERT_FALSE(tree.save(1, 0, first));
  ASSERT_FALSE(tree.save(1, 0, bytes));
  std::stringstream stream;
  ASSERT_FALSE(tree.save(1, 0, stream));
  const std::string text = stream.str();
  // The sizes must agree before memcmp, which reads bytes.size() bytes from both buffers.
  ASSERT_EQ(text.size(), bytes.size());
  EXPECT_EQ(std::memcmp(text.data(), bytes.data(), bytes.size()), 0);
  // The end mark closes the stream.
  ASSERT_GE(bytes.size(), 4u);
  // The size check above is fatal on purpose: with fewer than four bytes the unsigned subtraction
  // would wrap and index far outside the vector.
  EXPECT_EQ(std::to_integer<int>(bytes[bytes.size() - 4]), 0x34);
  EXPECT_EQ(std::to_integer<int>(bytes[bytes.size() - 3]), 0x12);

  std::error_code ec;
  wvtreen::tree from_bytes = wvtreen::tree::create(ec);
  ASSERT_FALSE(from_bytes.restore(bytes));
  EXPECT_EQ(shape(from_bytes.get()), saved_shape);
  EXPECT_TREE_OK(from_bytes.get());

  wvtreen::tree from_stream = wvtreen::tree::create(ec);
  // str() above copied the text without consuming it, so the stream still reads from its beginning
  // here.
  ASSERT_FALSE(from_stream.restore(stream));
  EXPECT_EQ(shape(from_stream.get()), saved_shape);

  // A branch on its own, with a depth.
  std::vector<std::byte> branch;
  ASSERT_FALSE(tree.save(2, 1, branch));
  EXPECT_LT(branch.size(), bytes.size());
}

TEST(HppStreams, FailuresLeaveTheOutputAndReportTheCause) {
  wvtreen::tree tree = make_tree("1(0 0)");
  // Three marker bytes show that a failed save neither clears the caller's vector nor leaves
  // partial output in it.
  std::vector<std::byte> out(3, std::byte{7});
  EXPECT_EQ(tree.save(99, 0, out), wvtreen::status::bad_parameter);
  EXPECT_EQ(out, std::vector<std::byte>(3, std::byte{7}));

  // A stream built on a null buffer starts with badbit set. The save has to notice this and report
  // io_error, not a status of the library.
  std::ostream broken(nullptr); // every write fails
  EXPECT_EQ(tree.save(1, 0, broken), std::errc::io_error);

  std::vector<std::byte> bytes;
  ASSERT_FALSE(tree.save(1, 0, bytes));
  std::error_code ec;
  // The cuts are no input at all, an end near the start, and one byte short of complete. The last
  // shows that a missing final byte is noticed. Each cut gets a fresh tree, so no failure carries
  // over into the next.
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, bytes.size() - 1}) {
    wvtreen::tree copy = wvtreen::tree::create(ec);
    EXPECT_EQ(copy.restore(bytes.data(), cut), wvtreen::status::end_of_file) << cut;
  }
  wvtreen::tree copy = wvtreen::tree::create(ec);
  // A null pointer counts as empty input even though the size says 10.
  EXPECT_EQ(copy.restore(nullptr, 10), wvtreen::status::end_of_file);
}

TEST(HppStreams, HandlesAreGivenBack) {
  // Far more saves and restores than there are open-stream slots, failed
  // ones included: each must release its slot.
  wvtreen::tree tree = make_tree("1(0)");
  std::vector<std::byte> bytes;
  std::ostream broken(nullptr);
  // A slot lost in any pass would sooner or later turn a save or restore into no_memory. The pass
  // number in the message shows when that happened.
  for (int i = 0; i < 100; ++i) {
    ASSERT_FALSE(tree.save(1, 0, bytes)) << i;
    ASSERT_EQ(tree.save(1, 0, broken), std::errc::io_error) << i;
    std::error_code ec;
    wvtreen::tree copy = wvtreen::tree::create(ec);
    ASSERT_FALSE(copy.restore(bytes)) << i;
  }
}

TEST(HppStreams, ShareOneTableWithTheDeepStreams) {
  // The C++ stream adapters take their slots from the in-memory streams'
  // table: with every slot held there, a save to a stream finds none, and
  // gets one back. A save into a vector goes straight to memory and needs
  // none.
  wvtreen::tree tree = make_tree("1(0)");
  std::vector<std::byte> bytes;
  ZoDeepBuffer held[ZODEEP_MAX_OPEN] = {};
  int32_t handles[ZODEEP_MAX_OPEN];
  // Expecting handle i on turn i also proves that the table was empty at the start, so a slot
  // leaked by an earlier test in the same process shows up here.
  for (int32_t i = 0; i < ZODEEP_MAX_OPEN; ++i) ASSERT_EQ(handles[i] = zodeep_attach(&held[i], 1), i);
  std::ostringstream refused;
  EXPECT_EQ(tree.save(1, 0, refused), wvtreen::status::no_memory);
  EXPECT_TRUE(refused.str().empty());
#if defined(_WIN32)
  EXPECT_EQ(tree.save(1, 0, bytes), wvtreen::status::no_memory); // the DLL build's vector save takes one too
  EXPECT_TRUE(bytes.empty());
#else
  EXPECT_FALSE(tree.save(1, 0, bytes));
#endif
  // Exactly one slot becomes free. The saves that need a slot have to use it one after the other,
  // so each must return it before the next begins.
  ASSERT_EQ(zodeep_close(handles[5]), 0);
  EXPECT_FALSE(tree.save(1, 0, bytes));
  std::ostringstream saved;
  EXPECT_FALSE(tree.save(1, 0, saved));
  EXPECT_EQ(saved.str(), std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
  for (int32_t i = 0; i < ZODEEP_MAX_OPEN; ++i) {
    // Handle 5 was closed above. The others are closed so that later tests find the table empty.
    if (i == 5) continue;
    EXPECT_EQ(zodeep_close(handles[i]), 0);
  }
}

// ---- Deep trees ----

TEST(HppDeep, ChosenRootLevelAndLevelOneBranches) {
  std::error_code ec;
  wvtreen::tree tree = wvtreen::tree::create(2, ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(tree.level(1, ec), 2);

  // Two sections of two pages each, placed in pre-order by a running
  // position.
  uint32_t position = 1;
  // The loop never assigns position itself; the insert and append calls move it on. That is why
  // nodes collected in the order of their creation can be compared with the walks, which run in
  // pre-order.
  Nodes pages, sections;
  for (int s = 0; s < 2; ++s) {
    uint32_t branch = tree.new_node(1, ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(tree.level(branch, ec), 1);
    ASSERT_FALSE(tree.insert(position, branch));
    sections.push_back(branch);
    for (int p = 0; p < 2; ++p) {
      pages.push_back(tree.append(position, 0, ec));
      ASSERT_FALSE(ec);
    }
  }
  EXPECT_TREE_OK(tree.get());
  EXPECT_EQ(collect(tree.pages()), pages);
  EXPECT_EQ(collect(tree.in_level(1)), sections);
  EXPECT_EQ(collect(tree.children(sections[1])), (Nodes{pages[2], pages[3]}));

  EXPECT_EQ(tree.set_root_level(3), wvtreen::status::bad_parameter); // records exist
  // A root at level 0 would be a page, so create refuses it and returns an owner that tests false.
  wvtreen::tree none = wvtreen::tree::create(0, ec);
  EXPECT_EQ(ec, wvtreen::status::bad_parameter);
  EXPECT_FALSE(none);
}

// ---- Ownership ----

// Returns from inside a walk; the owner must still destroy the tree.
int first_page_then_leave(bool *done) {
  // The pages are 2, 3 and 4, so returning at 3 leaves the walk unfinished. The handler writes
  // through a pointer to the caller's variable because it runs while this function's locals are
  // being destroyed.
  wvtreen::tree tree = make_tree("1(0 0 0)");
  EXPECT_FALSE(tree.on_tree_done([done] { *done = true; }));
  for (uint32_t page : tree.pages())
    if (page == 3) return 3;
  return 0;
}

TEST(HppOwner, DestroysOnEarlyReturnAndOnceAcrossMoves) {
  // The baseline is taken before any tree exists. Coming back to the same figure shows that the
  // early return left no allocation behind.
  const int64_t before = alloc_outstanding();
  bool done = false;
  EXPECT_EQ(first_page_then_leave(&done), 3);
  EXPECT_TRUE(done);
  EXPECT_EQ(alloc_outstanding(), before);

  // Declared outside the block because the handlers still write to them when the owners are
  // destroyed at its closing brace.
  int a_done = 0, b_done = 0;
  {
    wvtreen::tree a = make_tree("1(0)");
    ASSERT_FALSE(a.on_tree_done([&] { ++a_done; }));
    wvtreen::tree b = make_tree("1(0 0)");
    ASSERT_FALSE(b.on_tree_done([&] { ++b_done; }));
    wvtreen::tree c(std::move(a));
    EXPECT_FALSE(a);
    // The shape names nodes by index, so the tree built from "1(0)" reads as root 1 with page 2.
    EXPECT_EQ(shape(c.get()), "1(2)");
    // The handler travels with its tree. b now holds the tree that began in a, so a_done stays 0
    // until b is destroyed at the end of the block, while the empty a and c add nothing to either
    // counter.
    b = std::move(c); // b's own tree goes now
    EXPECT_EQ(b_done, 1);
    EXPECT_EQ(a_done, 0);
  }
  EXPECT_EQ(a_done, 1);
  EXPECT_EQ(b_done, 1);
  EXPECT_EQ(alloc_outstanding(), before);
}

TEST(HppOwner, ReleaseHandsOverWithoutTheHandlers) {
  int done = 0;
  wvtreen::tree tree = make_tree("1(0)");
  ASSERT_FALSE(tree.on_tree_done([&] { ++done; }));
  ZoTree *raw = tree.release();
  EXPECT_FALSE(tree);
  ASSERT_NE(raw, nullptr);
  std::error_code ec;
  EXPECT_EQ(tree.level(1, ec), 0);
  EXPECT_EQ(ec, wvtreen::status::bad_parameter); // an empty owner
  // After release the caller owns the raw tree and has to destroy it. The C++ handler is no longer
  // attached, so done stays 0.
  EXPECT_EQ(ZoTreeDone(raw), 0);
  EXPECT_EQ(done, 0);
}

// ---- Notifications ----

TEST(HppNotify, HandlersHearTheTreeAndCanRefuse) {
  std::error_code ec;
  wvtreen::tree tree = wvtreen::tree::create(ec);
  std::vector<std::string> log;
  ASSERT_FALSE(tree.on_high_water([&](uint32_t mark) {
    log.push_back("high " + std::to_string(mark));
    return 0;
  }));
  ASSERT_FALSE(tree.on_node_created([&](uint32_t index, uint32_t level) {
    log.push_back("created " + std::to_string(index) + " " + std::to_string(level));
    // Refuses node 3 alone. The status is the handler's own and must reach the caller unchanged.
    return index == 3 ? -77 : 0;
  }));
  ASSERT_FALSE(tree.on_node_freed([&](uint32_t index) {
    log.push_back("freed " + std::to_string(index));
    return 0;
  }));

  // The handlers were set after create, yet the log holds "created 1 1": the root's record is made
  // on first use, and this call triggers it.
  EXPECT_EQ(tree.level(1, ec), 1);
  uint32_t page = tree.new_node(0, ec);
  EXPECT_EQ(page, 2u);
  // The handler refuses index 3, so the new node is taken back. The caller gets 0 and -77, and the
  // log shows "created 3 0" followed by "freed 3".
  EXPECT_EQ(tree.new_node(0, ec), 0u);
  EXPECT_EQ(ec, std::error_code(-77, wvtreen::category()));
  EXPECT_EQ(tree.mark_freed(page), std::error_code());

  // An empty function takes the notification off again.
  ASSERT_FALSE(tree.on_node_created(nullptr));
  // This node is created without a log entry, so the expected list ends with "freed 2" from the
  // mark_freed call.
  tree.new_node(0, ec);
  EXPECT_FALSE(ec);

  const std::vector<std::string> want = {"high 26",     "created 1 1", "created 2 0",
                                         "created 3 0", "freed 3",     "freed 2"};
  EXPECT_EQ(log, want);
}

// ---- Edits ----

TEST(HppEdits, NamesSayWhatTheyDo) {
  wvtreen::tree tree = make_tree("2(1(0 0) 1(0) 1(0 0 0))"); // 2(3 4) 5(6) 7(8 9 10)
  std::error_code ec;
  ASSERT_FALSE(tree.merge_into_previous_peer(5));
  // Page 6 moves behind 3 and 4, and node 5 is gone from the root's children.
  EXPECT_EQ(collect_clean(tree.children(2)), (Nodes{3, 4, 6}));
  EXPECT_EQ(collect_clean(tree.children(1)), (Nodes{2, 7}));
  EXPECT_EQ(tree.merge_into_previous_peer(2), wvtreen::status::bad_path); // a first child

  // Five peers are asked for, but only 8, 9 and 10 remain from there on. The count tells the
  // caller how many were really removed.
  EXPECT_EQ(tree.remove_peers(8, 5, ec), 3u); // up to the end of the run
  EXPECT_FALSE(ec);
  EXPECT_EQ(collect_clean(tree.children(7)), Nodes{});
  EXPECT_EQ(tree.remove_peers(1, 1, ec), 0u);
  EXPECT_EQ(ec, wvtreen::status::bad_path); // the root

  Nodes freed;
  // push_back returns nothing, so the comma expression supplies the 0 that accepts the
  // notification.
  ASSERT_FALSE(tree.on_node_freed([&](uint32_t index) { return freed.push_back(index), 0; }));
  EXPECT_FALSE(tree.mark_freed(2)); // children first, and 2 stays in place
  // The list holds page 6, which came over with the merge, but not 8 to 10, which were removed
  // before this handler was set.
  EXPECT_EQ(freed, (Nodes{3, 4, 6, 2}));
  EXPECT_EQ(collect_clean(tree.children(1)), (Nodes{2, 7}));
}

TEST(HppEdits, DeprecatedNamesForwardForOneRelease) {
  // Called on purpose: the warning is silenced here alone.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#elif defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996)
#endif
  wvtreen::tree tree = make_tree("2(1(0 0) 1(0) 1(0 0))"); // 2(3 4) 5(6) 7(8 9)
  std::error_code ec;
  ASSERT_FALSE(tree.set(ZOTREE_ATTR_CLIENT_DATA, 1234));
  EXPECT_EQ(tree.get(ZOTREE_ATTR_CLIENT_DATA, ec), 1234u);
  EXPECT_FALSE(ec);
  // The old and the new name must read the same value.
  EXPECT_EQ(tree.attribute(ZOTREE_ATTR_CLIENT_DATA, ec), 1234u);
  ASSERT_FALSE(tree.extract(5));
  EXPECT_EQ(collect_clean(tree.children(2)), (Nodes{3, 4, 6}));
  // Behaves as remove_peers does: pages 8 and 9 go, and their parent 7 stays without children.
  EXPECT_EQ(tree.erase(8, 2, ec), 2u);
  EXPECT_EQ(collect_clean(tree.children(7)), Nodes{});
  Nodes freed;
  ASSERT_FALSE(tree.on_node_freed([&](uint32_t index) { return freed.push_back(index), 0; }));
  EXPECT_FALSE(tree.free(7));
  // Node 7 lost its pages above, so it is reported alone.
  EXPECT_EQ(freed, Nodes{7});
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#elif defined(_MSC_VER)
#pragma warning(pop)
#endif
}

// ---- View ----

TEST(HppView, PointsIntoItsBytesAcrossGrowthAndCopies) {
  wvtreen::view v;
  v.show_only({0, 2}).pages_per_row(4);
  EXPECT_TRUE(v.shows(0));
  EXPECT_FALSE(v.shows(1));
  EXPECT_EQ(v.get()->pagesPerRow, 4);
  EXPECT_EQ(v.get()->nodeFlagCount, 0u);

  EXPECT_TRUE(v.expanded(9)); // no byte: expanded
  // Index 9 needs ten bytes, 0 to 9. Growth may move the storage, so the pointer in the C struct
  // has to be set again, which the pointer comparison below checks.
  ASSERT_FALSE(v.expand(9, false));
  EXPECT_FALSE(v.expanded(9));
  EXPECT_TRUE(v.expanded(5)); // bytes added by growth stay expanded
  EXPECT_EQ(v.get()->nodeFlagCount, 10u);
  EXPECT_EQ(v.get()->nodeFlags, v.bytes().data());

  wvtreen::view copy = v;
  // A copy that kept the source's pointer would read and write the flags of another view, and
  // would dangle once that view was gone.
  EXPECT_EQ(copy.get()->nodeFlags, copy.bytes().data());
  EXPECT_NE(copy.get()->nodeFlags, v.get()->nodeFlags);
  wvtreen::view moved = std::move(copy);
  EXPECT_EQ(moved.get()->nodeFlags, moved.bytes().data());
  EXPECT_FALSE(moved.expanded(9));

  ASSERT_FALSE(v.cover(12, false)); // new bytes collapsed, old ones kept
  EXPECT_TRUE(v.expanded(5));
  EXPECT_FALSE(v.expanded(9));
  EXPECT_FALSE(v.expanded(11));
  // Four bytes cover indices 0 to 3. Node 9 loses its collapsed byte and falls back to the default
  // for nodes without one.
  ASSERT_FALSE(v.cover(4, false)); // dropped bytes: expanded again
  EXPECT_TRUE(v.expanded(9));

  // The library writes the same bytes through the flag calls.
  wvtreen::tree tree = make_tree("1(0 0)");
  // The four bytes left by the last cover call include index 2, so this node has a byte for the
  // library to write.
  ASSERT_FALSE(tree.set_flag(2, ZOTREE_VIEW_EXPANDED, true, &v));
  EXPECT_TRUE(v.expanded(2));
  std::error_code ec;
  EXPECT_TRUE(tree.test_flag(2, ZOTREE_VIEW_EXPANDED, ec, &v));
}

// ---- Text ----

TEST(HppText, GrowsToTheWholeText) {
  wvtreen::tree tree = make_tree("1(0 0)");
  std::error_code ec;
  EXPECT_EQ(tree.text(3, "page @N", ec), "page 3");
  EXPECT_FALSE(ec);
  const std::string long_text(1000, 'x');
  // The result is 1,001 characters, the last being the node number put in for @N, so a text cut to
  // a fixed buffer would fail.
  EXPECT_EQ(tree.text(3, (long_text + "@N").c_str(), ec), long_text + "3");
  // Only the leading node number and colon are compared, which leaves the wording of the counts
  // free to change.
  EXPECT_EQ(tree.text(1, "COUNTS", ec).substr(0, 2), "1:");
  tree.text(77, "COUNTS", ec);
  EXPECT_EQ(ec, wvtreen::status::bad_parameter);
}

} // namespace
