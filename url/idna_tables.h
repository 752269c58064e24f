// The Unicode facts that IDNA processing needs, per code point: the UTS #46
// status and mapping, and what normalization, the bidi rule and the joiner
// rules read. The tables are generated (url/idna_tables.cpp, by
// tools/idna_tables.py from tools/unicode/).
#pragma once

#include <cstdint>
#include <span>

namespace url::idna::tables {

// The IDNA mapping table's status of a code point.
enum class mapping_status : std::uint8_t { valid, mapped, deviation, ignored, disallowed };

// NFC_Quick_Check.
enum class nfc_quick_check : std::uint8_t { yes, no, maybe };

// Bidi_Class.
enum class bidi_class : std::uint8_t {
  L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON, LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI
};

// Joining_Type.
enum class joining_type : std::uint8_t { U, C, D, L, R, T };

struct properties {
  std::uint16_t mapping;        // offset of the mapping in mapping_pool
  std::uint16_t decomposition;  // offset of the full canonical decomposition in decomposition_pool
  std::uint8_t mapping_length;
  std::uint8_t decomposition_length;  // 0: none (Hangul syllables decompose by arithmetic)
  mapping_status status;
  std::uint8_t combining_class;
  nfc_quick_check quick_check;
  bidi_class bidi;
  joining_type joining;
  std::uint8_t is_mark;  // General_Category M
};

// A canonical composition that NFC makes: (first << 21 | second) -> composite.
struct composition {
  std::uint64_t pair;
  char32_t composite;
};

inline constexpr int stage_shift = 7;

extern const properties records[];
extern const std::uint16_t stage1[];
extern const std::uint16_t stage2[];
extern const char32_t mapping_pool[];
extern const char32_t decomposition_pool[];
extern const std::span<const composition> compositions;  // sorted by pair

// `c` must be at most U+10FFFF.
inline const properties& lookup(char32_t c) {
  return records[stage2[stage1[c >> stage_shift] + (c & ((1u << stage_shift) - 1))]];
}

inline std::span<const char32_t> mapping(const properties& p) { return {mapping_pool + p.mapping, p.mapping_length}; }

inline std::span<const char32_t> decomposition(const properties& p) {
  return {decomposition_pool + p.decomposition, p.decomposition_length};
}

}  // namespace url::idna::tables
