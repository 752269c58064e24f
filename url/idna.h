// Unicode IDNA Compatibility Processing (UTS #46) as the URL Standard's
// "domain to ASCII" runs it, with its parts: Punycode (RFC 3492) and NFC.
// The Unicode data behind it is Unicode 17.0's (url/idna_tables.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace url::idna {

// Unicode ToASCII with CheckHyphens, UseSTD3ASCIIRules, Transitional_Processing,
// VerifyDnsLength and IgnoreInvalidPunycode false, and CheckBidi and
// CheckJoiners true. `domain` must be well-formed UTF-8. Appends the result to
// `out` and returns true, or returns false when processing records an error
// (`out` may then hold part of a result).
bool to_ascii(std::string_view domain, std::string& out);

// Punycode conversion stops at labels of this many code points: decoding
// inserts code points one at a time, in time quadratic in a label's length,
// and no name that DNS can carry comes near it.
inline constexpr std::size_t max_punycode_length = 1000;

// Appends the Punycode encoding of `label` (without "xn--") to `out`; false
// when the label is longer than max_punycode_length or the encoding overflows
// (`out` may then hold part of an encoding).
bool punycode_encode(std::u32string_view label, std::string& out);

// Decodes the Punycode `encoded` (without "xn--") into `label`; false when it
// is not valid Punycode, decodes beyond U+10FFFF or to more than
// max_punycode_length code points.
bool punycode_decode(std::string_view encoded, std::u32string& label);

// Brings `text` to Normalization Form C.
void normalize_nfc(std::u32string& text);

}  // namespace url::idna
