/*
 * Turns a URL's host text into its serialized form, appended to a caller's string. parse_host
 * picks one path: a bracketed host is parsed as IPv6 and written back compressed; an opaque host
 * is checked for forbidden code points and C0-percent-encoded; any other host is percent-decoded
 * when it holds "%", passed through domain_to_ascii, and, when its last label is numeric, reparsed
 * as IPv4 and replaced by dotted decimal. The four error constants carry the messages callers see.
 */
#include "url/host.h"

#include <array>
#include <optional>

#include "url/encoding.h"
#include "url/idna.h"

namespace url::detail {

namespace {

constexpr parse_error invalid_domain_error{"invalid domain"};
constexpr parse_error invalid_ipv4_error{"invalid IPv4 address"};
constexpr parse_error invalid_ipv6_error{"invalid IPv6 address"};
constexpr parse_error invalid_host_error{"invalid host"};

constexpr std::array<bool, 256> make_forbidden_host_code_points() {
  std::array<bool, 256> t{};
  // The length is given because the set begins with NUL, which would otherwise end the string_view
  // at once.
  for (char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr auto forbidden_host_code_points = make_forbidden_host_code_points();

constexpr std::array<bool, 256> make_forbidden_domain_code_points() {
  std::array<bool, 256> t = forbidden_host_code_points;
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['%'] = true;
  t[0x7F] = true;
  return t;
}
constexpr auto forbidden_domain_code_points = make_forbidden_domain_code_points();

// ---- IPv4 ------------------------------------------------------------------

// The IPv4 number parser. Values above 2^32 are kept at 2^32 + 1: they fail
// whichever part they are in, and this keeps long digit runs from overflowing.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x" means hex, and "0x" alone is 0; a "0" followed by more digits means octal; a lone "0"
  // stays decimal. A digit outside the radix, such as 8 in octal, fails.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFull) value = 0x100000001ull;
  }
  return value;
}

bool ends_in_a_number(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  if (input.empty()) return false;
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, parse_error> parse_ipv4(std::string_view input) {
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (;;) {
    const std::size_t dot = input.find('.');
    // Checked before parsing, so a fifth part fails, as in "1.2.3.4.5"; an empty part, as in
    // "1..2", fails in parse_ipv4_number.
    if (count == 4) return std::unexpected(invalid_ipv4_error);
    const auto number = parse_ipv4_number(input.substr(0, dot));
    if (!number) return std::unexpected(invalid_ipv4_error);
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    input.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::unexpected(invalid_ipv4_error);
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::unexpected(invalid_ipv4_error);
  std::uint64_t ipv4 = last;
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
}

// ---- IPv6 ------------------------------------------------------------------

using ipv6_address = std::array<std::uint16_t, 8>;

std::expected<ipv6_address, parse_error> parse_ipv6(std::string_view input) {
  const auto fail = std::unexpected(invalid_ipv6_error);
  ipv6_address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // at gives -1 past the end, so each lookahead stays in bounds.
  const auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return fail;
    pointer += 2;
    compress = ++piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return fail;
    if (at(pointer) == ':') {
      if (compress) return fail;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(pointer) != -1 && hex_digit_value(input[pointer]) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(input[pointer]));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return fail;
      // The digits were read as hex, so the pointer steps back to reread them as decimal; the IPv4
      // tail needs two pieces, so it cannot start past index 6.
      pointer -= length;
      if (piece_index > 6) return fail;
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) ++pointer;
          else return fail;
        }
        if (at(pointer) == -1 || !is_ascii_digit(input[pointer])) return fail;
        while (at(pointer) != -1 && is_ascii_digit(input[pointer])) {
          const int number = input[pointer] - '0';
          // A number that starts with 0 may have no further digits: "01" fails.
          if (ipv4_piece == -1) ipv4_piece = number;
          else if (ipv4_piece == 0) return fail;
          else ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return fail;
          ++pointer;
        }
        // Two dotted numbers fill one piece, high byte first.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return fail;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single ":" must be followed by more input, so "1:" fails while "1::" goes on to the
      // compress branch.
      if (at(pointer) == -1) return fail;
    } else if (at(pointer) != -1) {
      // Any other character after a piece, as in "1:2x", fails.
      return fail;
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      // Moves the pieces written after compress to the end, last first: for "::1", compress is 1
      // and piece_index 2, so address[1] swaps with address[7].
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // Without "::" all eight pieces are required, so "[1:2]" fails.
    return fail;
  }
  return address;
}

void serialize_ipv6(const ipv6_address& address, std::string& out) {
  // The first longest run of two or more zero pieces is compressed to "::".
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict comparison, only runs of two or more zeros compress, and the first
  // of equal runs wins.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  constexpr char lower_hex[] = "0123456789abcdef";
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // The previous piece already wrote its ":", so one more makes "::"; at index 0 both are
      // written. 1:0:0:2:0:0:0:3 gives "1:0:0:2::3".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // Leading zero digits are dropped, but the last digit is always written, so a zero piece
      // prints "0".
      if (digit || started || shift == 0) {
        out += lower_hex[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
}

// ---- Opaque hosts and domains ---------------------------------------------

std::expected<void, parse_error> parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input) {
    // Only forbidden host code points fail; "%" and non-ASCII bytes pass, and the C0 control set
    // then encodes controls and each byte above 0x7E.
    if (forbidden_host_code_points[static_cast<unsigned char>(c)]) return std::unexpected(invalid_host_error);
  }
  percent_encode(input, c0_control_set, out);
  return {};
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::expected<void, parse_error> domain_to_ascii(std::string_view domain, std::string& out) {
  const std::size_t start = out.size();
  if (is_ascii(domain)) {
    // An ASCII domain comes out of UTS #46 processing lower-cased and
    // otherwise as it is; only non-ASCII domains need the full processing.
    out.resize(start + domain.size());
    char* lowered = out.data() + start;
    for (char c : domain) {
      if (forbidden_domain_code_points[static_cast<unsigned char>(c)]) return std::unexpected(invalid_domain_error);
      *lowered++ = ascii_lower(c);
    }
    // Checked after the loop, which an empty domain never enters.
    if (domain.empty()) return std::unexpected(invalid_domain_error);
    return {};
  }
  // Non-ASCII domains go through idna::to_ascii, and its output is checked again for emptiness and
  // forbidden code points.
  if (!idna::to_ascii(domain, out)) return std::unexpected(invalid_domain_error);
  const std::string_view result = std::string_view(out).substr(start);
  if (result.empty()) return std::unexpected(invalid_domain_error);
  for (char c : result) {
    if (forbidden_domain_code_points[static_cast<unsigned char>(c)]) return std::unexpected(invalid_domain_error);
  }
  return {};
}

std::expected<void, parse_error> parse_host(std::string_view input, bool is_opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    // Also rejects a lone "[" and a missing "]", as in "[::1".
    if (input.size() < 2 || input.back() != ']') return std::unexpected(invalid_ipv6_error);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    out += '[';
    serialize_ipv6(*address, out);
    out += ']';
    return {};
  }
  if (is_opaque) return parse_opaque_host(input, out);

  const std::size_t start = out.size();
  // Without "%" the input skips the decoded copy; with it, "a%zz" decodes to itself and then fails
  // on the forbidden "%".
  if (input.find('%') == std::string_view::npos) {
    if (auto result = domain_to_ascii(input, out); !result) return result;
  } else {
    std::string decoded;
    percent_decode(input, decoded);
    // Domain to ASCII fails on U+FFFD, so bytes that do not decode as UTF-8
    // fail here already.
    if (!is_valid_utf8(decoded)) return std::unexpected(invalid_domain_error);
    if (auto result = domain_to_ascii(decoded, out); !result) return result;
  }
  const std::string_view ascii_domain = std::string_view(out).substr(start);
  if (ends_in_a_number(ascii_domain)) {
    const auto address = parse_ipv4(ascii_domain);
    if (!address) return std::unexpected(address.error());
    out.resize(start);
    serialize_ipv4(*address, out);
  }
  return {};
}

}  // namespace url::detail
