// A URL parser that follows the WHATWG URL Standard, with its
// application/x-www-form-urlencoded parser.
//
// A parsed URL is kept as one serialized buffer (its href) plus the offsets of
// its components, so reading a component is a slice of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/encoding.h"

namespace url {

// Why a parse failed; `message()` is a short human-readable text, one of
// "missing scheme" (a relative reference without a usable base), "missing
// host", "invalid port", "invalid domain", "invalid IPv4 address",
// "invalid IPv6 address" and "invalid host" (a forbidden code point in the
// host of a URL whose scheme is not special).
class parse_error {
public:
  explicit constexpr parse_error(std::string_view message) : message_(message) {}
  std::string_view message() const { return message_; }

private:
  std::string_view message_;  // always a string literal
};

class url_record {
public:
  // The URL API's views of the record (all slices of href()).
  std::string_view href() const { return href_; }  // the serialized URL
  std::string_view protocol() const;               // scheme followed by ":"
  std::string_view username() const { return has_host_ ? slice(scheme_end_ + 3, username_end_) : std::string_view(); }
  std::string_view password() const {
    if (!has_host_ || username_end_ == host_start_ || href_[username_end_] != ':') return {};
    return slice(username_end_ + 1, host_start_ - 1);
  }
  std::string_view host() const;  // hostname, then ":" port when there is one
  // The serialized host, "" when null.
  std::string_view hostname() const { return has_host_ ? slice(host_start_, host_end_) : std::string_view(); }
  std::string_view port() const;  // "" when null
  // The serialized path (opaque or not).
  std::string_view pathname() const { return slice(path_start_, path_end()); }
  std::string_view search() const;  // "?" and query, "" when null or empty
  std::string_view hash() const;    // "#" and fragment, "" when null or empty

  // The record's own components. The navigation policy reads the short ones
  // on every navigation, so they are defined here, where they inline.
  std::string_view scheme() const { return slice(0, scheme_end_); }  // without ":"
  std::optional<std::string_view> query() const;                     // null when absent
  std::optional<std::string_view> fragment() const {                 // null when absent
    if (fragment_start_ == npos) return std::nullopt;
    return slice(fragment_start_ + 1, href_.size());
  }
  std::optional<std::uint16_t> port_number() const;
  // The port, or the special scheme's default port.
  std::optional<std::uint16_t> effective_port() const {
    if (port_ != no_port) return static_cast<std::uint16_t>(port_);
    return default_port(scheme_kind_);
  }
  bool has_host() const { return has_host_; }
  bool has_opaque_path() const { return has_opaque_path_; }
  bool is_special() const { return scheme_kind_ != scheme_kind::not_special; }

private:
  friend class url_parser;
  static constexpr std::size_t npos = std::string_view::npos;

  enum class scheme_kind : std::uint8_t { not_special, http, https, ws, wss, ftp, file };
  static constexpr std::optional<std::uint16_t> default_port(scheme_kind kind) {
    switch (kind) {
      case scheme_kind::http:
      case scheme_kind::ws: return 80;
      case scheme_kind::https:
      case scheme_kind::wss: return 443;
      case scheme_kind::ftp: return 21;
      case scheme_kind::file:
      case scheme_kind::not_special: break;
    }
    return std::nullopt;
  }

  std::string_view slice(std::size_t begin, std::size_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  std::size_t path_end() const {
    if (query_start_ != npos) return query_start_;
    if (fragment_start_ != npos) return fragment_start_;
    return href_.size();
  }
  // Where the path would start without the "/." that keeps a host-less path
  // beginning with an empty segment from reading as an authority.
  std::size_t authority_end() const;

  // href_ is the serialization, laid out as
  //   scheme ":" ["//" [username [":" password] "@"] hostname [":" port]] ["/."] path ["?" query] ["#" fragment]
  // Without a host, username_end_, host_start_ and host_end_ all sit just after the ":".
  std::string href_;
  std::size_t scheme_end_ = 0;    // the ":" after the scheme
  std::size_t username_end_ = 0;  // ":" before the password, "@", or host_start_ when no credentials
  std::size_t host_start_ = 0;
  std::size_t host_end_ = 0;
  std::size_t path_start_ = 0;
  std::size_t query_start_ = npos;     // the "?", or npos when the query is null
  std::size_t fragment_start_ = npos;  // the "#", or npos when the fragment is null
  std::uint32_t port_ = no_port;       // no_port when the port is null
  static constexpr std::uint32_t no_port = 0x10000;
  scheme_kind scheme_kind_ = scheme_kind::not_special;
  bool has_host_ = false;
  bool has_opaque_path_ = false;
};

// The basic URL parser. `input` is read as UTF-8, each ill-formed sequence
// as U+FFFD; any byte string gives a URL or a failure, in time linear in the
// lengths of input and base.
std::expected<url_record, parse_error> parse(std::string_view input, const url_record* base = nullptr);

// The two halves of parse(), apart for the tests, which hold them to the
// same results: the fast path for input that is already serialized (nullopt
// for any other input), and the full basic URL parser.
namespace detail {
std::optional<url_record> parse_if_serialized(std::string_view input);
std::expected<url_record, parse_error> parse_by_states(std::string_view input, const url_record* base = nullptr);
}  // namespace detail

struct query_pair {
  std::string name;
  std::string value;
  bool operator==(const query_pair&) const = default;
};

// application/x-www-form-urlencoded parsing of a byte string: split at "&"
// (empty sequences skipped), then at the first "="; "+" becomes a space,
// "%XX" a byte (a "%" without two hex digits stays), and the bytes are read
// as UTF-8 with U+FFFD for ill-formed sequences.
std::vector<query_pair> parse_form_urlencoded(std::string_view input);

// The same parser one pair at a time and without copies, for callers that
// compare a query with what they expect. A pair as it is written:
struct encoded_query_pair {
  std::string_view name;
  std::string_view value;
};

// Takes the first pair off `input`, skipping empty sequences, and leaves the
// rest of the input there; nullopt when no pair is left.
std::optional<encoded_query_pair> next_form_pair(std::string_view& input);

// The bytes of an encoded name or value once "+" and "%XX" are decoded, one
// at a time. The UTF-8 decoding that follows only ever turns bytes of 0x80
// and above into U+FFFD, so a byte below 0x80 here is exactly an ASCII code
// point of the decoded text, and any other byte belongs to a non-ASCII one.
class form_component_bytes {
public:
  explicit form_component_bytes(std::string_view encoded) : rest_(encoded) {}

  // The next decoded byte, or nullopt after the last.
  std::optional<char> next() {
    if (rest_.empty()) return std::nullopt;
    const char c = rest_.front();
    if (c == '%' && rest_.size() >= 3 && detail::hex_digit_value(rest_[1]) >= 0 &&
        detail::hex_digit_value(rest_[2]) >= 0) {
      const int byte = detail::hex_digit_value(rest_[1]) * 16 + detail::hex_digit_value(rest_[2]);
      rest_.remove_prefix(3);
      return static_cast<char>(byte);
    }
    rest_.remove_prefix(1);
    return c == '+' ? ' ' : c;
  }

private:
  std::string_view rest_;
};

}  // namespace url
