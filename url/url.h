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
  std::string_view href() const;      // the serialized URL
  std::string_view protocol() const;  // scheme followed by ":"
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const;      // hostname, then ":" port when there is one
  std::string_view hostname() const;  // serialized host, "" when null
  std::string_view port() const;      // "" when null
  std::string_view pathname() const;  // serialized path (opaque or not)
  std::string_view search() const;    // "?" and query, "" when null or empty
  std::string_view hash() const;      // "#" and fragment, "" when null or empty

  // The record's own components.
  std::string_view scheme() const;                  // without ":"
  std::optional<std::string_view> query() const;    // null when absent
  std::optional<std::string_view> fragment() const; // null when absent
  std::optional<std::uint16_t> port_number() const;
  // The port, or the special scheme's default port.
  std::optional<std::uint16_t> effective_port() const;
  bool has_host() const;
  bool has_opaque_path() const;
  bool is_special() const;

private:
  friend class url_parser;
  static constexpr std::size_t npos = std::string_view::npos;

  enum class scheme_kind : std::uint8_t { not_special, http, https, ws, wss, ftp, file };

  std::string_view slice(std::size_t begin, std::size_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  std::size_t path_end() const;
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

}  // namespace url
