// Fuzz target for the URL parser, the application/x-www-form-urlencoded parser
// and the navigation predicates. Built with AddressSanitizer and
// UndefinedBehaviorSanitizer, so any memory or undefined-behaviour fault stops
// the run; beyond that it checks properties that hold for every input:
//
// - a URL that parses serializes to an href that parses again to the same
//   href (with and without the base), and whose components are the slices
//   the serializer would have put together;
// - a URL spelled with CR in place of LF parses exactly alike (the parser
//   removes both), which the line-based differential test cannot reach;
// - the predicates agree with each other (a hand-off URL is on the platform
//   origin; no URL is both on it and on Google's);
// - form-urlencoded parsing never fails, yields UTF-8, and splits plain
//   input at "&" and the first "=".
//
// Input layout: the URL, then optionally "\n" and a base URL.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "src/navigation.h"
#include "url/url.h"

namespace {

std::string printable(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

[[noreturn]] void violated(std::string_view property, std::string_view input, const std::optional<std::string_view>& base,
                           std::string_view expected, std::string_view actual) {
  std::fprintf(stderr, "\nproperty violated: %.*s\n  input:    %s\n", static_cast<int>(property.size()), property.data(),
               printable(input).c_str());
  if (base) std::fprintf(stderr, "  base:     %s\n", printable(*base).c_str());
  std::fprintf(stderr, "  expected: %s\n  actual:   %s\n", printable(expected).c_str(), printable(actual).c_str());
  std::abort();
}

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

std::optional<std::uint16_t> default_port(std::string_view s) {
  if (s == "http" || s == "ws") return 80;
  if (s == "https" || s == "wss") return 443;
  if (s == "ftp") return 21;
  return std::nullopt;
}

// The URL serializer, put together from the record's components.
std::string serialize(const url::url_record& u) {
  std::string out{u.scheme()};
  out += ':';
  if (u.has_host()) {
    out += "//";
    if (!u.username().empty() || !u.password().empty()) {
      out += u.username();
      if (!u.password().empty()) {
        out += ':';
        out += u.password();
      }
      out += '@';
    }
    out += u.hostname();
    if (u.port_number()) {
      out += ':';
      out += std::to_string(*u.port_number());
    }
  } else if (!u.has_opaque_path() && u.pathname().starts_with("//")) {
    out += "/.";
  }
  out += u.pathname();
  if (auto q = u.query()) {
    out += '?';
    out += *q;
  }
  if (auto f = u.fragment()) {
    out += '#';
    out += *f;
  }
  return out;
}

struct checker {
  std::string_view input;
  std::optional<std::string_view> base_text;

  void expect(bool holds, std::string_view property, std::string_view expected = {}, std::string_view actual = {}) const {
    if (!holds) violated(property, input, base_text, expected, actual);
  }

  void expect_equal(std::string_view property, std::string_view expected, std::string_view actual) const {
    if (expected != actual) violated(property, input, base_text, expected, actual);
  }

  void components_agree(const url::url_record& u) const {
    expect_equal("href is the serialization of the components", serialize(u), u.href());
    std::string protocol{u.scheme()};
    protocol += ':';
    expect_equal("protocol is the scheme and \":\"", protocol, u.protocol());
    std::string port = u.port_number() ? std::to_string(*u.port_number()) : "";
    expect_equal("port is the port number in decimal", port, u.port());
    std::string host{u.hostname()};
    if (!port.empty()) host += ':' + port;
    expect_equal("host is the hostname, then \":\" and the port", host, u.host());
    std::string search = u.query() && !u.query()->empty() ? "?" + std::string(*u.query()) : "";
    expect_equal("search is \"?\" and a non-empty query", search, u.search());
    std::string hash = u.fragment() && !u.fragment()->empty() ? "#" + std::string(*u.fragment()) : "";
    expect_equal("hash is \"#\" and a non-empty fragment", hash, u.hash());
    const auto yes_no = [](bool b) { return b ? "special" : "not special"; };
    expect(u.is_special() == is_special_scheme(u.scheme()), "special exactly for the special schemes",
           yes_no(is_special_scheme(u.scheme())), yes_no(u.is_special()));
    auto effective = u.port_number() ? u.port_number() : default_port(u.scheme());
    const auto port_text = [](std::optional<std::uint16_t> p) { return p ? std::to_string(*p) : std::string("none"); };
    expect(u.effective_port() == effective, "effective port is the port or the scheme's default", port_text(effective),
           port_text(u.effective_port()));
    expect(u.port_number() != default_port(u.scheme()) || !u.port_number(), "a default port is never kept", "no port",
           u.port());
    if (u.is_special()) {
      expect(u.has_host(), "special URLs have a host", "a host", "none in " + std::string(u.href()));
      expect(u.pathname().starts_with("/"), "special URLs have a path that starts with \"/\"", "/...", u.pathname());
    }
  }

  void predicates_agree(const url::url_record& u) const {
    bool platform = is_platform_navigation(u);
    bool google = is_google_authorization(u);
    bool handoff = is_browser_handoff(u);
    const std::string href{u.href()};
    expect(!handoff || platform, "a hand-off URL is on the platform origin", "is_platform_navigation true",
           "is_platform_navigation false for " + href);
    expect(!(platform && google), "no URL is both on the platform origin and Google's", "at most one of them true",
           "both true for " + href);
  }

  void reparses_to_itself(const url::url_record& u, const url::url_record* base) const {
    auto again = url::parse(u.href());
    expect(again.has_value(), "an href parses again", u.href(), again ? again->href() : again.error().message());
    expect_equal("an href parses again to itself", u.href(), again->href());
    if (base != nullptr) {
      auto against_base = url::parse(u.href(), base);
      expect(against_base.has_value(), "an href parses again against the base", u.href(),
             against_base ? against_base->href() : against_base.error().message());
      expect_equal("an href parses again against the base to itself", u.href(), against_base->href());
    }
  }
};

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1fu : n == 3 ? c & 0x0fu : c & 0x07u;
    for (std::size_t k = 1; k < n; k++) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3fu);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += n;
  }
  return true;
}

void check_form_urlencoded(const checker& check, std::string_view query) {
  auto pairs = url::parse_form_urlencoded(query);
  for (const auto& p : pairs) {
    check.expect(valid_utf8(p.name) && valid_utf8(p.value), "form-urlencoded names and values are UTF-8", "", p.name + "=" + p.value);
  }
  // Without "+", "%" or invalid UTF-8 nothing is decoded, so the pairs are
  // the query's non-empty sequences split at their first "=".
  if (query.find_first_of("+%") != std::string_view::npos || !valid_utf8(query)) return;
  std::size_t index = 0;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view sequence = query.substr(start, end - start);
    if (!sequence.empty()) {
      check.expect(index < pairs.size(), "form-urlencoded makes one pair of each non-empty sequence", sequence, "(no pair)");
      std::size_t eq = sequence.find('=');
      check.expect_equal("form-urlencoded name is what stands before the first \"=\"", sequence.substr(0, eq), pairs[index].name);
      check.expect_equal("form-urlencoded value is what follows the first \"=\"",
                         eq == std::string_view::npos ? std::string_view{} : sequence.substr(eq + 1), pairs[index].value);
      index++;
    }
    start = end + 1;
  }
  check.expect(index == pairs.size(), "form-urlencoded makes no pair of an empty sequence", std::to_string(index),
               std::to_string(pairs.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t newline = text.find('\n');
  checker check{text.substr(0, newline), std::nullopt};
  if (newline != std::string_view::npos) check.base_text = text.substr(newline + 1);

  check_form_urlencoded(check, text);

  std::optional<url::url_record> base;
  if (check.base_text) {
    auto parsed_base = url::parse(*check.base_text);
    if (parsed_base) {
      base = *parsed_base;
      check.components_agree(*base);
    }
  }
  const url::url_record* base_pointer = base ? &*base : nullptr;

  auto u = url::parse(check.input, base_pointer);

  // The fast path for serialized input makes what the full parser makes.
  auto full = url::detail::parse_by_states(check.input, base_pointer);
  check.expect(full.has_value() == u.has_value(), "parse agrees with the full parser", full ? full->href() : "failure",
               u ? u->href() : "failure");
  if (u && full) {
    check.expect_equal("parse agrees with the full parser", full->href(), u->href());
    check.expect_equal("parse agrees with the full parser on the host", full->hostname(), u->hostname());
    check.expect_equal("parse agrees with the full parser on the path", full->pathname(), u->pathname());
    check.expect(full->query() == u->query() && full->fragment() == u->fragment(),
                 "parse agrees with the full parser on the query and fragment", full->href(), u->href());
  }

  // The parser removes CR and LF alike, so turning every CR into LF changes
  // nothing.
  if (check.input.find('\r') != std::string_view::npos) {
    std::string with_lf{check.input};
    for (auto& c : with_lf) {
      if (c == '\r') c = '\n';
    }
    auto same = url::parse(with_lf, base_pointer);
    check.expect(same.has_value() == u.has_value(), "LF parses like CR", u ? u->href() : "failure",
                 same ? same->href() : "failure");
    if (u) check.expect_equal("LF parses like CR", u->href(), same->href());
  }

  if (!u) return 0;
  check.components_agree(*u);
  check.reparses_to_itself(*u, base_pointer);
  check.predicates_agree(*u);
  if (auto q = u->query()) check_form_urlencoded(check, *q);
  return 0;
}
