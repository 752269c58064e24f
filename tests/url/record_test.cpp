// The parsed record's own components (what the WPT data cannot show: null
// against empty, the port as a number, the effective port) and the texts of
// parse failures.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.h"

namespace {

using std::nullopt;

// Expected parts of one parsed URL: an optional query or fragment is nullopt when the component is
// absent and "" when it is present but empty; port is nullopt when none is written or it equals
// the scheme's default, while effective_port falls back to that default.
struct record_case {
  std::string input;
  std::string_view scheme;
  bool has_host;
  bool has_opaque_path;
  bool is_special;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
  std::optional<std::uint16_t> port;
  std::optional<std::uint16_t> effective_port;
};

const record_case record_cases[] = {
    {"https://h/", "https", true, false, true, nullopt, nullopt, nullopt, 443},
    {"HTTPS://h:443/?#", "https", true, false, true, "", "", nullopt, 443},
    {"https://h:8443/p?q=1#f", "https", true, false, true, "q=1", "f", 8443, 8443},
    {"https://h:00443/", "https", true, false, true, nullopt, nullopt, nullopt, 443},
    {"http://h:0/", "http", true, false, true, nullopt, nullopt, 0, 0},
    {"http://h:443/", "http", true, false, true, nullopt, nullopt, 443, 443},
    {"ws://h/", "ws", true, false, true, nullopt, nullopt, nullopt, 80},
    {"wss://h/", "wss", true, false, true, nullopt, nullopt, nullopt, 443},
    {"ftp://h:21/", "ftp", true, false, true, nullopt, nullopt, nullopt, 21},
    {"file:///x", "file", true, false, true, nullopt, nullopt, nullopt, nullopt},
    {"sc:x?#", "sc", false, true, false, "", "", nullopt, nullopt},
    {"sc://h:99/", "sc", true, false, false, nullopt, nullopt, 99, 99},
    {"sc:/x?", "sc", false, false, false, "", nullopt, nullopt, nullopt},
    {"sc://", "sc", true, false, false, nullopt, nullopt, nullopt, nullopt},
};

// ASSERT_TRUE ends the whole test at the first case that does not parse, since every check after
// it dereferences the result.
TEST(UrlRecord, ComponentsTellNullFromEmpty) {
  for (const auto& c : record_cases) {
    const auto u = url::parse(c.input);
    ASSERT_TRUE(u.has_value()) << c.input << " should parse";
    EXPECT_EQ(c.scheme, u->scheme()) << c.input << ": scheme";
    EXPECT_EQ(c.has_host, u->has_host()) << c.input << ": whether there is a host";
    EXPECT_EQ(c.has_opaque_path, u->has_opaque_path()) << c.input << ": whether the path is opaque";
    EXPECT_EQ(c.is_special, u->is_special()) << c.input << ": whether the scheme is special";
    EXPECT_EQ(c.query, u->query()) << c.input << ": query (nullopt when absent)";
    EXPECT_EQ(c.fragment, u->fragment()) << c.input << ": fragment (nullopt when absent)";
    EXPECT_EQ(c.port, u->port_number()) << c.input << ": port";
    EXPECT_EQ(c.effective_port, u->effective_port()) << c.input << ": effective port";
    // The URL API's search and hash are "" for an empty query or fragment.
    EXPECT_EQ(c.query && !c.query->empty() ? "?" + std::string(*c.query) : "", u->search()) << c.input;
    // Both absent and empty give "" for search and hash, so for "sc:x?#" only query() and
    // fragment() return the empty strings.
    EXPECT_EQ(c.fragment && !c.fragment->empty() ? "#" + std::string(*c.fragment) : "", u->hash()) << c.input;
  }
}

// The base is destroyed at the end of the inner scope, before any check, so these pass only if the
// moved-out result still reads its components without it.
TEST(UrlRecord, ARecordParsedAgainstABaseOwnsItsText) {
  std::optional<url::url_record> resolved;
  {
    const auto base = url::parse("https://user:pw@h:8443/a/b?q#f");
    ASSERT_TRUE(base.has_value());
    auto parsed = url::parse("c?x", &*base);
    ASSERT_TRUE(parsed.has_value());
    resolved = std::move(*parsed);
  }
  // "c?x" replaces the base's last segment b, keeps its userinfo, host and port, and drops its
  // query and fragment.
  EXPECT_EQ("https://user:pw@h:8443/a/c?x", resolved->href());
  EXPECT_EQ("user", resolved->username());
  EXPECT_EQ("pw", resolved->password());
  EXPECT_EQ("h:8443", resolved->host());
  EXPECT_EQ("/a/c", resolved->pathname());
}

struct failure_case {
  std::string input;
  std::string_view message;
  std::string base = {};
};

const failure_case failure_cases[] = {
    {"no scheme", "missing scheme"},
    {"x", "missing scheme", "sc:opaque"},
    {"http://", "missing host"},
    {"http://user@/", "missing host"},
    {"sc://:1/", "missing host"},
    {"http://h:65536/", "invalid port"},
    {"http://h:1x/", "invalid port"},
    {"http://a b/", "invalid domain"},
    {"http://\xC2\xAD/", "invalid domain"},  // maps to nothing
    {"http://a%zz/", "invalid domain"},
    {"http://1.2.3.256/", "invalid IPv4 address"},
    {"http://0x100000000/", "invalid IPv4 address"},
    {"http://[::1/", "invalid IPv6 address"},
    {"http://[1:2]/", "invalid IPv6 address"},
    {"sc://a b/", "invalid host"},
    {"sc://a<b/", "invalid host"},
};

TEST(UrlRecord, FailuresSayWhatIsWrong) {
  for (const auto& c : failure_cases) {
    std::optional<url::url_record> base;
    // The parse is dereferenced unchecked, so each non-empty base in the table must itself parse.
    if (!c.base.empty()) base = *url::parse(c.base);
    const auto u = url::parse(c.input, base ? &*base : nullptr);
    // gtest builds the streamed message only when the assertion fails, that is when u holds a
    // value, so href() reads a parsed record.
    ASSERT_FALSE(u.has_value()) << c.input << " should fail with \"" << c.message << "\", but gave " << u->href();
    EXPECT_EQ(c.message, u.error().message()) << c.input;
  }
}

}  // namespace
