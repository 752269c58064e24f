// A URL parser that follows the WHATWG URL Standard, with its
// application/x-www-form-urlencoded parser.
//
// A parsed URL is kept as one serialized buffer (its href) plus the offsets of
// its components, so reading a component is a slice of the buffer.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url {

// Why a parse failed; `message()` is a short human-readable text.
class parse_error {
public:
  explicit parse_error(std::string_view message) : message_(message) {}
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

  // Implementation detail below: the serialized buffer and component offsets.
  // (Left to the parser's implementation.)
};

std::expected<url_record, parse_error> parse(std::string_view input, const url_record* base = nullptr);

struct query_pair {
  std::string name;
  std::string value;
  bool operator==(const query_pair&) const = default;
};

// application/x-www-form-urlencoded parsing of a byte string.
std::vector<query_pair> parse_form_urlencoded(std::string_view input);

}  // namespace url
