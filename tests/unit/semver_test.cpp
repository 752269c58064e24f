#include "shell/semver.h"

#include <gtest/gtest.h>

namespace {

struct semver_case {
  const char* text;
  bool valid;
  const char* reads_back;  // the dotted form, when valid
};

TEST(Semver, ParsesAndReadsBack) {
  const semver_case cases[] = {
      {"0.1.0", true, "0.1.0"},
      {"1.2.3-beta.1+build.5", true, "1.2.3-beta.1+build.5"},
      {"10.20.30+meta", true, "10.20.30+meta"},
      {"1.0.0-0A.is.legal", true, "1.0.0-0A.is.legal"},
      {"", false, ""},
      {"1.0", false, ""},
      {"1.0.0.0", false, ""},
      {"01.1.0", false, ""},
      {"1.a.0", false, ""},
      {"1.0.0-", false, ""},
      {"1.0.0-01", false, ""},
      {"1.0.0+", false, ""},
      {"1.0.0-a..b", false, ""},
      {"-1.0.0", false, ""},
      {"99999999999999999999.0.0", false, ""},
  };
  for (const auto& c : cases) {
    auto v = shell::semver::parse(c.text);
    EXPECT_EQ(v.has_value(), c.valid) << "\"" << c.text << "\"";
    if (v && c.valid) {
      EXPECT_EQ(v->to_string(), c.reads_back);
    }
    if (!v) {
      EXPECT_FALSE(v.error().text.empty()) << "a failure carries a text";
    }
  }
}

TEST(Semver, SplitsComponents) {
  auto v = shell::semver::parse("0.1.0");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 1u);
  EXPECT_EQ(v->patch, 0u);
  EXPECT_TRUE(v->pre.empty());
  EXPECT_TRUE(v->build.empty());
}

}  // namespace
