// The parts of IDNA processing that the WPT data reaches little or not at all:
// Punycode at its limits, NFC on sequences that reorder or do not compose,
// the bidi rule (the WPT's UTS #46 cases leave bidi out), the joiner rules,
// and the validity criteria for labels decoded from Punycode.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "url/idna.h"

namespace {

using url::idna::max_punycode_length;

// Wraps url::idna::to_ascii, which reports success as a bool and writes into an out-parameter, in
// an optional: a failing domain yields nullopt and whatever was written to out is dropped.
std::optional<std::string> to_ascii(std::string_view domain) {
  std::string out;
  if (!url::idna::to_ascii(domain, out)) return std::nullopt;
  return out;
}

// A failed encoding is recorded with EXPECT_TRUE rather than ASSERT, so the calling test goes on
// and gets whatever was written. This matters because encode is also called while building case
// tables and ACE labels.
std::string encode(std::u32string_view label) {
  std::string out;
  EXPECT_TRUE(url::idna::punycode_encode(label, out)) << "Punycode encoding failed";
  return out;
}

// Renders code points as space-separated "U+XXXX" so that a failing EXPECT_EQ prints readable code
// points instead of raw char32_t values. %04X pads to at least four digits (U+00E9). The 12-byte
// buffer holds the longest possible piece, " U+FFFFFFFF" (11 characters plus NUL).
std::string shown(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    char hex[12];
    std::snprintf(hex, sizeof hex, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
    out += hex;
  }
  return out;
}

TEST(Punycode, SamplesOfTheRfcEncodeAndDecode) {
  // RFC 3492, section 7.1, and the edges of the code space.
  const struct {
    std::u32string label;
    std::string encoded;
  } cases[] = {
      {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
       "egbpdaj6bu4bxfgehfvwxn"},
      {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
      {U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
      {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
      {U"-> $1.00 <-", "-> $1.00 <--"},
      {U"\U0010FFFF", "dn32g"},
      {U"\U0001F600A", "A-iv3s"},
  };
  // Each case is checked both ways: the label must encode to exactly the expected text, and that
  // text must decode back to the label. In "-> $1.00 <-" every code point is basic, so the
  // encoding is the input plus a trailing delimiter. In U+1F600 "A" the basic "A" moves in front
  // of the delimiter.
  for (const auto& c : cases) {
    EXPECT_EQ(c.encoded, encode(c.label)) << "encoding " << shown(c.label);
    std::u32string decoded;
    EXPECT_TRUE(url::idna::punycode_decode(c.encoded, decoded)) << "decoding " << c.encoded;
    // The comparison goes through shown() so that a mismatch lists code points.
    EXPECT_EQ(shown(c.label), shown(decoded)) << "decoding " << c.encoded;
  }
}

TEST(Punycode, InvalidOrOverflowingInputDoesNotDecode) {
  std::string beyond_unicode;
  // The encoder accepts 0x110000, one past U+10FFFF, so the resulting text is rejected only by the
  // decoder's range check. The ASSERT stops the test if that input cannot be built.
  ASSERT_TRUE(url::idna::punycode_encode(std::u32string(1, char32_t{0x110000}), beyond_unicode));
  const std::string cases[] = {
      "a!",                         // not a Punycode digit
      "\xC3\xA9",                   // not ASCII
      "-a",                         // a delimiter with nothing before it is read as a digit
      "b",                          // the number ends in the middle
      std::string(20, '9'),         // the number overflows 32 bits
      encode(U"\u00E9") + std::string(20, '9'),  // so does the number of a later code point
      beyond_unicode,               // decodes past U+10FFFF
  };
  // Every entry must be rejected. The message shows what was decoded anyway, to help locate the
  // failure.
  for (const auto& encoded : cases) {
    std::u32string decoded;
    EXPECT_FALSE(url::idna::punycode_decode(encoded, decoded)) << encoded << " decoded to " << shown(decoded);
  }
}

TEST(Punycode, ConversionStopsAtTheLengthLimit) {
  // Every code point is the non-basic é, so the whole label goes through delta encoding. A label
  // of exactly max_punycode_length code points must round-trip.
  const std::u32string longest(max_punycode_length, U'\u00E9');
  const std::string encoded = encode(longest);
  std::u32string decoded;
  EXPECT_TRUE(url::idna::punycode_decode(encoded, decoded));
  EXPECT_EQ(longest, decoded);

  std::string ignored;
  // One é past the limit and the encoder refuses.
  EXPECT_FALSE(url::idna::punycode_encode(longest + U'\u00E9', ignored));
  // A code point more than the limit, decoded: the basic code points of one
  // label with one inserted.
  const std::string inserted = encode(std::u32string(max_punycode_length - 1, U'a') + U'\u00E9');
  // Prepending "a" lengthens the run of basic code points before the delimiter while the deltas
  // stay the same. Decoding would then yield one code point more than the limit, and it must fail
  // even though "inserted" itself decodes.
  const std::string one_more = "a" + inserted;
  EXPECT_TRUE(url::idna::punycode_decode(inserted, decoded));
  EXPECT_FALSE(url::idna::punycode_decode(one_more, decoded)) << "decoded " << decoded.size() << " code points";
  // Here the basic part alone is one over the limit: max_punycode_length + 1 "a" characters, the
  // delimiter, and no deltas.
  EXPECT_FALSE(url::idna::punycode_decode(std::string(max_punycode_length + 1, 'a') + "-", decoded));

  // to_ascii enforces the same limit on a label. max_punycode_length "a" characters plus é is
  // limit + 1 code points and fails; one "a" fewer gives exactly the limit and converts.
  EXPECT_FALSE(to_ascii(std::string(max_punycode_length, 'a') + "\u00E9").has_value())
      << "a label one code point over the limit converts";
  EXPECT_TRUE(to_ascii(std::string(max_punycode_length - 1, 'a') + "\u00E9").has_value());
}

TEST(Nfc, ReordersComposesAndLeavesBlockedMarks) {
  const struct {
    std::u32string input;
    std::u32string nfc;
    std::string_view why;
  } cases[] = {
      {U"a\u0301\u0323", U"\u1EA1\u0301", "dot below (220) goes before acute (230), then composes with a"},
      {U"a\u0301\u0301", U"\u00E1\u0301", "the second acute is blocked by the first"},
      {U"\u1E9B\u0323", U"\u1E9B\u0323", "long s with dot above keeps its dot below apart"},
      {U"\u1100\u1161\u11A8", U"\uAC01", "Hangul L V T compose"},
      {U"\uAC00\u11A8", U"\uAC01", "an LV syllable takes a T"},
      {U"\uAC01\u11A8", U"\uAC01\u11A8", "an LVT syllable takes no further T"},
      {U"\u0958", U"\u0915\u093C", "composition exclusion"},
      {U"\u212B", U"\u00C5", "singleton decomposition"},
      {U"\u0344", U"\u0308\u0301", "non-starter decomposition"},
      {U"\u0B47\u0B3E", U"\u0B4B", "two starters compose"},
      {U"\u0B47\u0334\u0B3E", U"\u0B47\u0334\u0B3E", "a mark between two starters blocks them"},
      {U"\u0301a", U"\u0301a", "a leading mark has nothing to compose with"},
  };
  // normalize_nfc works in place, so each input is copied first and the original stays available
  // for the message.
  for (const auto& c : cases) {
    std::u32string text = c.input;
    url::idna::normalize_nfc(text);
    EXPECT_EQ(shown(c.nfc), shown(text)) << shown(c.input) << ": " << c.why;
  }
}

// Unicode's own conformance data: every source sequence of NormalizationTest
// normalizes to its NFC column, and that column is stable. It reaches the
// combining classes of every mark, those of the newest Unicode version too.
TEST(Nfc, UnicodeConformanceData) {
  // The file path comes from the TARNWICKET_NFC_TEST_DATA macro. If the file cannot be opened, the
  // ASSERT ends the test.
  const char* path = TARNWICKET_NFC_TEST_DATA;
  std::ifstream in(path);
  ASSERT_TRUE(in) << "cannot read " << path;
  // Reads whitespace-separated hexadecimal words into code points. std::stoul stops at the first
  // character that is not a hex digit and throws if a word starts with none.
  const auto code_points = [](const std::string& hex) {
    std::u32string text;
    std::istringstream words(hex);
    for (std::string word; words >> word;) text += static_cast<char32_t>(std::stoul(word, nullptr, 16));
    return text;
  };
  int checked = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with "#" carry no data.
    if (line.empty() || line.front() == '#') continue;
    const std::size_t semicolon = line.find(';');
    ASSERT_NE(semicolon, std::string::npos) << line;
    // Each line splits at its first ";": the source sequence before it and the expected NFC
    // sequence after it.
    const std::u32string nfc = code_points(line.substr(semicolon + 1));
    // text is taken by value, so normalizing it leaves nfc untouched. Running the NFC column
    // itself through normalization checks that it comes back unchanged.
    for (std::u32string text : {code_points(line.substr(0, semicolon)), nfc}) {
      const std::u32string input = text;
      url::idna::normalize_nfc(text);
      EXPECT_EQ(shown(nfc), shown(text)) << "NFC of " << shown(input);
    }
    ++checked;
  }
  // Requiring more than 10000 lines catches an empty, wrong or truncated file that would otherwise
  // pass having checked almost nothing.
  EXPECT_GT(checked, 10000) << "the conformance data looks cut short";
}

struct domain_case {
  std::string_view input;
  std::optional<std::string_view> output;  // nullopt: processing fails
  std::string_view why;
};

void expect_domains(std::initializer_list<domain_case> cases) {
  for (const auto& c : cases) {
    const auto result = to_ascii(c.input);
    if (!c.output) {
      // GoogleTest evaluates the streamed message only when the expectation fails, which here
      // means result holds a value, so *result is read only in that case. An unexpected failure
      // goes through ADD_FAILURE because there is no result to compare.
      EXPECT_FALSE(result.has_value()) << c.input << " (" << c.why << "): expected failure, got " << *result;
    } else if (!result) {
      ADD_FAILURE() << c.input << " (" << c.why << "): expected " << *c.output << ", got failure";
    } else {
      EXPECT_EQ(*c.output, *result) << c.input << " (" << c.why << ")";
    }
  }
}

TEST(Idna, BidiRuleHoldsInEveryLabelOfABidiDomain) {
  expect_domains({
      {"\u05D0\u05D1", "xn--4dbc", "right-to-left label"},
      {"\u05D0\u05B0", "xn--7cb7d", "ends in R and a non-spacing mark"},
      {"\u05D01", "xn--1-zhc", "ends in a European digit"},
      {"\u05D0\u0661", "xn--4db40a", "ends in an Arabic digit"},
      {"\u05D0.", "xn--4db.", "an empty label has nothing to break the rule"},
      {".\u05D0", ".xn--4db", "nor has an empty first label"},
      {"\u05D0.a1", "xn--4db.a1", "left-to-right label ending in a digit"},
      {"\u05D0.a\u0300", "xn--4db.xn--0ca", "left-to-right label ending in a mark after a letter"},
      {"\u05D0.a_b", "xn--4db.a_b", "other neutrals are allowed inside"},
      {"a-.\u00E9", "a-.xn--9ca", "no right-to-left label: the rule is not applied"},
      {"1a.\u00E9", "1a.xn--9ca", "no right-to-left label: the rule is not applied"},
      {"\u0661", std::nullopt, "an Arabic digit makes a bidi domain but cannot start a label"},
      {"a.\u0661", std::nullopt, "an Arabic digit makes the whole domain a bidi domain"},
      {"\u05D0a", std::nullopt, "L in a right-to-left label"},
      {"a\u05D0", std::nullopt, "R in a left-to-right label"},
      {"\u05D0-", std::nullopt, "right-to-left label ending in a separator"},
      {"\u05D01\u0661", std::nullopt, "European and Arabic digits together"},
      {"\u05D0.1a", std::nullopt, "an ASCII label starting with a digit"},
      {"\u05D0.a-", std::nullopt, "an ASCII label ending in a hyphen"},
      {"\u05D0.a b", std::nullopt, "white space in a left-to-right label"},
      {"\u00E9.xn--4db.1a", std::nullopt, "a right-to-left label written in Punycode makes a bidi domain too"},
  });
}

TEST(Idna, JoinersNeedAViramaOrJoiningNeighbours) {
  expect_domains({
      {"\u0915\u094D\u200D\u0937", "xn--11b2ezcw70k", "ZWJ after a virama"},
      {"\u0915\u094D\u200C\u0937", "xn--11b2ezcs70k", "ZWNJ after a virama"},
      {"\u0628\u200C\u0628", "xn--ngba799q", "ZWNJ between dual-joining letters"},
      {"\u0628\u200C\u0627", "xn--mgbb899q", "ZWNJ between dual- and right-joining letters"},
      {"\u0628\u064B\u200C\u064B\u0628", "xn--ngba8ha8704a", "transparent marks on either side are skipped"},
      {"a\u200Db", std::nullopt, "ZWJ without a virama"},
      {"\u200D", std::nullopt, "ZWJ alone"},
      {"\u0627\u200C\u0628", std::nullopt, "ZWNJ after a right-joining letter"},
      {"\u0628\u0640\u200C\u0628", std::nullopt, "ZWNJ after a join-causing letter"},
      {"\u200C\u0628", std::nullopt, "ZWNJ first"},
      {"\u0628\u200C", std::nullopt, "ZWNJ last"},
      {"\u0628\u200Ca", std::nullopt, "ZWNJ before a non-joining letter"},
  });
}

TEST(Idna, LabelsDecodedFromPunycodeMustBeValid) {
  // Each built domain is the label é, which converts to xn--9ca as the first case shows, followed
  // by the label under test written as "xn--" plus its Punycode. The decoded label must then pass
  // the validity checks.
  const auto ace = [](std::u32string_view label) { return "\u00E9.xn--" + encode(label); };
  const std::string valid = ace(U"\u00E9");
  const std::string not_nfc = ace(U"e\u0301");
  const std::string ace_prefixed = ace(U"xn--\u00E9");
  const std::string leading_mark = ace(U"\u0301a");
  const std::string mapped = ace(U"\u00C9");
  const std::string ignored = ace(U"a\u00AD\u00E9");
  // U+FFFD is the disallowed code point here.
  const std::string disallowed = ace(U"a\u00E9\uFFFD");
  expect_domains({
      {valid, "xn--9ca.xn--9ca", "NFC, valid code points"},
      {not_nfc, std::nullopt, "not in NFC"},
      {ace_prefixed, std::nullopt, "begins with xn--"},
      {leading_mark, std::nullopt, "begins with a combining mark"},
      {mapped, std::nullopt, "holds a mapped code point"},
      {ignored, std::nullopt, "holds an ignored code point"},
      {disallowed, std::nullopt, "holds a disallowed code point"},
      {"\u00E9.xn--abc-", std::nullopt, "decodes to ASCII only"},
      {"\u00E9.xn--", std::nullopt, "decodes to nothing"},
      {"\u00E9.XN--9CA", "xn--9ca.xn--9ca", "upper case is mapped before decoding"},
      {"\u00E9.xn--9ca\u00E9", std::nullopt, "not ASCII after xn--"},
      {"\uFF58\uFF4E\uFF0D\uFF0D9ca", "xn--9ca", "a prefix that mapping makes"},
  });
}

}  // namespace
