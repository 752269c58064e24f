// The application/x-www-form-urlencoded parser.
#include "url/encoding.h"
#include "url/url.h"

namespace url {

namespace {

// "+" becomes a space, then percent-decoding, then UTF-8 decoding with U+FFFD
// for every ill-formed sequence.
std::string decode_form_component(std::string_view input) {
  std::string bytes;
  bytes.reserve(input.size());
  form_component_bytes decoder(input);
  while (const auto byte = decoder.next()) bytes += *byte;
  // Input that is already valid UTF-8 is returned without a second copy.
  if (detail::is_valid_utf8(bytes)) return bytes;
  std::string decoded;
  detail::append_utf8_replacing(bytes, decoded);
  return decoded;
}

}  // namespace

// Consumes input through the next "&", skipping empty sequences, so "a&&b" yields two pairs; only
// the first "=" splits, so "a=b=c" has value "b=c", and a sequence with no "=" gets an empty
// value. The views point into the caller's text, undecoded.
std::optional<encoded_query_pair> next_form_pair(std::string_view& input) {
  while (!input.empty()) {
    const std::size_t amp = input.find('&');
    const std::string_view sequence = input.substr(0, amp);
    input.remove_prefix(amp == std::string_view::npos ? input.size() : amp + 1);
    if (sequence.empty()) continue;
    const std::size_t equals = sequence.find('=');
    if (equals == std::string_view::npos) return encoded_query_pair{sequence, {}};
    return encoded_query_pair{sequence.substr(0, equals), sequence.substr(equals + 1)};
  }
  return std::nullopt;
}

std::vector<query_pair> parse_form_urlencoded(std::string_view input) {
  std::vector<query_pair> pairs;
  while (const auto pair = next_form_pair(input)) {
    pairs.push_back({decode_form_component(pair->name), decode_form_component(pair->value)});
  }
  return pairs;
}

}  // namespace url
