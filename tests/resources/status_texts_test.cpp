// The status texts looked up natively: every status code's text, unknown
// ids, and cut or empty buffers.
#include <gtest/gtest.h>

#include <string>

#include <cstring>

#include "wvtreen.h"

// The native lookup; on Windows the texts are the DLL's string table, which
// the client test under tests/wine reads.
#if !defined(_WIN32)

TEST(StatusTexts, EveryCodeHasItsText) {
  struct Case {
    int32_t code;
    const char *text;
  } cases[] = {
      {ZOTREE_E_EOF, "Got to end of file before done."},
      {ZOTREE_E_NOMEM, "Not enough memory."},
      {ZOTREE_E_PARAM, "Bad parameter."},
      {ZOTREE_E_TAG, "Tag not found."},
      {ZOTREE_E_PATH, "Path is bad."},
      {ZOTREE_E_NOTFOUND, "File not found."},
      {ZOTREE_E_NODELETE, "Can't delete file."},
      {ZOTREE_E_STALE, "Operation failed.  Update local tree cache and try again."},
      {ZOTREE_E_INTERNAL, "Internal Zorvane Error."},
  };
  for (const Case &c : cases) {
    char buf[128];
    int32_t n = wvtreenLoadString(uint32_t(-c.code), buf, sizeof buf);
    EXPECT_STREQ(buf, c.text) << c.code;
    EXPECT_EQ(n, int32_t(std::strlen(c.text)));
  }
}

TEST(StatusTexts, UnknownIdsAndSmallSizes) {
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(wvtreenLoadString(1234, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");

  std::memcpy(buf, "xxxxxxx", 8);
  EXPECT_EQ(wvtreenLoadString(4501, buf, 5), 4);
  EXPECT_STREQ(buf, "Bad ");

  std::memcpy(buf, "xxxxxxx", 8);
  EXPECT_EQ(wvtreenLoadString(4501, buf, 1), 0);
  EXPECT_STREQ(buf, "");

  // A buffer as long as the text, or one longer: the text cut to fit the
  // terminating zero, nothing written past the buffer.
  const std::string text = "Bad parameter.";
  for (size_t size : {text.size(), text.size() + 1}) {
    std::string big(text.size() + 4, 'x');
    EXPECT_EQ(wvtreenLoadString(4501, big.data(), int32_t(size)), int32_t(size - 1));
    EXPECT_EQ(big.substr(0, size), text.substr(0, size - 1) + '\0');
    EXPECT_EQ(big.substr(size), std::string(big.size() - size, 'x'));
  }

  std::memcpy(buf, "xxxxxxx", 8);
  EXPECT_EQ(wvtreenLoadString(4501, buf, 0), 0);
  EXPECT_EQ(wvtreenLoadString(4501, buf, -3), 0);
  EXPECT_EQ(buf[0], 'x'); // nothing written
  EXPECT_EQ(wvtreenLoadString(4501, nullptr, 16), 0);
}

#endif
