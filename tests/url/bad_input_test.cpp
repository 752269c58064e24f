// Input that is not a well-formed URL string: invalid UTF-8, NUL bytes, and
// megabyte inputs of the shapes that make careless parsers slow (path
// popping, credential and port scanning, host processing). Every one must
// come back as a URL or a failure; the expected answers are the standard's.
#include <gtest/gtest.h>

#include <string>

#include "url/url.h"

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, 120)) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return text.size() > 120 ? out + "... (" + std::to_string(text.size()) + " bytes)" : out;
}

constexpr std::string_view fffd = "%EF%BF%BD";  // U+FFFD, percent-encoded

struct href_case {
  std::string input;
  std::string href;  // empty: the input must fail
};

void expect_hrefs(const std::vector<href_case>& cases, const url::url_record* base = nullptr) {
  for (const auto& c : cases) {
    const auto result = url::parse(c.input, base);
    if (c.href.empty()) {
      EXPECT_FALSE(result.has_value()) << shown(c.input) << ": expected failure, got " << shown(result->href());
    } else if (!result) {
      ADD_FAILURE() << shown(c.input) << ": expected " << shown(c.href) << ", got failure ("
                    << result.error().message() << ")";
    } else {
      // Not EXPECT_EQ: it would print both megabyte strings in full.
      EXPECT_TRUE(c.href == result->href())
          << shown(c.input) << ": expected " << shown(c.href) << ", got " << shown(result->href());
    }
  }
}

TEST(BadInput, InvalidUtf8IsReadAsReplacementCharacters) {
  const std::string r(fffd);
  expect_hrefs({
      {"http://h/\xFF", "http://h/" + r},
      {"http://h/\xC3", "http://h/" + r},              // truncated at the end
      {"http://h/\xE2\x82x", "http://h/" + r + "x"},   // truncated before an ASCII byte
      {"http://h/\xED\xA0\x80", "http://h/" + r + r + r},  // a surrogate: three maximal subparts
      {"http://h/\xF4\x90\x80\x80", "http://h/" + r + r + r + r},  // above U+10FFFF
      {"http://h/\xC0\xAF", "http://h/" + r + r},      // overlong "/"
      {"http://h/\xC3\xA9\xFF", "http://h/%C3%A9" + r},
      {"http://h/?\xFF#\xFF", "http://h/?" + r + "#" + r},
      {"http://\xFFuser:\xFEpass@h/", "http://" + r + "user:" + r + "pass@h/"},
      {"sc:\xFF", "sc:" + r},
      {"sc://\xFF/", "sc://" + r + "/"},
      // U+FFFD is disallowed in a domain, raw or percent-encoded.
      {"http://\xFF/", ""},
      {"http://h%FF/", ""},
      {"http://h%C3/", ""},
      // An invalid byte is not a scheme code point.
      {"\xFFhttp://h/", ""},
      {"ht\xFFtp://h/", ""},
  });
}

TEST(BadInput, NulBytesAreEncodedOrRejected) {
  using namespace std::string_literals;
  expect_hrefs({
      {"http://h/a\0b"s, "http://h/a%00b"},
      {"http://h/?\0#\0x"s, "http://h/?%00#%00x"},
      {"http://h/?\0#\0"s, "http://h/?%00#"},
      {"\0\0http://h/\0\0"s, "http://h/"},  // C0 controls at either end are stripped
      {"sc:\0"s + "x", "sc:%00x"},
      {"http://u\0:p\0@h/"s, "http://u%00:p%00@h/"},
      {"http://h\0/"s, ""},
      {"http://h%00/"s, ""},
      {"sc://h\0/"s, ""},
      {"http://h:8\0/"s, ""},
      {"ht\0tp://h/"s, ""},
  });
}

constexpr std::size_t megabyte = std::size_t{1} << 20;

TEST(BadInput, MegabytePathsCollapseOrEncode) {
  expect_hrefs({
      {"http://h/" + repeat("../", megabyte / 3), "http://h/"},
      {"http://h/" + repeat("%2e%2e/", megabyte / 7), "http://h/"},
      {"http://h/" + repeat(".%2E/", megabyte / 5), "http://h/"},
      {"http://h/" + repeat("a/../", megabyte / 5), "http://h/"},
      {"http://h/" + repeat("./", megabyte / 2), "http://h/"},
      {"http://h" + repeat("\\..", megabyte / 3), "http://h/"},
      {"http://h/" + repeat("a/", megabyte / 4) + repeat("../", megabyte / 4), "http://h/"},
      {"file:///" + repeat("C|/../", megabyte / 6), "file:///C:/"},
      {"http://h/" + repeat("/", megabyte), "http://h/" + repeat("/", megabyte)},
      {"sc:" + repeat("/a/..", megabyte / 5) + "//x", "sc:/.//x"},
      {"http://h/" + repeat("%", megabyte), "http://h/" + repeat("%", megabyte)},
      {"http://h/" + repeat("\xFF", megabyte), "http://h/" + repeat(fffd, megabyte)},
      {"http://h/" + std::string(megabyte, '\0') + "x", "http://h/" + repeat("%00", megabyte) + "x"},
      {"http://h/" + repeat("\ta\n", megabyte / 3), "http://h/" + repeat("a", megabyte / 3)},
      {"sc:" + repeat("a ", megabyte / 2) + "?", "sc:" + repeat("a ", megabyte / 2 - 1) + "a%20?"},
      {"http://h/?" + repeat("&", megabyte), "http://h/?" + repeat("&", megabyte)},
      {"http://h/#" + repeat("#", megabyte), "http://h/#" + repeat("#", megabyte)},
      {repeat(" ", megabyte) + "http://h/" + repeat(" ", megabyte), "http://h/"},
  });
}

TEST(BadInput, MegabyteRelativeReferencesStayOnTheBase) {
  const auto base = url::parse("http://h/a/b/c?q#f");
  ASSERT_TRUE(base.has_value());
  expect_hrefs({
                   {repeat("../", megabyte / 3), "http://h/"},
                   {repeat("./", megabyte / 2), "http://h/a/b/"},
                   {repeat("?", megabyte), "http://h/a/b/c" + repeat("?", megabyte)},
                   {repeat("/", 2) + repeat("a", megabyte), "http://" + repeat("a", megabyte) + "/"},
               },
               &*base);
}

TEST(BadInput, MegabyteAuthoritiesParseOrFail) {
  expect_hrefs({
      {"http://" + repeat("@", megabyte) + "h/", "http://" + repeat("%40", megabyte - 1) + "@h/"},
      {"http://" + repeat("a@", megabyte / 2) + "h/", "http://" + repeat("a%40", megabyte / 2 - 1) + "a@h/"},
      {"http://" + repeat(":", megabyte) + "@h/", "http://:" + repeat("%3A", megabyte - 1) + "@h/"},
      {"http://" + repeat("@", megabyte), ""},  // nothing after the last "@"
      {"http://h:" + repeat("0", megabyte) + "80/", "http://h/"},
      {"http://h:" + repeat("0", megabyte) + "8080/", "http://h:8080/"},
      {"http://h:" + repeat("9", megabyte) + "/", ""},
      {"http://" + repeat("a", megabyte) + "/", "http://" + repeat("a", megabyte) + "/"},
      {"http://" + repeat("A.", megabyte / 2) + "/", "http://" + repeat("a.", megabyte / 2) + "/"},
      {"http://" + repeat("%41", megabyte / 3) + "/", "http://" + repeat("a", megabyte / 3) + "/"},
      {"http://" + repeat("1.", megabyte / 2) + "1/", ""},
      {"http://" + repeat("9", megabyte) + "/", ""},
      {"http://0x" + repeat("0", megabyte) + "1/", "http://0.0.0.1/"},
      {"http://[" + repeat(":", megabyte) + "]/", ""},
      {"http://[" + repeat("1:", megabyte / 2) + "]/", ""},
      {"http://[" + repeat("[", megabyte), ""},
      {"sc://" + repeat("a", megabyte) + "/", "sc://" + repeat("a", megabyte) + "/"},
  });
}

TEST(BadInput, MegabyteInternationalHostsParseOrFail) {
  // Many short non-ASCII labels: the IDNA processing runs per label.
  const std::size_t labels = megabyte / 3;
  expect_hrefs({
      {"http://" + repeat("\xC3\xA9.", labels) + "/", "http://" + repeat("xn--9ca.", labels) + "/"},
      {"http://" + repeat("%C3%A9.", labels / 2) + "/", "http://" + repeat("xn--9ca.", labels / 2) + "/"},
      {"http://" + repeat("\xE3\x80\x82" "a", megabyte / 4) + "/", "http://" + repeat(".a", megabyte / 4) + "/"},
      {"http://" + repeat("\xD7\x90.", labels) + "/", "http://" + repeat("xn--4db.", labels) + "/"},
      // One long label: beyond what UTS #46 processing will convert.
      {"http://" + repeat("\xC3\xA9", megabyte / 2) + "/", ""},
      {"http://" + repeat("\xEF\xBF\xBD", megabyte / 3) + "/", ""},
  });
}

TEST(BadInput, BidiRuleReachesAcrossTheWholeOfALongDomain) {
  // A right-to-left label makes the whole domain a bidi domain, so a label
  // that breaks the bidi rule fails it however far away it is; without the
  // right-to-left label nothing is checked.
  const std::string filler = repeat("\xC3\xA9.", 4000);
  const std::string rtl = "\xD7\x90.";  // Hebrew alef
  expect_hrefs({
      {"http://" + rtl + filler + "1a/", ""},
      {"http://1a." + filler + rtl + "x/", ""},
      {"http://1a." + filler + "x/", "http://1a." + repeat("xn--9ca.", 4000) + "x/"},
      {"http://" + rtl + filler + "a1/", "http://xn--4db." + repeat("xn--9ca.", 4000) + "a1/"},
  });
}

}  // namespace
