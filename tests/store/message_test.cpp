// The tree's message receiver: the default standard error line, a client's
// handler for one tree, and silence. Native only: the DLL shows a box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/localize.h"
#include "wvtreen.h"

#if !defined(_WIN32)

namespace {

struct Received {
  std::vector<std::string> messages; // "caption|text"
};

void ZOTREE_CALL collect(void *context, const char *caption, const char *text) {
  static_cast<Received *>(context)->messages.push_back(std::string(caption) + "|" + text);
}

class StoreMessages : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(ZoTreeNew(&tree), 0);
    ASSERT_EQ(ZoTreeNew(&other), 0);
  }
  void TearDown() override {
    loc_clear_translations();
    ZoTreeDone(tree);
    ZoTreeDone(other);
  }
  // Asks tree for the level of a node it does not hold; returns what
  // reached standard error.
  std::string bad_node_stderr(ZoTree *t, uint32_t index) {
    uint8_t level = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZoTreeGetLevel(t, index, &level), ZOTREE_E_PARAM);
    return testing::internal::GetCapturedStderr();
  }
  ZoTree *tree = nullptr;
  ZoTree *other = nullptr;
};

TEST_F(StoreMessages, DefaultIsOneLineOnStandardError) {
  EXPECT_EQ(bad_node_stderr(tree, 7), "ZoTreeNodeLock: Bad node! (index 7).\n");
}

TEST_F(StoreMessages, HandlerReceivesTheMessageOfItsTreeOnly) {
  Received received;
  ASSERT_EQ(wvtreenSetMessageHandler(tree, collect, &received), 0);
  EXPECT_EQ(bad_node_stderr(tree, 7), "");
  EXPECT_EQ(bad_node_stderr(tree, 4294967295u), "");
  EXPECT_EQ(received.messages, (std::vector<std::string>{"ZoTreeNodeLock|Bad node! (index 7).",
                                                         "ZoTreeNodeLock|Bad node! (index 4294967295)."}));
  // The other tree keeps the default: nothing is shared between handles.
  EXPECT_EQ(bad_node_stderr(other, 9), "ZoTreeNodeLock: Bad node! (index 9).\n");
  EXPECT_EQ(received.messages.size(), 2u);
}

TEST_F(StoreMessages, HandlerGetsTheTranslatedText) {
  ASSERT_TRUE(loc_set_translation("Bad node! (index %ld).", "Noeud %u inconnu."));
  Received received;
  ASSERT_EQ(wvtreenSetMessageHandler(tree, collect, &received), 0);
  bad_node_stderr(tree, 12);
  EXPECT_EQ(received.messages, std::vector<std::string>{"ZoTreeNodeLock|Noeud 12 inconnu."});
}

TEST_F(StoreMessages, NullHandlerSilencesAndALaterOneTakesOver) {
  ASSERT_EQ(wvtreenSetMessageHandler(tree, nullptr, nullptr), 0);
  EXPECT_EQ(bad_node_stderr(tree, 7), "");
  Received received;
  ASSERT_EQ(wvtreenSetMessageHandler(tree, collect, &received), 0);
  bad_node_stderr(tree, 8);
  EXPECT_EQ(received.messages, std::vector<std::string>{"ZoTreeNodeLock|Bad node! (index 8)."});
}

TEST_F(StoreMessages, NullTreeIsABadParameter) {
  Received received;
  EXPECT_EQ(wvtreenSetMessageHandler(nullptr, collect, &received), ZOTREE_E_PARAM);
  EXPECT_EQ(wvtreenSetMessageHandler(nullptr, nullptr, nullptr), ZOTREE_E_PARAM);
}

} // namespace

#endif
