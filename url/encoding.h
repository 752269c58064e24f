// Byte-level helpers shared by the URL parser and the form-urlencoded parser:
// percent-encode sets, percent-encoding and -decoding, and the UTF-8 decoder
// (invalid sequences become U+FFFD, as the Encoding Standard's decoder does).
//
// Every code point above U+007E is in every percent-encode set, so encoding a
// UTF-8 string byte by byte gives the same result as encoding it code point by
// code point; that is why these work on bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace url::detail {

class encode_set {
public:
  constexpr bool contains(unsigned char c) const { return bits_[c]; }

  // The C0 control percent-encode set.
  static constexpr encode_set c0_control() {
    encode_set s;
    for (int c = 0; c < 256; ++c) s.bits_[c] = c < 0x20 || c > 0x7E;
    return s;
  }
  constexpr encode_set plus(std::string_view extra) const {
    encode_set s = *this;
    for (char c : extra) s.bits_[static_cast<unsigned char>(c)] = true;
    return s;
  }

private:
  std::array<bool, 256> bits_{};
};

inline constexpr encode_set c0_control_set = encode_set::c0_control();
inline constexpr encode_set fragment_set = c0_control_set.plus(" \"<>`");
inline constexpr encode_set query_set = c0_control_set.plus(" \"#<>");
inline constexpr encode_set special_query_set = query_set.plus("'");
inline constexpr encode_set path_set = query_set.plus("?^`{}");
inline constexpr encode_set userinfo_set = path_set.plus("/:;=@[\\]|");
inline constexpr encode_set component_set = userinfo_set.plus("$%&+,");
inline constexpr encode_set form_urlencoded_set = component_set.plus("!'()~");

// Appends `input` to `out`, each byte in `set` written as "%XX".
void percent_encode(std::string_view input, const encode_set& set, std::string& out);

// Appends the percent-decoding of `input` to `out`: "%" and two hex digits
// become that byte; any other "%" stays as it is.
void percent_decode(std::string_view input, std::string& out);

inline constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
inline constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The length of the well-formed UTF-8 sequence that starts at s[i], or, when
// the bytes there are not well formed, the negated length of the maximal
// subpart that the decoder turns into one U+FFFD (at least 1).
std::ptrdiff_t utf8_sequence_at(std::string_view s, std::size_t i);

// True when `s` is well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// Appends `input` to `out` with every ill-formed sequence replaced by U+FFFD.
void append_utf8_replacing(std::string_view input, std::string& out);

}  // namespace url::detail
