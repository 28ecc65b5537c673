// Node text: templates, tokens, sizes and rooms, the counts dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "platform/localize.h"
#include "support/tree_fixture.h"
#include "wvtreen.h"
#include "wvtreen_deep.h"

namespace {

// Root 1 (level 2): section 2 with pages 3 4 5, section 6 with pages 7 8.
class Text : public ::testing::Test {
protected:
  ZoTree *tree = nullptr;
  void SetUp() override {
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    build_tree(tree, "2(1(0 0 0) 1(0 0))");
  }
  void TearDown() override {
    loc_clear_translations();
    ZoTreeDone(tree);
  }
  std::string expand(uint32_t node, const char *templ, int32_t size = 0) {
    std::vector<char> out(size > 0 ? size_t(size) + 8 : 1024, '#');
    EXPECT_EQ(ZoTreeStringEx(tree, node, out.data(), size, templ, nullptr, ""), 0) << templ;
    if (size > 0) {
      for (size_t i = size_t(size); i < out.size(); ++i) EXPECT_EQ(out[i], '#') << "written past size";
    }
    return out.data();
  }
};

TEST_F(Text, Templates) {
  struct Case {
    uint32_t node;
    const char *templ;
    const char *text;
  } cases[] = {
      {8, "", ""},
      {8, "plain text", "plain text"},
      {8, "@0", "2"}, // 1-based slot of page 8 in section 6
      {8, "@01", "2"},
      {8, "@00", "1"},
      {8, "@02", "5"}, // fifth page of the whole tree
      {8, "@1", "2"},  // section 6 is the root's second
      {8, "@10", "2"}, // pages of section 6
      {8, "@20", "5"},
      {8, "@21", "2"},
      {8, "@123", "23"}, // "@12" then a plain "3"
      {8, "#0/#10", "2/2"},
      {3, "@0 @02 @1", "1 1 1"},
      {2, "@0", "1"}, // down through first children
      {1, "@0 @1", "1 1"},
      {8, "@", "@"},
      {8, "@x", "@x"},
      {8, "@5", "@5"}, // no level-5 node on the line
      {5, "@9 #3", "@9 #3"},
      {8, "TreeVersion", "0"},
      {8, "treeversion", "0"},
      {8, "TREEVERSION", "0"},
      {8, "v.TreeVersion.", "v.0."},
      {8, "TreeVersio", "TreeVersio"},
      {8, "counts", "counts"},
      {8, "COUNTS ", "COUNTS "},
      {8, "Page @0 of @10 (@N)", "Page 2 of 2 (8)"},
      // The index tokens do not read the node: 255 is not in the tree.
      {255, "@n #n @N #N", "ff ff 255 255"},
  };
  for (const Case &c : cases) EXPECT_EQ(expand(c.node, c.templ), c.text) << c.templ;
  char out[8] = "xxx";
  EXPECT_EQ(ZoTreeString(tree, 8, out, nullptr), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(ZoTreeString(tree, 8, out, "@0"), 0);
  EXPECT_STREQ(out, "2");
}

TEST_F(Text, Sizes) {
  struct Case {
    uint32_t node;
    const char *templ;
    int32_t size;
    const char *text;
  } cases[] = {
      {8, "abcdefghijklmnopqrst", 10, "abcdefghi"},
      {8, "abc", 1, ""},
      {255, "ab@N", 6, "ab255"},
      {123456, "ab@N", 6, "ab123"}, // room 4: the token's text is cut
      {255, "ab@N", 5, "ab@N"},     // room 3: no token, plain characters
      {255, "abcd@N", 6, "abcd@"},
      {8, "@0@0@0", 5, "22@0"}, // rooms 5 and 4 expand, room 3 does not
  };
  for (const Case &c : cases) EXPECT_EQ(expand(c.node, c.templ, c.size), c.text) << c.templ << " " << c.size;
}

// Without a size tokens expand throughout, however long the template.
TEST_F(Text, NoSizeExpandsTokensThroughout) {
  std::string templ(300, '.');
  templ += "@N";
  EXPECT_EQ(expand(8, templ.c_str()), std::string(300, '.') + "8");
}

TEST_F(Text, BadArguments) {
  char out[16];
  EXPECT_EQ(ZoTreeStringEx(tree, 8, nullptr, 0, "x", nullptr, ""), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeStringEx(tree, 8, out, -1, "x", nullptr, ""), ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeString(tree, 8, nullptr, "x"), ZOTREE_E_PARAM);
  int32_t consumed = 0;
  uint32_t byteLength = 0;
  EXPECT_EQ(ZoTreeStringToken(tree, 8, nullptr, 16, "@N", nullptr, nullptr, &consumed, &byteLength),
            ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeStringToken(tree, 8, out, 16, "@N", nullptr, nullptr, nullptr, &byteLength),
            ZOTREE_E_PARAM);
  EXPECT_EQ(ZoTreeStringToken(tree, 8, out, 16, "@N", nullptr, nullptr, &consumed, nullptr), ZOTREE_E_PARAM);
}

TEST_F(Text, NoScratchGivesNotEnoughMemory) {
  char out[16] = "xxx";
  fault_arm(1);
  EXPECT_EQ(ZoTreeStringEx(tree, 8, out, 0, "@N", nullptr, ""), ZOTREE_E_NOMEM);
  fault_disarm();
  EXPECT_STREQ(out, "");
}

// ---- The token expander ----

TEST_F(Text, TokenRoomsAndResults) {
  struct Case {
    uint32_t node;
    int32_t room;
    const char *templ;
    int32_t status, consumed;
    const char *text; // null: output untouched
  } cases[] = {
      {123456, 16, "@Nxyz", 0, 2, "123456"},
      {123456, 4, "@N", 0, 2, "123"}, // cut, never past the room
      {123456, 3, "@N", 0, 0, ""},
      {123456, 1, "@N", 0, 0, ""},
      {123456, 0, "@N", 0, 0, nullptr},
      {123456, -5, "@N", 0, 0, nullptr},
      {8, 16, "@10", 0, 3, "2"},
      {8, 16, "@0x", 0, 2, "2"},
      {8, 16, "@5", ZOTREE_E_PATH, 0, ""},
      {8, 16, "x@0", 0, 0, ""},
      {8, 16, "TREEVERSIONs", 0, 11, "0"},
      {8, 16, "treeVer", 0, 0, ""},
      {8, 16, nullptr, 0, 0, ""},
  };
  for (const Case &c : cases) {
    char out[16];
    std::memset(out, '#', sizeof out);
    int32_t consumed = -1;
    uint32_t byteLength = 99;
    EXPECT_EQ(ZoTreeStringToken(tree, c.node, out, c.room, c.templ, nullptr, nullptr, &consumed, &byteLength),
              c.status)
        << c.templ << " room " << c.room;
    EXPECT_EQ(consumed, c.consumed) << c.templ << " room " << c.room;
    EXPECT_EQ(byteLength, 0u);
    if (c.text) {
      EXPECT_STREQ(out, c.text) << c.templ << " room " << c.room;
    } else {
      EXPECT_EQ(out[0], '#') << "room " << c.room;
    }
    for (int32_t i = c.room > 0 ? c.room : 0; i < 16; ++i) EXPECT_EQ(out[i], '#') << "past room " << c.room;
  }
}

TEST_F(Text, TranslatedVersionKeyword) {
  loc_set_translation("TreeVersion", "Fassung");
  EXPECT_EQ(expand(8, "Fassung"), "0");
  EXPECT_EQ(expand(8, "FASSUNG"), "0");
  // A keyword shorter than 11 characters must end the template.
  EXPECT_EQ(expand(8, "Fassung!"), "Fassung!");
  EXPECT_EQ(expand(8, "TreeVersion"), "TreeVersion");
  loc_set_translation("TreeVersion", "Baumversionsnummer");
  EXPECT_EQ(expand(8, "baumversionXYZ"), "0XYZ"); // 11 characters compared
}

// ---- The counts dump ----

// Counters restored from a stream stand exactly as written, so the dump's
// text is known.
TEST(TextCounts, DumpsTheCounters) {
  ZoTree *tree = nullptr;
  ASSERT_EQ(ZoTreeNew(&tree), 0);
  uint8_t stream[] = {
      0,    0,    0, 0, 2,  0, 40, 0, 0,  0,             // parent 0, level 2, index 40
      0,    0,    0, 0,                                  // no children
      11,   0,    0, 0, 12, 0, 0,  0, 13, 0, 0, 0,       // level 0: leadIn, levelCount, validUpTo
      21,   0,    0, 0, 22, 0, 0,  0, 23, 0, 0, 0,       // level 1
      7,    0,    0, 0,                                  // slotHint
      40,   0,    0, 0, 0,  0, 41, 0, 0,  0, 9, 0, 0, 0, // page 41, slotHint 9
      0x34, 0x12, 0, 0,
  };
  ASSERT_EQ(ZoDeepRestoreBytes(tree, stream, sizeof stream), 0);
  char out[64];
  EXPECT_EQ(ZoTreeString(tree, 40, out, "COUNTS"), 0);
  EXPECT_STREQ(out, "2:7\n1:21/22/23\n0:11/12/13");
  EXPECT_EQ(ZoTreeString(tree, 41, out, "COUNTS"), 0);
  EXPECT_STREQ(out, "9");
  // A size is honoured: cut and terminated.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(ZoTreeStringEx(tree, 40, out, 8, "COUNTS", nullptr, ""), 0);
  EXPECT_STREQ(out, "2:7\n1:2");
  EXPECT_EQ(out[8], '#');
  // A node that cannot be pinned: its status, the output untouched.
  std::strcpy(out, "kept");
  EXPECT_EQ(ZoTreeString(tree, 99, out, "COUNTS"), ZOTREE_E_PARAM);
  EXPECT_STREQ(out, "kept");
  ZoTreeDone(tree);
}

// The level-token walk ends on damaged lines: a parent of the wrong level,
// a cycle of parents, a branch that lists itself, a child a level too high.
TEST(TextDamaged, LevelTokensEndOnAnyTree) {
  struct Case {
    const char *what;
    std::vector<uint8_t> stream;
    uint32_t node;
    const char *templ;
  } cases[] = {
      {"parents in a cycle",
       {11,   0,    0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, //
        10,   0,    0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, //
        0x34, 0x12, 0, 0},
       10,
       "@1@3"},
      {"a branch that is its own child",
       {0,  0, 0, 0, 1,    0,    30, 0, 0, 0, 1, 0, 0, 0,       //
        0,  0, 0, 0, 0,    0,    0,  0, 0, 0, 0, 0, 0, 0, 0, 0, //
        30, 0, 0, 0, 0x34, 0x12, 0,  0},
       30,
       "@0"},
      {"a page that is its own parent",
       {12, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12, 0, 0},
       12,
       "@2"},
  };
  for (const Case &c : cases) {
    ZoTree *tree = nullptr;
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    ASSERT_EQ(ZoDeepRestoreBytes(tree, c.stream.data(), uint32_t(c.stream.size())), 0) << c.what;
    char out[32];
    EXPECT_EQ(ZoTreeString(tree, c.node, out, c.templ), 0) << c.what;
    EXPECT_STREQ(out, c.templ) << c.what;
    ZoTreeDone(tree);
  }
}

} // namespace
