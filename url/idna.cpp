#include "url/idna.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "url/idna_tables.h"

namespace url::idna {

namespace {

using tables::bidi_class;
using tables::joining_type;
using tables::lookup;
using tables::mapping_status;
using tables::nfc_quick_check;

// Working buffers, kept per thread so that processing a domain allocates
// nothing once they have grown to the domains seen.
struct buffers {
  std::u32string mapped;       // the label being mapped
  std::u32string label;        // a label being normalized or decoded
  std::u32string normalizing;  // normalize_nfc's decomposition
  std::u32string comparing;    // a decoded label's NFC form, to compare with
  std::string encoded;         // a Punycode label's ASCII, to decode
};

buffers& scratch() {
  thread_local buffers b;
  return b;
}

// ---- NFC ----------------------------------------------------------------

// Hangul syllables compose and decompose by arithmetic.
constexpr char32_t hangul_s_base = 0xAC00, hangul_l_base = 0x1100, hangul_v_base = 0x1161, hangul_t_base = 0x11A7;
constexpr char32_t hangul_l_count = 19, hangul_v_count = 21, hangul_t_count = 28;
constexpr char32_t hangul_n_count = hangul_v_count * hangul_t_count;
constexpr char32_t hangul_s_count = hangul_l_count * hangul_n_count;

std::uint8_t combining_class(char32_t c) { return c < 0x300 ? 0 : lookup(c).combining_class; }

void decompose(char32_t c, std::u32string& out) {
  if (c - hangul_s_base < hangul_s_count) {
    const char32_t s = c - hangul_s_base;
    out += hangul_l_base + s / hangul_n_count;
    out += hangul_v_base + s % hangul_n_count / hangul_t_count;
    if (s % hangul_t_count) out += hangul_t_base + s % hangul_t_count;
    return;
  }
  const auto& p = lookup(c);
  if (p.decomposition_length == 0) {
    out += c;
    return;
  }
  const auto parts = tables::decomposition(p);
  out.append(parts.begin(), parts.end());
}

// Sorts each run of non-starters by combining class, keeping the order of
// equal classes. Runs are short in any real text; long ones (hostile input)
// take the n log n sort.
void canonical_order(std::u32string& text) {
  const auto by_class = [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); };
  for (std::size_t i = 0; i < text.size();) {
    if (combining_class(text[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && combining_class(text[end]) != 0) ++end;
    const auto first = text.begin() + static_cast<std::ptrdiff_t>(i);
    const auto last = text.begin() + static_cast<std::ptrdiff_t>(end);
    if (end - i <= 16) {
      for (auto j = first + 1; j < last; ++j) {
        for (auto k = j; k > first && by_class(*k, *(k - 1)); --k) std::iter_swap(k, k - 1);
      }
    } else {
      std::stable_sort(first, last, by_class);
    }
    i = end;
  }
}

// The primary composite of `first` and `second`, or 0 when there is none.
char32_t compose_pair(char32_t first, char32_t second) {
  if (first - hangul_l_base < hangul_l_count && second - hangul_v_base < hangul_v_count) {
    return hangul_s_base + ((first - hangul_l_base) * hangul_v_count + (second - hangul_v_base)) * hangul_t_count;
  }
  if (first - hangul_s_base < hangul_s_count && (first - hangul_s_base) % hangul_t_count == 0 &&
      second - hangul_t_base - 1 < hangul_t_count - 1) {
    return first + (second - hangul_t_base);
  }
  const std::uint64_t pair = std::uint64_t{first} << 21 | second;
  const auto it = std::lower_bound(tables::compositions.begin(), tables::compositions.end(), pair,
                                   [](const tables::composition& c, std::uint64_t p) { return c.pair < p; });
  return it != tables::compositions.end() && it->pair == pair ? it->composite : 0;
}

// Canonical composition of decomposed, canonically ordered text, in place.
void compose(std::u32string& text) {
  constexpr std::size_t none = std::u32string::npos;
  std::size_t starter = none;
  std::uint8_t last_class = 0;  // of the last character kept after the starter
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const std::uint8_t c_class = combining_class(c);
    // c is blocked from the starter when a character between them has class
    // 0 or at least c's class; sorted, the last one between has the largest.
    if (starter != none && (kept == starter + 1 || (last_class != 0 && last_class < c_class))) {
      if (const char32_t composite = compose_pair(text[starter], c)) {
        text[starter] = composite;
        continue;
      }
    }
    if (c_class == 0) starter = kept;
    last_class = c_class;
    text[kept++] = c;
  }
  text.resize(kept);
}

// Whether text whose NFC_Quick_Check (label_facts below) is `quick` is in NFC.
bool is_nfc(std::u32string_view text, nfc_quick_check quick) {
  if (quick != nfc_quick_check::maybe) return quick == nfc_quick_check::yes;
  std::u32string& normalized = scratch().comparing;
  normalized.assign(text);
  normalize_nfc(normalized);
  return normalized == text;
}

// ---- The bidi rule (RFC 5893, section 2) -----------------------------------

constexpr std::uint32_t bit(bidi_class c) { return std::uint32_t{1} << static_cast<unsigned>(c); }

constexpr std::uint32_t rtl_classes = bit(bidi_class::R) | bit(bidi_class::AL) | bit(bidi_class::AN);
constexpr std::uint32_t allowed_in_rtl_label = bit(bidi_class::R) | bit(bidi_class::AL) | bit(bidi_class::AN) |
                                               bit(bidi_class::EN) | bit(bidi_class::ES) | bit(bidi_class::CS) |
                                               bit(bidi_class::ET) | bit(bidi_class::ON) | bit(bidi_class::BN) |
                                               bit(bidi_class::NSM);
constexpr std::uint32_t allowed_in_ltr_label = bit(bidi_class::L) | bit(bidi_class::EN) | bit(bidi_class::ES) |
                                               bit(bidi_class::CS) | bit(bidi_class::ET) | bit(bidi_class::ON) |
                                               bit(bidi_class::BN) | bit(bidi_class::NSM);

// What the bidi rule asks of a label: its first class, the classes in it and
// the last class that is not NSM.
struct bidi_summary {
  bidi_class first = bidi_class::L;
  bidi_class last = bidi_class::L;
  std::uint32_t classes = 0;

  void add(bidi_class c) {
    if (classes == 0) first = c;
    classes |= bit(c);
    if (c != bidi_class::NSM) last = c;
  }
  bool is_rtl() const { return classes & rtl_classes; }
  bool satisfies_rule() const {
    if (classes == 0) return true;  // an empty label holds no character to break it
    if (first == bidi_class::R || first == bidi_class::AL) {
      const bool ends_right = last == bidi_class::R || last == bidi_class::AL || last == bidi_class::EN ||
                              last == bidi_class::AN;
      const bool mixes_digits = (classes & bit(bidi_class::EN)) && (classes & bit(bidi_class::AN));
      return !(classes & ~allowed_in_rtl_label) && ends_right && !mixes_digits;
    }
    if (first == bidi_class::L) {
      return !(classes & ~allowed_in_ltr_label) && (last == bidi_class::L || last == bidi_class::EN);
    }
    return false;
  }
};

// ---- ContextJ (RFC 5892, appendix A.1 and A.2) -----------------------------

constexpr char32_t zwnj = 0x200C, zwj = 0x200D;
constexpr std::uint8_t virama = 9;

// A ZWNJ between a left- or dual-joining character and a right- or
// dual-joining one, with transparent characters on either side.
bool zwnj_joins(std::u32string_view label, std::size_t at) {
  std::size_t before = at;
  while (before > 0 && lookup(label[before - 1]).joining == joining_type::T) --before;
  if (before == 0) return false;
  const auto left = lookup(label[before - 1]).joining;
  if (left != joining_type::L && left != joining_type::D) return false;
  std::size_t after = at + 1;
  while (after < label.size() && lookup(label[after]).joining == joining_type::T) ++after;
  if (after == label.size()) return false;
  const auto right = lookup(label[after]).joining;
  return right == joining_type::R || right == joining_type::D;
}

bool joiners_allowed(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != zwnj && label[i] != zwj) continue;
    if (i > 0 && combining_class(label[i - 1]) == virama) continue;
    if (label[i] == zwj || !zwnj_joins(label, i)) return false;
  }
  return true;
}

// ---- Processing ---------------------------------------------------------

// Decodes the code point at s[i] and moves i past it; U+110000 when the
// UTF-8 there is cut short or out of range, which no valid input has.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  const char32_t lead = byte(i);
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (lead < 0xC0 || i + length > s.size()) {
    i = s.size();
    return 0x110000;
  }
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = c << 6 | (byte(i + k) & 0x3F);
  i += length;
  return c;
}

bool starts_with_ace_prefix(std::u32string_view label) { return label.starts_with(U"xn--"); }

// What the validity criteria and the bidi rule ask of a label, gathered a
// code point at a time, so that a label is read once as it is mapped.
struct label_facts {
  bool non_ascii = false;
  bool leading_mark = false;
  bool has_joiner = false;
  bool invalid_code_point = false;  // one that is neither valid nor deviation
  nfc_quick_check quick_check = nfc_quick_check::yes;  // NFC_Quick_Check of the label (UAX #15)
  std::uint8_t last_class = 0;
  bool empty = true;
  bidi_summary bidi;

  void add(char32_t c, const tables::properties& p) {
    if (empty) leading_mark = p.is_mark;
    empty = false;
    non_ascii |= c >= 0x80;
    invalid_code_point |= p.status != mapping_status::valid && p.status != mapping_status::deviation;
    if ((p.combining_class != 0 && last_class > p.combining_class) || p.quick_check == nfc_quick_check::no) {
      quick_check = nfc_quick_check::no;
    } else if (p.quick_check == nfc_quick_check::maybe && quick_check == nfc_quick_check::yes) {
      quick_check = nfc_quick_check::maybe;
    }
    last_class = p.combining_class;
    has_joiner |= c == zwnj || c == zwj;
    bidi.add(p.bidi);
  }

  static label_facts of(std::u32string_view label) {
    label_facts facts;
    for (char32_t c : label) facts.add(c, lookup(c));
    return facts;
  }

  // The validity criteria that are left once a label is in NFC and is known
  // not to begin with "xn--" (hyphens are not checked, and no label holds a
  // full stop).
  bool meet_validity_criteria(std::u32string_view label) const {
    return !leading_mark && !invalid_code_point && (!has_joiner || joiners_allowed(label));
  }
};

// The state of a domain's processing that reaches across its labels: in a
// bidi domain (one that holds a right-to-left label) every label must satisfy
// the bidi rule.
struct bidi_state {
  bool bidi_domain = false;
  bool rule_broken = false;

  void add_label(const bidi_summary& label) {
    bidi_domain |= label.is_rtl();
    rule_broken |= !label.satisfies_rule();
  }
};

// ToASCII's last step for a valid label with non-ASCII code points.
bool append_ace_label(std::u32string_view label, std::string& out) {
  out += "xn--";
  return punycode_encode(label, out);
}

// Convert/Validate for a label that starts with "xn--", then ToASCII's
// Punycode step.
bool convert_ace_label(std::u32string_view label, bidi_state& bidi, std::string& out) {
  buffers& b = scratch();
  b.encoded.clear();
  for (char32_t c : label.substr(4)) {
    if (c >= 0x80) return false;
    b.encoded += static_cast<char>(c);
  }
  std::u32string& decoded = b.label;
  if (!punycode_decode(b.encoded, decoded)) return false;
  const label_facts facts = label_facts::of(decoded);
  if (!facts.non_ascii || !is_nfc(decoded, facts.quick_check) || starts_with_ace_prefix(decoded) ||
      !facts.meet_validity_criteria(decoded)) {
    return false;
  }
  bidi.add_label(facts.bidi);
  return append_ace_label(decoded, out);
}

// Normalize (when the quick check cannot tell the label is in NFC already)
// and Convert/Validate for a label that does not start with "xn--", then
// ToASCII's Punycode step. ASCII labels pass as they are.
bool convert_label(std::u32string_view label, label_facts facts, bidi_state& bidi, std::string& out) {
  if (!facts.non_ascii) {
    const std::size_t start = out.size();
    out.resize(start + label.size());
    std::transform(label.begin(), label.end(), out.begin() + static_cast<std::ptrdiff_t>(start),
                   [](char32_t c) { return static_cast<char>(c); });
    bidi.add_label(facts.bidi);
    return true;
  }
  if (facts.quick_check != nfc_quick_check::yes) {
    // No code point's canonical decomposition is longer than this (the table
    // generator checks), so NFC is at least this fraction of a label's
    // length, and a longer label fails in Punycode however it normalizes.
    constexpr std::size_t max_decomposition_length = 4;
    if (label.size() > max_punycode_length * max_decomposition_length) return false;
    std::u32string& normalized = scratch().label;
    normalized.assign(label);
    normalize_nfc(normalized);
    label = normalized;
    facts = label_facts::of(label);
  }
  // Longer labels fail in Punycode anyway; they fail here before the joiner
  // rules, which are not linear.
  if (label.size() > max_punycode_length || !facts.meet_validity_criteria(label)) return false;
  bidi.add_label(facts.bidi);
  return append_ace_label(label, out);
}

// Takes the mapped domain a code point at a time, and processes each label as
// its full stop (or the end) arrives.
class domain_processor {
public:
  domain_processor(std::u32string& label, std::string& out) : label_(label), out_(out) { label_.clear(); }

  bool add(char32_t c, const tables::properties& p) {
    if (c == U'.') {
      if (!end_label()) return false;
      out_ += '.';
      return true;
    }
    label_ += c;
    facts_.add(c, p);
    return true;
  }
  bool add(char32_t c) { return add(c, lookup(c)); }

  bool finish() { return end_label() && !(bidi_.bidi_domain && bidi_.rule_broken); }

private:
  bool end_label() {
    const bool converted = starts_with_ace_prefix(label_) ? convert_ace_label(label_, bidi_, out_)
                                                          : convert_label(label_, facts_, bidi_, out_);
    label_.clear();
    facts_ = {};
    return converted;
  }

  std::u32string& label_;
  std::string& out_;
  label_facts facts_;
  bidi_state bidi_;
};

// ---- Punycode (RFC 3492) ------------------------------------------------

constexpr std::uint32_t base = 36, t_min = 1, t_max = 26, skew = 38, damp = 700;
constexpr std::uint32_t initial_bias = 72, initial_n = 0x80;
constexpr std::uint32_t max_int = std::numeric_limits<std::uint32_t>::max();

// A code point the encoder inserts, ordered as it inserts them: by value, then
// by position.
struct insertion {
  char32_t value;
  std::uint16_t position;
  auto operator<=>(const insertion&) const = default;
};

// Which positions of a label the encoder has handled (basic code points and
// those inserted so far), as a Fenwick tree: counting them over a stretch of
// the label takes log time.
class handled_positions {
public:
  explicit handled_positions(std::size_t size) : size_(size) { std::fill_n(tree_.begin(), size + 1, 0); }

  void mark(std::size_t position) {
    for (std::size_t i = position + 1; i <= size_; i += i & (0 - i)) ++tree_[i];
  }
  // Handled positions in [first, last).
  std::uint32_t count(std::size_t first, std::size_t last) const { return before(last) - before(first); }

private:
  std::uint32_t before(std::size_t position) const {
    std::uint32_t sum = 0;
    for (std::size_t i = position; i > 0; i -= i & (0 - i)) sum += tree_[i];
    return sum;
  }

  std::size_t size_;
  std::array<std::uint16_t, max_punycode_length + 1> tree_;
};

std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first_time) {
  delta = first_time ? delta / damp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((base - t_min) * t_max) / 2) {
    delta /= base - t_min;
    k += base;
  }
  return k + (base - t_min + 1) * delta / (delta + skew);
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  return k <= bias ? t_min : k >= bias + t_max ? t_max : k - bias;
}

char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

std::uint32_t decode_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 26);
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  return base;
}

}  // namespace

bool punycode_encode(std::u32string_view label, std::string& out) {
  if (label.size() > max_punycode_length) return false;
  // Room for the encoding, cut to size at the end: the basic code points, a
  // delimiter, and at most 11 digits for each delta of 32 bits (each digit
  // but the last divides it by 10 or more).
  const std::size_t start = out.size();
  out.resize(start + 1 + 11 * label.size());
  char* write = out.data() + start;
  // The code points to insert, in the order the encoder inserts them.
  std::array<insertion, max_punycode_length> inserted;
  std::size_t count = 0;
  handled_positions handled_at(label.size());
  for (std::size_t p = 0; p < label.size(); ++p) {
    if (label[p] < initial_n) {
      *write++ = static_cast<char>(label[p]);
      handled_at.mark(p);
    } else {
      inserted[count++] = {label[p], static_cast<std::uint16_t>(p)};
    }
  }
  const auto basic = static_cast<std::uint32_t>(label.size() - count);
  if (basic > 0) *write++ = '-';
  std::sort(inserted.begin(), inserted.begin() + static_cast<std::ptrdiff_t>(count));

  // RFC 3492's encoder scans the whole label once for every code point value
  // it inserts, counting the positions already handled; here those counts
  // come from handled_at, one group of equal code points at a time.
  std::uint32_t n = initial_n, delta = 0, bias = initial_bias, handled = basic;
  const auto add = [&](std::uint64_t amount) {
    if (amount > max_int - delta) return false;
    delta += static_cast<std::uint32_t>(amount);
    return true;
  };
  for (std::size_t group = 0; group < count;) {
    const char32_t m = inserted[group].value;
    if (!add(std::uint64_t{m - n} * (handled + 1))) return false;
    std::size_t scanned = 0;  // positions before this one have been counted
    for (; group < count && inserted[group].value == m; ++group) {
      const std::size_t position = inserted[group].position;
      if (!add(handled_at.count(scanned, position))) return false;
      std::uint32_t q = delta;
      for (std::uint32_t k = base;; k += base) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        *write++ = encode_digit(t + (q - t) % (base - t));
        q = (q - t) / (base - t);
      }
      *write++ = encode_digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
      scanned = position + 1;
    }
    if (!add(handled_at.count(scanned, label.size())) || !add(1)) return false;
    for (std::size_t i = group; i > 0 && inserted[i - 1].value == m; --i) handled_at.mark(inserted[i - 1].position);
    n = m + 1;
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return true;
}

bool punycode_decode(std::string_view encoded, std::u32string& label) {
  label.clear();
  const std::size_t delimiter = encoded.rfind('-');
  const std::size_t basic = delimiter == std::string_view::npos ? 0 : delimiter;
  if (basic > max_punycode_length) return false;
  for (char c : encoded.substr(0, basic)) {
    if (static_cast<unsigned char>(c) >= initial_n) return false;
    label += static_cast<char32_t>(c);
  }
  std::uint32_t n = initial_n, i = 0, bias = initial_bias;
  for (std::size_t in = basic > 0 ? basic + 1 : 0; in < encoded.size();) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = base;; k += base) {
      if (in == encoded.size()) return false;
      const std::uint32_t digit = decode_digit(encoded[in++]);
      if (digit >= base || digit > (max_int - i) / w) return false;
      i += digit * w;
      const std::uint32_t t = threshold(k, bias);
      if (digit < t) break;
      if (w > max_int / (base - t)) return false;
      w *= base - t;
    }
    const auto points = static_cast<std::uint32_t>(label.size() + 1);
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > 0x10FFFF - n) return false;
    n += i / points;
    i %= points;
    if (label.size() == max_punycode_length) return false;
    label.insert(label.begin() + i, n);
    ++i;
  }
  return true;
}

void normalize_nfc(std::u32string& text) {
  std::u32string& decomposed = scratch().normalizing;
  decomposed.clear();
  for (char32_t c : text) {
    if (c < 0xC0) decomposed += c;
    else decompose(c, decomposed);
  }
  canonical_order(decomposed);
  compose(decomposed);
  text.swap(decomposed);
}

bool to_ascii(std::string_view domain, std::string& out) {
  domain_processor processor(scratch().mapped, out);
  for (std::size_t i = 0; i < domain.size();) {
    const auto byte = static_cast<unsigned char>(domain[i]);
    if (byte < 0x80) {
      // The Map step for ASCII is lower-casing.
      if (!processor.add(static_cast<char32_t>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte))) return false;
      ++i;
      continue;
    }
    const char32_t c = next_code_point(domain, i);
    if (c > 0x10FFFF) return false;
    const auto& p = lookup(c);
    switch (p.status) {
      case mapping_status::valid:
      case mapping_status::deviation:
        if (!processor.add(c, p)) return false;
        break;
      case mapping_status::mapped:
        for (char32_t m : tables::mapping(p)) {
          if (!processor.add(m)) return false;
        }
        break;
      case mapping_status::ignored: break;
      case mapping_status::disallowed: return false;
    }
  }
  return processor.finish();
}

}  // namespace url::idna
