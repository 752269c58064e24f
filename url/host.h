// The URL Standard's host parser and host serializers, used by the URL
// parser. Hosts are written straight into the URL's buffer in their
// serialized form.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace url::detail {

// Host parsing: parses `input` and appends the serialized host to `out`.
// `is_opaque` is true for URLs whose scheme is not special. On failure `out`
// may hold a partial host, which the caller discards with the URL.
std::expected<void, parse_error> parse_host(std::string_view input, bool is_opaque, std::string& out);

// Domain to ASCII with beStrict false, then the forbidden domain code point
// check; appends the result to `out`. `domain` must be valid UTF-8.
std::expected<void, parse_error> domain_to_ascii(std::string_view domain, std::string& out);

}  // namespace url::detail
