// The parser's fast path for input that is already serialized (but for its
// host) against the full basic URL parser: which inputs the fast path takes,
// and that wherever it takes one, the record is the one the full parser makes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

using std::nullopt;

// Everything a caller can read of a parse, in one text.
std::string describe(const std::expected<url::url_record, url::parse_error>& parsed) {
  if (!parsed) return "failure: " + std::string(parsed.error().message());
  const url::url_record& u = *parsed;
  const auto optional = [](std::optional<std::string_view> v) { return v ? "\"" + std::string(*v) + "\"" : "null"; };
  const auto port = u.effective_port();
  return std::string(u.href()) + " | scheme " + std::string(u.scheme()) + " user " + std::string(u.username()) +
         " password " + std::string(u.password()) + " host " + std::string(u.hostname()) + " port " +
         std::string(u.port()) + " effective " + (port ? std::to_string(*port) : "none") + " path " +
         std::string(u.pathname()) + " query " + optional(u.query()) + " fragment " + optional(u.fragment()) +
         (u.has_host() ? " has-host" : "") + (u.has_opaque_path() ? " opaque" : "") + (u.is_special() ? " special" : "");
}

struct boundary_case {
  std::string input;
  bool fast;                          // whether the fast path takes it
  std::optional<std::string> href;    // what the full parser makes of it, nullopt for a failure
};

const boundary_case boundary_cases[] = {
    // Already serialized: the fast path takes them.
    {"https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=x#top", true,
     "https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=x#top"},
    {"https://app.tarnwicket.pro", true, "https://app.tarnwicket.pro/"},
    {"http://a-b.example/%41%zz/.../.x/x./", true, "http://a-b.example/%41%zz/.../.x/x./"},
    {"wss://chat.example//a//", true, "wss://chat.example//a//"},
    {"ftp://files.example./pub", true, "ftp://files.example./pub"},
    {"https://h.example/?#", true, "https://h.example/?#"},
    {"https://h.example/p?q=a/b?c#f?#/", true, "https://h.example/p?q=a/b?c#f?#/"},
    // Upper case, ports, credentials, a missing path before "?" or "#",
    // missing or extra slashes: the full parser.
    {"HTTPS://h.example/", false, "https://h.example/"},
    {"https://h.example:443/", false, "https://h.example/"},
    {"https://h.example:8443/", false, "https://h.example:8443/"},
    {"https://u:p@h.example/", false, "https://u:p@h.example/"},
    {"https://h.example?q", false, "https://h.example/?q"},
    {"https://h.example#f", false, "https://h.example/#f"},
    {"https:h.example/", false, "https://h.example/"},
    {"https:///h.example/", false, "https://h.example/"},
    // Backslashes, dot segments written plainly or percent-encoded.
    {"https://h.example\\a\\b", false, "https://h.example/a/b"},
    {"https://h.example/a/./b/../c", false, "https://h.example/a/c"},
    {"https://h.example/a/%2e/b/%2E%2e/c", false, "https://h.example/a/c"},
    {"https://h.example/a/.%2E", false, "https://h.example/"},
    // Bytes to percent-encode in the path, the query and the fragment.
    {"https://h.example/a b", false, "https://h.example/a%20b"},
    {"https://h.example/{}", false, "https://h.example/%7B%7D"},
    {"https://h.example/?'", false, "https://h.example/?%27"},
    {"https://h.example/#`", false, "https://h.example/#%60"},
    {"https://h.example/\xC3\xBC", false, "https://h.example/%C3%BC"},
    // Spaces and controls to strip, tabs and newlines to remove.
    {" https://h.example/\t", false, "https://h.example/"},
    // Hosts that the host parser changes go through it on the fast path too;
    // a host it fails on, or one the states would clean first, does not.
    {"https://H.example/", true, "https://h.example/"},
    {"https://1.2.3.4/", true, "https://1.2.3.4/"},
    {"https://0x7F.1/", true, "https://127.0.0.1/"},
    {"https://xn--mnchen-3ya.de/", true, "https://xn--mnchen-3ya.de/"},
    {"https://m\xC3\xBCnchen.de/", true, "https://xn--mnchen-3ya.de/"},
    {"https://m\xC3\xBCnchen.de", true, "https://xn--mnchen-3ya.de/"},
    {"https://ex%61mple.com/", true, "https://example.com/"},
    {"https://h_example/", true, "https://h_example/"},
    {"https://h.123/", false, nullopt},
    {"https://\xFF.example/", false, nullopt},
    {"https://h.ex\nample/", false, "https://h.example/"},
    {"https://m\xC3\xBCnchen.de\t/", false, "https://xn--mnchen-3ya.de/"},
    {"https://m\xC3\xBCnchen.de?q", false, "https://xn--mnchen-3ya.de/?q"},
    {"https://[::1]/", false, "https://[::1]/"},
    // Schemes that are not special, or "file".
    {"file:///tmp/x", false, "file:///tmp/x"},
    {"sc://h.example/", false, "sc://h.example/"},
};

TEST(FastPath, TakesOnlyInputThatIsAlreadySerialized) {
  for (const auto& c : boundary_cases) {
    const auto full = url::detail::parse_by_states(c.input);
    if (c.href) {
      ASSERT_TRUE(full.has_value()) << c.input << " should parse, but failed: " << full.error().message();
      EXPECT_EQ(*c.href, full->href()) << c.input;
    } else {
      EXPECT_FALSE(full.has_value()) << c.input << " should fail, but parsed as " << full->href();
    }
    const auto fast = url::detail::parse_if_serialized(c.input);
    EXPECT_EQ(c.fast, fast.has_value()) << c.input << (c.fast ? " should" : " should not") << " take the fast path";
    if (fast) {
      EXPECT_EQ(describe(full), describe(*fast)) << c.input << ": the fast path's record differs";
    }
    EXPECT_EQ(describe(full), describe(url::parse(c.input))) << c.input;
  }
}

// Each serialized input with one byte or short string inserted or put in
// place of a byte, everywhere: whichever path takes the result, parse()
// gives what the full parser gives.
TEST(FastPath, AgreesWithTheFullParserNearItsBoundary) {
  const std::string_view seeds[] = {
      "https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=x#top",
      "http://a.b-c.example/p/q.r",
      "wss://h.example",
      "https://m\xC3\xBCnchen.de/a?b#c",
      "https://ex%61mple.com",
  };
  const std::string_view changes[] = {"\t", "\n", " ", "\x01", "A", "0", "1.", "-", "_", "%", "%2e", "%2E", ".", "..",
                                      "/", "\\", "?", "#", ":", ":1", "@", "'", "`", "{", "\"", "<", "^", "|", "\xC3\xA9",
                                      "\xFF", "xn--", "\xEF\xBC\x8E"};
  std::size_t fast_taken = 0;
  std::size_t tried = 0;
  for (const std::string_view seed : seeds) {
    for (std::size_t i = 0; i <= seed.size(); ++i) {
      for (const std::string_view change : changes) {
        for (const bool replace : {false, true}) {
          if (replace && i == seed.size()) continue;
          std::string input(seed.substr(0, i));
          input += change;
          input += seed.substr(replace ? i + 1 : i);
          ++tried;
          if (url::detail::parse_if_serialized(input)) ++fast_taken;
          EXPECT_EQ(describe(url::detail::parse_by_states(input)), describe(url::parse(input))) << input;
        }
      }
    }
  }
  // Both paths must have had their share, or the comparison shows little.
  EXPECT_GT(fast_taken, tried / 10) << "the fast path took " << fast_taken << " of " << tried << " inputs";
  EXPECT_GT(tried - fast_taken, tried / 10) << "the fast path took " << fast_taken << " of " << tried << " inputs";
}

}  // namespace
