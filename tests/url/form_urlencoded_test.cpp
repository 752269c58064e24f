// The application/x-www-form-urlencoded parser: bytes to ordered name-value
// pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url/url.h"

namespace {

using pairs = std::vector<url::query_pair>;

std::string show(const pairs& list) {
  std::string text = "[";
  for (const auto& [name, value] : list) text += " {\"" + name + "\", \"" + value + "\"}";
  return text + " ]";
}

struct form_case {
  std::string input;
  pairs expected;
};

const form_case cases[] = {
    {"", {}},
    {"&", {}},
    {"&&&", {}},
    {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
    // Order and repeats are kept.
    {"b=2&a=1&b=3", {{"b", "2"}, {"a", "1"}, {"b", "3"}}},
    // Empty sequences are skipped wherever they are.
    {"&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
    // A sequence splits at its first "="; without one the value is empty.
    {"a", {{"a", ""}}},
    {"a=", {{"a", ""}}},
    {"=b", {{"", "b"}}},
    {"=", {{"", ""}}},
    {"a==b=c", {{"a", "=b=c"}}},
    // "+" is a space; "%2B" is a plus.
    {"a+b=c+d", {{"a b", "c d"}}},
    {"a%2Bb=%2B", {{"a+b", "+"}}},
    // Percent-decoding after "+" replacement, in names and values alike.
    {"st%65p=%62rowser", {{"step", "browser"}}},
    {"%41%61=%7e", {{"Aa", "~"}}},
    {"%26=%3D", {{"&", "="}}},
    // A "%" without two hex digits after it stays as it is.
    {"a=%", {{"a", "%"}}},
    {"a=%4", {{"a", "%4"}}},
    {"a=%zz", {{"a", "%zz"}}},
    {"a=%4g1", {{"a", "%4g1"}}},
    {"a=100%", {{"a", "100%"}}},
    {"a=%%41", {{"a", "%A"}}},
    // Decoding happens once: "%2541" is "%41", not "A".
    {"a=%2541", {{"a", "%41"}}},
    // UTF-8, raw or percent-encoded.
    {"caf%C3%A9=\xC3\xA9t\xC3\xA9", {{"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9"}}},
    // Invalid UTF-8 becomes U+FFFD, one per maximal invalid subsequence.
    {"a=%FF", {{"a", "\xEF\xBF\xBD"}}},
    {"a=%C3", {{"a", "\xEF\xBF\xBD"}}},
    {"a=%C3%28", {{"a", "\xEF\xBF\xBD("}}},
    {"a=%E2%82", {{"a", "\xEF\xBF\xBD"}}},
    {"a=%ED%A0%80", {{"a", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},  // a surrogate
    {"a=%F0%9F%98%80", {{"a", "\xF0\x9F\x98\x80"}}},
    {"\xFF=\xFE", {{"\xEF\xBF\xBD", "\xEF\xBF\xBD"}}},
    // NUL is a byte like any other.
    {std::string("a=%00&b=\0", 9), {{"a", std::string(1, '\0')}, {"b", std::string(1, '\0')}}},
    // Nothing but "&" separates: ";" does not.
    {"a=1;b=2", {{"a", "1;b=2"}}},
};

TEST(FormUrlencoded, ParsesQueriesIntoOrderedPairs) {
  for (const auto& c : cases) {
    const pairs actual = url::parse_form_urlencoded(c.input);
    EXPECT_EQ(c.expected, actual) << "parsing \"" << c.input << "\": expected " << show(c.expected) << ", got "
                                  << show(actual);
  }
}

}  // namespace
