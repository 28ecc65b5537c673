// Test support: trees of any shape built through internal record creation,
// an independent structural model, and the invariant checker that every edit
// test runs.
#ifndef WVTREEN_TESTS_TREE_FIXTURE_H
#define WVTREEN_TESTS_TREE_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "wvtreen.h"

// Builds a tree in a fresh handle from an outline: a level digit, optionally
// followed by its children in parentheses, separated by spaces, e.g.
// "2(1(0 0) 1 1(0))" is a root of level 2 with three level-1 branches
// holding 2, 0 and 1 pages. The root is index 1; the other nodes get 2, 3,
// ... in pre-order and are placed with put children, so counts and marks are
// those of real edits. nextIndex is raised past the last index. Returns the
// indices in pre-order (the root first); aborts the test on failure.
std::vector<uint32_t> build_tree(ZoTree *tree, const char *outline);

// Creates one node in no child list (flags clear, as ZoTreeNodeNew makes
// them) of any level, level 1 included, with the next
// free index, bypassing the pool's level rule, and returns its index.
uint32_t make_node(ZoTree *tree, uint32_t level);

// Renders the sub-tree of top from the records alone (no library walks):
// "1(2(4 5) 3)" lists indices, children in parentheses.
std::string shape(ZoTree *tree, uint32_t top = 1);

// Pre-order of the sub-tree of top, read from the records alone.
std::vector<uint32_t> preorder_model(ZoTree *tree, uint32_t top = 1);

// Verifies the sub-tree of top: every child names its parent and has its
// detached flag clear, strict levels, every levelCount equals the real
// number of descendants, childCount <= childCapacity, and every cached value
// (slotHint, leadIn) below every validUpTo mark is correct. Returns "" when
// sound, else a description of the first faults found.
std::string check_tree(ZoTree *tree, uint32_t top = 1);

#define EXPECT_TREE_OK(tree) EXPECT_EQ(check_tree(tree), "")
#define ASSERT_TREE_OK(tree) ASSERT_EQ(check_tree(tree), "")

#endif
