/*
 * Byte-level encoders and decoders that append to a caller's string, copying each run of untouched
 * bytes in one append from a clean_from mark and writing only changed bytes singly.
 * Percent-encoding writes uppercase hex, and percent-decoding leaves any malformed escape as it
 * is. utf8_sequence_at measures one sequence; is_valid_utf8 and append_utf8_replacing both step
 * through input with it, so they agree on which bytes are ill-formed.
 */
#include "url/encoding.h"

#include <cstdint>
#include <cstring>

namespace url::detail {

namespace {
constexpr char upper_hex[] = "0123456789ABCDEF";
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";
}  // namespace

void percent_encode(std::string_view input, const encode_set& set, std::string& out) {
  std::size_t clean_from = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (!set.contains(c)) continue;
    out.append(input, clean_from, i - clean_from);
    const char escaped[3] = {'%', upper_hex[c >> 4], upper_hex[c & 0xF]};
    out.append(escaped, 3);
    clean_from = i + 1;
  }
  out.append(input, clean_from, input.size() - clean_from);
}

void percent_decode(std::string_view input, std::string& out) {
  std::size_t clean_from = 0;
  // The bound leaves a "%" in the last two bytes as it is, so "ab%4" is copied whole; after a
  // decode i skips both digits, so "%2541" gives "%41", not rescanned.
  for (std::size_t i = 0; i + 2 < input.size(); ++i) {
    if (input[i] != '%') continue;
    const int high = hex_digit_value(input[i + 1]);
    const int low = hex_digit_value(input[i + 2]);
    if (high < 0 || low < 0) continue;
    out.append(input, clean_from, i - clean_from);
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
    clean_from = i + 1;
  }
  out.append(input, clean_from, input.size() - clean_from);
}

std::ptrdiff_t utf8_sequence_at(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) return 1;
  int needed;
  // These bound only the first continuation byte: E0 and F0 raise lower to reject overlong forms,
  // ED and F4 lower upper; the loop resets both to 80–BF for later bytes.
  unsigned char lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
  } else {
    // A lead of 80–C1 or F5–FF is one ill-formed byte on its own.
    return -1;
  }
  std::size_t j = i + 1;
  for (int seen = 0; seen < needed; ++seen, ++j) {
    // The result counts only the bytes before the bad or missing one, so that byte starts the next
    // sequence: E2 82 41 gives -2, one U+FFFD, then 41 on its own.
    if (j >= s.size()) return -static_cast<std::ptrdiff_t>(j - i);
    const auto c = static_cast<unsigned char>(s[j]);
    if (c < lower || c > upper) return -static_cast<std::ptrdiff_t>(j - i);
    lower = 0x80;
    upper = 0xBF;
  }
  return static_cast<std::ptrdiff_t>(j - i);
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Skip ASCII eight bytes at a time: most input is ASCII.
    while (i + 8 <= s.size()) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      // A byte with its top bit set leaves the fast path; memcpy avoids an unaligned load.
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= s.size()) break;
    const std::ptrdiff_t n = utf8_sequence_at(s, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

void append_utf8_replacing(std::string_view input, std::string& out) {
  std::size_t clean_from = 0;
  std::size_t i = 0;
  while (i < input.size()) {
    const std::ptrdiff_t n = utf8_sequence_at(input, i);
    if (n > 0) {
      i += static_cast<std::size_t>(n);
      continue;
    }
    out.append(input, clean_from, i - clean_from);
    out.append(replacement_character);
    // -n is at least 1, so the loop always advances.
    i += static_cast<std::size_t>(-n);
    clean_from = i;
  }
  out.append(input, clean_from, input.size() - clean_from);
}

}  // namespace url::detail
