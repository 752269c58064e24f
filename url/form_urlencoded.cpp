// The application/x-www-form-urlencoded parser.
#include <algorithm>

#include "url/encoding.h"
#include "url/url.h"

namespace url {

namespace {

// "+" becomes a space, then percent-decoding, then UTF-8 decoding with U+FFFD
// for every ill-formed sequence.
std::string decode_form_component(std::string_view input) {
  std::string bytes;
  if (input.find_first_of("+%") == std::string_view::npos) {
    bytes = input;
  } else {
    std::string spaced(input);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    detail::percent_decode(spaced, bytes);
  }
  if (detail::is_valid_utf8(bytes)) return bytes;
  std::string decoded;
  detail::append_utf8_replacing(bytes, decoded);
  return decoded;
}

}  // namespace

std::vector<query_pair> parse_form_urlencoded(std::string_view input) {
  std::vector<query_pair> pairs;
  while (!input.empty()) {
    const std::size_t amp = input.find('&');
    const std::string_view sequence = input.substr(0, amp);
    input.remove_prefix(amp == std::string_view::npos ? input.size() : amp + 1);
    if (sequence.empty()) continue;
    const std::size_t equals = sequence.find('=');
    const std::string_view name = sequence.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : sequence.substr(equals + 1);
    pairs.push_back({decode_form_component(name), decode_form_component(value)});
  }
  return pairs;
}

}  // namespace url
