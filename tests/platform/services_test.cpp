// Memory seam, number texts, translations and the message line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/alloc.h"
#include "platform/localize.h"
#include "platform/message.h"
#include "platform/numtext.h"

// ---- Allocation seam ----

class AllocSeam : public testing::Test {
protected:
  // The armed fault outlives the fixture, so it is cleared here even when an assertion ends a test
  // early.
  void TearDown() override { fault_disarm(); }
};

// Both kinds of allocation share one counter. With n = 2 the first local_alloc fails, although it
// is the first call of its kind.
TEST_F(AllocSeam, NthAllocationFailsWhicheverKindItIs) {
  for (uint32_t n = 1; n <= 4; ++n) {
    fault_arm(n);
    int64_t before = alloc_outstanding();
    // Calls alternate block, local, block, local.
    void *blocks[4];
    for (uint32_t i = 0; i < 4; ++i) {
      blocks[i] = i % 2 == 0 ? block_alloc(16, false) : local_alloc(16, false);
      EXPECT_EQ(blocks[i] == nullptr, i + 1 == n) << "n=" << n << " call " << i + 1;
      // Unlike the failure, which hits one call, the fired flag stays set. For n = 2 the four
      // calls give false, true, true, true.
      EXPECT_EQ(fault_fired(), i + 1 >= n) << "n=" << n << " call " << i + 1;
    }
    // The failed call is counted too, but it adds nothing to the outstanding total, which rises by
    // 3.
    EXPECT_EQ(fault_calls(), 4u);
    EXPECT_EQ(alloc_outstanding(), before + 3);
    // One of the four pointers is null. Releasing it has no effect, so the total drops by exactly
    // the three that succeeded.
    for (uint32_t i = 0; i < 4; ++i) i % 2 == 0 ? block_release(blocks[i]) : local_release(blocks[i]);
    EXPECT_EQ(alloc_outstanding(), before);
  }
}

TEST_F(AllocSeam, DisarmedNeverFailsAndRearmingResetsTheCount) {
  fault_arm(2);
  // This uses up the first of the two calls. If disarming kept the countdown, the first
  // local_alloc below would be the one to fail.
  block_release(block_alloc(8, false));
  fault_disarm();
  EXPECT_EQ(fault_calls(), 0u);
  EXPECT_FALSE(fault_fired());
  for (int i = 0; i < 5; ++i) {
    void *p = local_alloc(8, false);
    EXPECT_NE(p, nullptr);
    local_release(p);
  }
  // Calls are counted even while no fault is armed.
  EXPECT_EQ(fault_calls(), 5u);
  EXPECT_FALSE(fault_fired());
}

TEST_F(AllocSeam, ZeroFilledAndZeroSizedBlocks) {
  int64_t before = alloc_outstanding();
  unsigned char *b = static_cast<unsigned char *>(block_alloc(100, true));
  unsigned char *l = static_cast<unsigned char *>(local_alloc(100, true));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(l, nullptr);
  // The OR is 0 only when both bytes are 0, so one check covers both kinds.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[i] | l[i], 0) << i;
  // A request for 0 bytes still yields a real block: it is not null, it counts as outstanding and
  // it has to be released.
  void *empty = block_alloc(0, false);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(alloc_outstanding(), before + 3);
  block_release(b);
  local_release(l);
  block_release(empty);
  // Null releases must leave the total alone, or the final comparison would end below its start.
  block_release(nullptr);
  local_release(nullptr);
  EXPECT_EQ(alloc_outstanding(), before);
}

// ---- Number texts ----

TEST(NumberText, DecimalAndHexForms) {
  struct Case {
    uint32_t value;
    const char *decimal;
    const char *hex;
  } cases[] = {
      {0, "0", "0"},
      {1, "1", "1"},
      {9, "9", "9"},
      {10, "10", "a"},
      {255, "255", "ff"},
      {4096, "4096", "1000"},
      {2147483648u, "2147483648", "80000000"},
      {4294967295u, "4294967295", "ffffffff"},
  };
  using Service = char *(*)(char *, uint32_t);
  for (const Case &c : cases) {
    struct {
      Service service;
      // The first two services write decimal; the third writes lower-case hex with no prefix or
      // padding, so 255 becomes "ff".
      const char *expected;
    } forms[] = {{text_unsigned, c.decimal}, {text_level_count, c.decimal}, {text_node_index, c.hex}};
    for (const auto &form : forms) {
      // The longest text is ten digits plus the terminator, which leaves room to inspect the byte
      // after it.
      char buf[16];
      std::memset(buf, '#', sizeof buf);
      char *end = form.service(buf, c.value);
      EXPECT_STREQ(buf, form.expected) << c.value;
      // The result points at the terminator, so a caller can append there: buf + 3 for "255", buf
      // + 2 for "ff".
      EXPECT_EQ(end, buf + std::strlen(form.expected)) << c.value;
      // Nothing past the terminator is touched.
      EXPECT_EQ(end[1], '#') << c.value;
    }
  }
}

TEST(NumberText, NullDestinationWritesNothing) {
  EXPECT_EQ(text_unsigned(nullptr, 7), nullptr);
  EXPECT_EQ(text_level_count(nullptr, 7), nullptr);
  EXPECT_EQ(text_node_index(nullptr, 7), nullptr);
}

// ---- Translations ----

class Translations : public testing::Test {
protected:
  // Installed translations last beyond a single test on this thread and would otherwise change
  // later lookups.
  void TearDown() override { loc_clear_translations(); }
};

TEST_F(Translations, NoneByDefault) {
  const char *english = "Bad node! (index %u).";
  uint32_t size = 0;
  EXPECT_EQ(loc_lookup(english, &size), nullptr);
  // A miss still reports a size, that of the English text with its terminator, so the caller can
  // size a buffer for the text it falls back to.
  EXPECT_EQ(size, std::strlen(english) + 1);
  EXPECT_EQ(loc_lookup("", &size), nullptr);
  EXPECT_EQ(size, 1u);
  // A null text is measured like an empty one: just the terminator.
  EXPECT_EQ(loc_lookup(nullptr, &size), nullptr);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(loc_lookup(english, nullptr), nullptr);
}

TEST_F(Translations, InstalledOneIsFoundCopiedAndRemoved) {
  ASSERT_TRUE(loc_set_translation("Bad node!", "Mauvais noeud !"));
  ASSERT_TRUE(loc_set_translation("Other", "Autre"));
  uint32_t size = 0;
  const void *handle = loc_lookup("Bad node!", &size);
  ASSERT_NE(handle, nullptr);
  // On a hit the size belongs to the translation, not the key: 15 characters plus the terminator
  // make 16.
  EXPECT_EQ(size, std::strlen("Mauvais noeud !") + 1);
  char buf[32];
  EXPECT_EQ(loc_copy(buf, handle, size), buf);
  EXPECT_STREQ(buf, "Mauvais noeud !");
  // Whole-text keys only.
  EXPECT_EQ(loc_lookup("Bad node", &size), nullptr);
  EXPECT_EQ(size, std::strlen("Bad node") + 1);

  // Replacing keeps one entry; removing leaves the other.
  ASSERT_TRUE(loc_set_translation("Bad node!", "Schlecht"));
  // The handle can be read directly as the translated text.
  EXPECT_STREQ(static_cast<const char *>(loc_lookup("Bad node!", &size)), "Schlecht");
  // A null translation removes the entry.
  ASSERT_TRUE(loc_set_translation("Bad node!", nullptr));
  EXPECT_EQ(loc_lookup("Bad node!", &size), nullptr);
  EXPECT_NE(loc_lookup("Other", &size), nullptr);
}

TEST_F(Translations, CopyIsCutAndAlwaysTerminated) {
  ASSERT_TRUE(loc_set_translation("Hello", "Bonjour"));
  uint32_t size = 0;
  const void *handle = loc_lookup("Hello", &size);
  ASSERT_NE(handle, nullptr);
  // The size counts the whole buffer including the terminator. A size of 5 keeps four characters,
  // "Bonj"; 8 is the exact fit for "Bonjour"; 20 copies no more than the text has.
  struct Case {
    uint32_t size;
    const char *expected;
  } cases[] = {{1, ""}, {2, "B"}, {5, "Bonj"}, {8, "Bonjour"}, {20, "Bonjour"}};
  for (const Case &c : cases) {
    char buf[24];
    std::memset(buf, '#', sizeof buf);
    loc_copy(buf, handle, c.size);
    EXPECT_STREQ(buf, c.expected) << c.size;
    EXPECT_EQ(buf[std::strlen(c.expected) + 1], '#') << c.size;
  }
  char untouched = '#';
  // With size 0 there is no room even for a terminator, so nothing is written.
  loc_copy(&untouched, handle, 0);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(loc_copy(nullptr, handle, 4), nullptr);
  char buf[4] = "xyz";
  // A null handle copies as an empty text and still terminates the buffer.
  loc_copy(buf, nullptr, sizeof buf);
  EXPECT_STREQ(buf, "");
}

TEST_F(Translations, SeamRefusesNullKeyAndAFullTable) {
  EXPECT_FALSE(loc_set_translation(nullptr, "x"));
  // Static storage keeps the key texts valid through TearDown, whether or not the table copies
  // them.
  static char keys[64][8];
  int installed = 0;
  for (int i = 0; i < 64; ++i) {
    std::snprintf(keys[i], sizeof keys[i], "k%d", i);
    if (!loc_set_translation(keys[i], "v")) break;
    ++installed;
  }
  EXPECT_GT(installed, 0);
  // The loop has to stop on a refusal, which makes keys[installed] the refused key.
  EXPECT_LT(installed, 64);
  // A full table still answers for what it holds and still replaces.
  uint32_t size = 0;
  EXPECT_NE(loc_lookup(keys[installed - 1], &size), nullptr);
  // Replacing reuses the entry already held, so it needs no free space.
  EXPECT_TRUE(loc_set_translation(keys[0], "w"));
  // The refused key must have left no entry behind.
  EXPECT_EQ(loc_lookup(keys[installed], &size), nullptr);
}

TEST_F(Translations, InstalledOnlyOnTheInstallingThread) {
  ASSERT_TRUE(loc_set_translation("Hello", "Bonjour"));
  // Its own address serves as a non-null start value, so a null afterwards proves that the lookup
  // ran and found nothing.
  const void *seen_elsewhere = &seen_elsewhere;
  std::thread other([&] {
    uint32_t size = 0;
    seen_elsewhere = loc_lookup("Hello", &size);
  });
  // Joining first makes the other thread's write visible here.
  other.join();
  EXPECT_EQ(seen_elsewhere, nullptr);
}

// ---- Message line ----

// On Windows the message is a message box.
#if !defined(_WIN32)
TEST(MessageLine, OneLineOnStandardError) {
  testing::internal::CaptureStderr();
  show_message("Bad node! (index 7).", "ZoTreeNodeLock");
  // The second argument is printed first, as the prefix, and the line is ended for the caller.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZoTreeNodeLock: Bad node! (index 7).\n");

  testing::internal::CaptureStderr();
  // Null arguments print as empty texts, which leaves only the separator and the newline.
  show_message(nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), ": \n");
}
#endif
