// wvtreen_status.h: a status's text through one inline helper, natively
// through wvtreenLoadString and on Windows through the string table of the
// module that holds ZoTreeNew (this program, which links the static library
// with the table).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wvtreen.h"
#include "wvtreen_status.h"

namespace {

std::string text_of(int32_t status) {
  char text[128] = "x";
  int32_t n = wvtreen_status_text(status, text, int32_t(sizeof text));
  EXPECT_EQ(n, int32_t(std::strlen(text))) << status;
  return text;
}

TEST(StatusText, EveryCodeAndItsIdGiveTheLibrarysText) {
  EXPECT_EQ(text_of(ZOTREE_E_EOF), "Got to end of file before done.");
  EXPECT_EQ(text_of(ZOTREE_E_NOMEM), "Not enough memory.");
  EXPECT_EQ(text_of(ZOTREE_E_PARAM), "Bad parameter.");
  EXPECT_EQ(text_of(ZOTREE_E_TAG), "Tag not found.");
  EXPECT_EQ(text_of(ZOTREE_E_PATH), "Path is bad.");
  EXPECT_EQ(text_of(ZOTREE_E_NOTFOUND), "File not found.");
  EXPECT_EQ(text_of(ZOTREE_E_NODELETE), "Can't delete file.");
  EXPECT_EQ(text_of(ZOTREE_E_STALE), "Operation failed.  Update local tree cache and try again.");
  EXPECT_EQ(text_of(ZOTREE_E_INTERNAL), "Internal Zorvane Error.");
  EXPECT_EQ(text_of(4501), "Bad parameter.");
}

TEST(StatusText, UnknownCodesAreEmptyAndSmallBuffersCut) {
  EXPECT_EQ(text_of(0), "");
  EXPECT_EQ(text_of(-4503), "");
  EXPECT_EQ(text_of(1), "");
  EXPECT_EQ(text_of(INT32_MIN), "");
  char cut[5] = "xxxx";
  EXPECT_EQ(wvtreen_status_text(ZOTREE_E_PARAM, cut, 5), 4);
  EXPECT_STREQ(cut, "Bad ");
  char one[1] = {'x'};
  EXPECT_EQ(wvtreen_status_text(ZOTREE_E_PARAM, one, 1), 0);
  EXPECT_EQ(one[0], '\0');
  char untouched[4] = "xyz";
  EXPECT_EQ(wvtreen_status_text(ZOTREE_E_PARAM, untouched, 0), 0);
  EXPECT_EQ(wvtreen_status_text(ZOTREE_E_PARAM, untouched, -3), 0);
  EXPECT_STREQ(untouched, "xyz");
  EXPECT_EQ(wvtreen_status_text(ZOTREE_E_PARAM, nullptr, 8), 0);
}

} // namespace
