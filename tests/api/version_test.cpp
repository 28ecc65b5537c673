// wvtreenVersion: the library's version at run time, in numbers and text
// that agree with each other and with the header the library was built with.
#include <gtest/gtest.h>

#include <string>

#include "wvtreen.h"

#if !defined(_WIN32)
namespace {

TEST(Version, NumbersAndTextAgreeWithTheHeader) {
  int32_t major = -1, minor = -1, patch = -1;
  const char *text = wvtreenVersion(&major, &minor, &patch);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(major, WVTREEN_VERSION_MAJOR);
  EXPECT_EQ(minor, WVTREEN_VERSION_MINOR);
  EXPECT_EQ(patch, WVTREEN_VERSION_PATCH);
  EXPECT_EQ(std::string(text),
            std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch));
  EXPECT_STREQ(text, WVTREEN_VERSION_STRING);
}

TEST(Version, EachNumberMayBeLeftOut) {
  int32_t minor = -1;
  EXPECT_STREQ(wvtreenVersion(nullptr, &minor, nullptr), WVTREEN_VERSION_STRING);
  EXPECT_EQ(minor, WVTREEN_VERSION_MINOR);
  EXPECT_STREQ(wvtreenVersion(nullptr, nullptr, nullptr), WVTREEN_VERSION_STRING);
}

} // namespace
#endif
