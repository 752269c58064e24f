// The URL Standard's basic URL parser (without state override: this parser
// only parses, it has no setters) and the URL record's accessors.
//
// The parser writes the serialization as it goes. The standard's components
// come out in the order they are serialized, so every "set url's X" is an
// append to the buffer, and shortening the path is cutting the buffer back to
// the last "/". The standard's per-state buffer is never needed as a copy:
// each state finds the end of its component in the input and encodes that
// slice straight into the URL.
#include "url/url.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "url/encoding.h"
#include "url/host.h"

namespace url {

// ---- url_record -----------------------------------------------------------

std::size_t url_record::authority_end() const {
  const bool has_dot_prefix = !has_host_ && !has_opaque_path_ && href_.compare(path_start_, 2, "//") == 0;
  return has_dot_prefix ? path_start_ - 2 : path_start_;
}

std::string_view url_record::protocol() const { return slice(0, scheme_end_ + 1); }

std::string_view url_record::host() const {
  if (!has_host_) return {};
  return slice(host_start_, port_ == no_port ? host_end_ : authority_end());
}

std::string_view url_record::port() const {
  return port_ == no_port ? std::string_view() : slice(host_end_ + 1, authority_end());
}

std::string_view url_record::search() const {
  if (query_start_ == npos) return {};
  const std::size_t end = fragment_start_ != npos ? fragment_start_ : href_.size();
  return end - query_start_ > 1 ? slice(query_start_, end) : std::string_view();
}

std::string_view url_record::hash() const {
  if (fragment_start_ == npos || fragment_start_ + 1 == href_.size()) return {};
  return slice(fragment_start_, href_.size());
}

std::optional<std::string_view> url_record::query() const {
  if (query_start_ == npos) return std::nullopt;
  return slice(query_start_ + 1, fragment_start_ != npos ? fragment_start_ : href_.size());
}

std::optional<std::uint16_t> url_record::port_number() const {
  if (port_ == no_port) return std::nullopt;
  return static_cast<std::uint16_t>(port_);
}

// ---- The basic URL parser ---------------------------------------------------

namespace {

using detail::ascii_lower;
using detail::is_ascii_alpha;
using detail::is_ascii_digit;

constexpr parse_error missing_scheme_error{"missing scheme"};
constexpr parse_error missing_host_error{"missing host"};
constexpr parse_error invalid_port_error{"invalid port"};

constexpr int eof = -1;

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool is_percent_2e(std::string_view s) { return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E'); }

bool is_single_dot_segment(std::string_view s) { return s == "." || is_percent_2e(s); }

bool is_double_dot_segment(std::string_view s) {
  switch (s.size()) {
    case 2: return s == "..";
    case 4: return (s[0] == '.' && is_percent_2e(s.substr(1))) || (is_percent_2e(s.substr(0, 3)) && s[3] == '.');
    case 6: return is_percent_2e(s.substr(0, 3)) && is_percent_2e(s.substr(3));
    default: return false;
  }
}

constexpr bool is_scheme_code_point(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

// Leading and trailing C0 controls and spaces are stripped.
std::string_view strip_c0_control_or_space(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

constexpr std::array<bool, 256> tab_newline_or_non_ascii = [] {
  std::array<bool, 256> t{};
  t['\t'] = t['\n'] = t['\r'] = true;
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  return t;
}();

// Whether any of the eight bytes at `p` is below 0x20 or above 0x7F. The
// subtraction sets a byte's top bit when the byte is below 0x20; a borrow it
// passes on can only add false alarms above a byte that raised one anyway.
bool has_control_or_non_ascii(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return ((word - 0x2020202020202020ull) | word) & 0x8080808080808080ull;
}

// The input as the standard sees it: C0 controls and spaces stripped from
// both ends, tabs and newlines removed, and (since the standard's input is a
// string of scalar values) ill-formed UTF-8 replaced by U+FFFD. Only when
// something has to change is the input copied into `storage`.
std::string_view prepare_input(std::string_view input, std::string& storage) {
  input = strip_c0_control_or_space(input);
  bool needs_copy = false;
  for (std::size_t i = 0; i < input.size() && !needs_copy;) {
    if (i + 8 <= input.size() && !has_control_or_non_ascii(input.data() + i)) {
      i += 8;
    } else if (!tab_newline_or_non_ascii[static_cast<unsigned char>(input[i])]) {
      ++i;
    } else if (static_cast<unsigned char>(input[i]) < 0x80) {
      needs_copy = true;
    } else {
      const std::ptrdiff_t n = detail::utf8_sequence_at(input, i);
      if (n < 0) needs_copy = true;
      else i += static_cast<std::size_t>(n);
    }
  }
  if (!needs_copy) return input;
  std::string without_tabs;
  without_tabs.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') without_tabs += c;
  }
  storage.reserve(without_tabs.size() + 16);
  detail::append_utf8_replacing(without_tabs, storage);
  return storage;
}

using stop_set = std::array<bool, 256>;

constexpr stop_set make_stop_set(std::string_view stops) {
  stop_set set{};
  for (char c : stops) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// Where a segment or an authority ends: "\\" counts as "/" in special URLs.
constexpr stop_set slash_stops = make_stop_set("/?#");
constexpr stop_set special_slash_stops = make_stop_set("/\\?#");
constexpr stop_set opaque_path_stops = make_stop_set("?#");
constexpr stop_set query_stops = make_stop_set("#");

// The bytes of a domain that the host parser gives back as they are.
constexpr std::array<bool, 256> plain_domain_bytes = [] {
  std::array<bool, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  t['-'] = t['.'] = true;
  return t;
}();

// The bytes of a special URL's path segment that the path state copies as
// they are: not in the path percent-encode set (which holds "?" and "#"),
// and neither "/" nor "\\".
constexpr std::array<bool, 256> plain_segment_bytes = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = !detail::path_set.contains(static_cast<unsigned char>(c));
  t['/'] = t['\\'] = false;
  return t;
}();

// A domain of plain_domain_bytes that domain to ASCII (which only lowers an
// ASCII domain) and the IPv4 parser leave alone: its last label (before an
// optional trailing dot) starts with a letter, so it does not end in a number.
bool is_plain_domain(std::string_view domain) {
  if (domain.ends_with('.')) domain.remove_suffix(1);
  const std::size_t last_dot = domain.rfind('.');
  const std::size_t last_label = last_dot == std::string_view::npos ? 0 : last_dot + 1;
  return last_label < domain.size() && is_ascii_alpha(domain[last_label]);
}

}  // namespace

class url_parser {
public:
  url_parser(std::string_view input, const url_record* base) : in_(input), base_(base) {
    out_.reserve(input.size() + (base ? base->href_.size() : 0) + 8);
  }

  std::expected<url_record, parse_error> run() {
    state s = state::scheme_start;
    while (s != state::done) {
      switch (s) {
        case state::scheme_start: s = scheme_start_state(); break;
        case state::scheme: s = scheme_state(); break;
        case state::no_scheme: s = no_scheme_state(); break;
        case state::special_relative_or_authority: s = special_relative_or_authority_state(); break;
        case state::path_or_authority: s = path_or_authority_state(); break;
        case state::relative: s = relative_state(); break;
        case state::relative_slash: s = relative_slash_state(); break;
        case state::special_authority_slashes: s = special_authority_slashes_state(); break;
        case state::special_authority_ignore_slashes: s = special_authority_ignore_slashes_state(); break;
        case state::authority: s = authority_state(); break;
        case state::host: s = host_state(); break;
        case state::port: s = port_state(); break;
        case state::file: s = file_state(); break;
        case state::file_slash: s = file_slash_state(); break;
        case state::file_host: s = file_host_state(); break;
        case state::path_start: s = path_start_state(); break;
        case state::path: s = path_state(); break;
        case state::opaque_path: s = opaque_path_state(); break;
        case state::query: s = query_state(); break;
        case state::fragment: s = fragment_state(); break;
        case state::failure: return std::unexpected(*error_);
        case state::done: break;
      }
    }
    return finish();
  }

  // Most URLs the window meets are already in their serialized form, but
  // for the host maybe: a special scheme other than "file" in lower case,
  // "//", no credentials or port, and a path, query and fragment with
  // nothing to percent-encode and no dot segments. The basic URL parser
  // copies all of that as it is (adding "/" when the path is empty) and
  // parses the host, so that is all that is left to do here; a host of
  // lower-case letters, digits, "-" and "." that is not an IPv4 address is
  // copied too. Any other input gets nullopt and goes
  // to the states, and so does a host that fails to parse, so that failures
  // keep one source.
  // Neither the base nor the stripping of the input matters here: a URL with
  // a special scheme and "//" ignores the base, and every byte that would be
  // stripped or removed ends the fast path, or the host parser fails on it.
  static std::optional<url_record> parse_serialized(std::string_view input) {
    std::size_t colon = 0;
    while (colon < input.size() && input[colon] >= 'a' && input[colon] <= 'z') ++colon;
    if (input.substr(colon, 3) != "://") return std::nullopt;
    const scheme_kind kind = scheme_kind_of(input.substr(0, colon));
    if (kind == scheme_kind::not_special || kind == scheme_kind::file) return std::nullopt;

    const std::size_t host_start = colon + 3;
    std::size_t host_end = host_start;
    while (host_end < input.size() && plain_domain_bytes[static_cast<unsigned char>(input[host_end])]) ++host_end;
    bool plain_host = host_end == input.size() || input[host_end] == '/';
    if (!plain_host) {
      // The host state's end of the host, or a byte that needs the states:
      // credentials, a port or an IPv6 address.
      host_end = std::min(input.find_first_of("/\\?#:@[", host_end), input.size());
      if (host_end < input.size() && input[host_end] != '/') return std::nullopt;
    }
    const std::string_view host = input.substr(host_start, host_end - host_start);
    plain_host = plain_host && is_plain_domain(host);

    std::size_t i = host_end;
    while (i < input.size() && input[i] == '/') {
      const std::size_t segment_start = ++i;
      while (i < input.size() && plain_segment_bytes[static_cast<unsigned char>(input[i])]) ++i;
      const std::string_view segment = input.substr(segment_start, i - segment_start);
      if (is_single_dot_segment(segment) || is_double_dot_segment(segment)) return std::nullopt;
    }
    std::size_t query_start = url_record::npos;
    if (i < input.size() && input[i] == '?') {
      query_start = i++;
      while (i < input.size() && !detail::special_query_set.contains(static_cast<unsigned char>(input[i]))) ++i;
    }
    std::size_t fragment_start = url_record::npos;
    if (i < input.size() && input[i] == '#') {
      fragment_start = i++;
      while (i < input.size() && !detail::fragment_set.contains(static_cast<unsigned char>(input[i]))) ++i;
    }
    if (i != input.size()) return std::nullopt;

    url_record url;
    url.href_.reserve(input.size() + (plain_host ? 1 : 16));
    url.href_.append(input, 0, host_start);
    if (plain_host) {
      url.href_ += host;
    } else if (host.empty() || !detail::is_valid_utf8(host) || !detail::parse_host(host, false, url.href_)) {
      return std::nullopt;
    }
    // Where the rest of the input lands in the URL once the host is
    // serialized (modulo 2^64 when the host came out shorter).
    const std::size_t shift = url.href_.size() - host_end;
    url.href_.append(input, host_end);
    if (host_end == input.size()) url.href_ += '/';
    url.scheme_end_ = colon;
    url.username_end_ = url.host_start_ = host_start;
    url.host_end_ = url.path_start_ = host_end + shift;
    if (query_start != url_record::npos) url.query_start_ = query_start + shift;
    if (fragment_start != url_record::npos) url.fragment_start_ = fragment_start + shift;
    url.scheme_kind_ = kind;
    url.has_host_ = true;
    return url;
  }

private:
  enum class state {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
    failure,
    done,
  };
  using scheme_kind = url_record::scheme_kind;

  // -- input ---------------------------------------------------------------
  int at(std::size_t i) const { return i < in_.size() ? static_cast<unsigned char>(in_[i]) : eof; }
  int c() const { return at(p_); }
  bool special() const { return url_.scheme_kind_ != scheme_kind::not_special; }
  bool is_slash(int ch) const { return ch == '/' || (special() && ch == '\\'); }
  // The end of the current component: the first byte in `stops` from the
  // pointer on, or the end of the input.
  std::size_t find_end(const stop_set& stops) const {
    std::size_t i = p_;
    while (i < in_.size() && !stops[static_cast<unsigned char>(in_[i])]) ++i;
    return i;
  }
  const stop_set& slash_stops() const { return special() ? special_slash_stops : url::slash_stops; }

  state fail(parse_error error) {
    error_ = error;
    return state::failure;
  }

  // -- writing the record -------------------------------------------------
  // The scheme, already lower-cased, is all that the buffer holds.
  void set_scheme() {
    url_.scheme_end_ = out_.size();
    url_.scheme_kind_ = scheme_kind_of(out_);
    out_ += ':';
    url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.path_start_ = out_.size();
  }
  static scheme_kind scheme_kind_of(std::string_view s) {
    if (s == "http") return scheme_kind::http;
    if (s == "https") return scheme_kind::https;
    if (s == "ws") return scheme_kind::ws;
    if (s == "wss") return scheme_kind::wss;
    if (s == "ftp") return scheme_kind::ftp;
    if (s == "file") return scheme_kind::file;
    return scheme_kind::not_special;
  }
  // The host is about to be written: "//" goes first.
  void begin_authority() {
    out_ += "//";
    url_.has_host_ = true;
    url_.username_end_ = url_.host_start_ = out_.size();
  }
  void end_host() { url_.host_end_ = url_.path_start_ = out_.size(); }
  void begin_query() {
    url_.query_start_ = out_.size();
    out_ += '?';
  }
  void begin_fragment() {
    url_.fragment_start_ = out_.size();
    out_ += '#';
  }

  // The base's scheme, and the base's credentials, host and port. The copy
  // is a prefix of the base's buffer, so the offsets carry over as they are.
  void copy_base_scheme() {
    out_.assign(base_->href_, 0, base_->scheme_end_ + 1);
    url_.scheme_end_ = base_->scheme_end_;
    url_.scheme_kind_ = base_->scheme_kind_;
  }
  void copy_base_authority() {
    out_.append(base_->href_, out_.size(), base_->authority_end() - out_.size());
    url_.has_host_ = base_->has_host_;
    url_.username_end_ = base_->username_end_;
    url_.host_start_ = base_->host_start_;
    url_.host_end_ = base_->host_end_;
    url_.port_ = base_->port_;
    url_.path_start_ = out_.size();
  }
  void copy_base_path() { out_.append(base_->href_, base_->path_start_, base_->path_end() - base_->path_start_); }
  void copy_base_query() {
    if (base_->query_start_ == url_record::npos) return;
    url_.query_start_ = out_.size();
    const std::size_t end = base_->fragment_start_ != url_record::npos ? base_->fragment_start_ : base_->href_.size();
    out_.append(base_->href_, base_->query_start_, end - base_->query_start_);
  }
  bool base_is_file() const { return base_ && base_->scheme_kind_ == scheme_kind::file; }

  // The path written so far (the path is at the end of the buffer until the
  // query or fragment begins).
  std::string_view path() const {
    const std::size_t end = url_.query_start_ != url_record::npos      ? url_.query_start_
                            : url_.fragment_start_ != url_record::npos ? url_.fragment_start_
                                                                       : out_.size();
    return std::string_view(out_).substr(url_.path_start_, end - url_.path_start_);
  }

  // Shorten a URL's path: drop its last segment, unless it is a file URL's
  // lone drive letter.
  void shorten_path() {
    const std::string_view path_now = path();
    if (path_now.empty()) return;
    if (url_.scheme_kind_ == scheme_kind::file && path_now.size() == 3 &&
        is_normalized_windows_drive_letter(path_now.substr(1))) {
      return;
    }
    out_.resize(out_.rfind('/'));
  }

  std::expected<url_record, parse_error> finish() {
    // A host-less path that begins with an empty segment would serialize as
    // "//...", which reads back as an authority; "/." keeps it a path.
    if (!url_.has_host_ && !url_.has_opaque_path_ && path().starts_with("//")) {
      out_.insert(url_.path_start_, "/.");
      url_.path_start_ += 2;
      if (url_.query_start_ != url_record::npos) url_.query_start_ += 2;
      if (url_.fragment_start_ != url_record::npos) url_.fragment_start_ += 2;
    }
    url_.href_ = std::move(out_);
    return std::move(url_);
  }

  // -- states ------------------------------------------------------------
  state scheme_start_state() {
    if (is_ascii_alpha(static_cast<char>(c()))) return state::scheme;
    return state::no_scheme;
  }

  state scheme_state() {
    std::size_t end = p_;
    while (end < in_.size() && is_scheme_code_point(in_[end])) ++end;
    if (at(end) != ':') return state::no_scheme;  // start over, without a scheme
    out_.resize(end - p_);
    for (std::size_t i = p_; i < end; ++i) out_[i - p_] = ascii_lower(in_[i]);
    set_scheme();
    p_ = end + 1;
    if (url_.scheme_kind_ == scheme_kind::file) return state::file;
    if (special()) {
      if (base_ && base_->scheme_kind_ == url_.scheme_kind_) return state::special_relative_or_authority;
      return state::special_authority_slashes;
    }
    if (c() == '/') {
      ++p_;
      return state::path_or_authority;
    }
    url_.has_opaque_path_ = true;
    return state::opaque_path;
  }

  state no_scheme_state() {
    p_ = 0;
    if (!base_ || (base_->has_opaque_path_ && c() != '#')) return fail(missing_scheme_error);
    if (base_->has_opaque_path_) {
      // A fragment-only reference to a URL with an opaque path: the base
      // without its fragment, then the new fragment.
      url_ = *base_;
      out_ = std::move(url_.href_);
      if (url_.fragment_start_ != url_record::npos) out_.resize(url_.fragment_start_);
      url_.fragment_start_ = url_record::npos;
      ++p_;
      begin_fragment();
      return state::fragment;
    }
    if (base_->scheme_kind_ != scheme_kind::file) return state::relative;
    return state::file;
  }

  state special_relative_or_authority_state() {
    if (c() == '/' && at(p_ + 1) == '/') {
      p_ += 2;
      return state::special_authority_ignore_slashes;
    }
    return state::relative;
  }

  state path_or_authority_state() {
    if (c() == '/') {
      ++p_;
      return state::authority;
    }
    return state::path;
  }

  state relative_state() {
    if (out_.empty()) copy_base_scheme();
    if (is_slash(c())) {
      ++p_;
      return state::relative_slash;
    }
    copy_base_authority();
    copy_base_path();
    if (auto next = query_or_fragment_after_base()) return *next;
    shorten_path();
    return state::path;
  }

  // The relative and file states, once they hold the base's authority and
  // path: "?" starts a query of our own, "#" or the end keep the base's query.
  std::optional<state> query_or_fragment_after_base() {
    switch (c()) {
      case '?':
        ++p_;
        begin_query();
        return state::query;
      case '#':
        copy_base_query();
        ++p_;
        begin_fragment();
        return state::fragment;
      case eof:
        copy_base_query();
        return state::done;
      default:
        return std::nullopt;
    }
  }

  state relative_slash_state() {
    if (special() && (c() == '/' || c() == '\\')) {
      ++p_;
      return state::special_authority_ignore_slashes;
    }
    if (c() == '/') {
      ++p_;
      return state::authority;
    }
    copy_base_authority();
    return state::path;
  }

  state special_authority_slashes_state() {
    if (c() == '/' && at(p_ + 1) == '/') p_ += 2;
    return state::special_authority_ignore_slashes;
  }

  state special_authority_ignore_slashes_state() {
    while (c() == '/' || c() == '\\') ++p_;
    return state::authority;
  }

  // Credentials run up to the last "@" of the authority; earlier "@"s belong
  // to them (the userinfo set encodes them as "%40"), and the first ":"
  // separates user name from password.
  state authority_state() {
    begin_authority();
    const std::size_t end = find_end(slash_stops());
    const std::string_view authority = in_.substr(p_, end - p_);
    const std::size_t at_sign = authority.rfind('@');
    if (at_sign == std::string_view::npos) return state::host;
    if (at_sign + 1 == authority.size()) return fail(missing_host_error);
    const std::string_view credentials = authority.substr(0, at_sign);
    const std::size_t colon = credentials.find(':');
    detail::percent_encode(credentials.substr(0, colon), detail::userinfo_set, out_);
    url_.username_end_ = out_.size();
    if (colon != std::string_view::npos && colon + 1 < credentials.size()) {
      out_ += ':';
      detail::percent_encode(credentials.substr(colon + 1), detail::userinfo_set, out_);
    }
    const bool has_credentials = out_.size() > url_.host_start_;  // user name or password not empty
    if (has_credentials) out_ += '@';
    url_.host_start_ = out_.size();
    p_ += at_sign + 1;
    return state::host;
  }

  state host_state() {
    std::size_t end = p_;
    bool inside_brackets = false;
    for (; end < in_.size(); ++end) {
      const char ch = in_[end];
      if (ch == ':' && !inside_brackets) break;
      if (ch == '/' || ch == '?' || ch == '#' || (ch == '\\' && special())) break;
      if (ch == '[') inside_brackets = true;
      if (ch == ']') inside_brackets = false;
    }
    const std::string_view host_input = in_.substr(p_, end - p_);
    const bool port_follows = at(end) == ':';
    if (host_input.empty() && (port_follows || special())) return fail(missing_host_error);
    if (auto parsed = detail::parse_host(host_input, !special(), out_); !parsed) return fail(parsed.error());
    end_host();
    p_ = port_follows ? end + 1 : end;
    return port_follows ? state::port : state::path_start;
  }

  state port_state() {
    std::size_t end = p_;
    while (end < in_.size() && is_ascii_digit(in_[end])) ++end;
    const int stop = at(end);
    if (stop != eof && stop != '?' && stop != '#' && !is_slash(stop)) return fail(invalid_port_error);
    if (end > p_) {
      std::uint32_t port = 0;
      for (std::size_t i = p_; i < end; ++i) {
        port = port * 10 + static_cast<std::uint32_t>(in_[i] - '0');
        if (port > 0xFFFF) return fail(invalid_port_error);
      }
      if (port != url_record::default_port(url_.scheme_kind_)) {
        url_.port_ = port;
        out_ += ':';
        out_ += std::to_string(port);
      }
    }
    url_.path_start_ = out_.size();
    p_ = end;
    return state::path_start;
  }

  state file_state() {
    if (out_.empty()) {
      out_ = "file";
      set_scheme();
    }
    if (c() == '/' || c() == '\\') {
      ++p_;
      return state::file_slash;
    }
    if (!base_is_file()) {
      begin_authority();
      end_host();
      return state::path;
    }
    copy_base_authority();
    copy_base_path();
    if (auto next = query_or_fragment_after_base()) return *next;
    if (!starts_with_windows_drive_letter(in_.substr(p_))) shorten_path();
    else out_.resize(url_.path_start_);
    return state::path;
  }

  state file_slash_state() {
    if (c() == '/' || c() == '\\') {
      ++p_;
      return state::file_host;
    }
    begin_authority();
    if (base_is_file()) {
      out_ += base_->hostname();
      end_host();
      const std::string_view base_path = base_->pathname();
      if (!starts_with_windows_drive_letter(in_.substr(p_)) && base_path.size() >= 3 &&
          is_normalized_windows_drive_letter(base_path.substr(1, 2)) && (base_path.size() == 3 || base_path[3] == '/')) {
        out_ += base_path.substr(0, 3);
      }
    } else {
      end_host();
    }
    return state::path;
  }

  state file_host_state() {
    const std::size_t end = find_end(special_slash_stops);
    const std::string_view host_input = in_.substr(p_, end - p_);
    begin_authority();
    if (is_windows_drive_letter(host_input)) {
      // "file://C:/": the drive letter is the path's first segment, and the
      // host stays empty.
      end_host();
      return state::path;
    }
    if (!host_input.empty()) {
      if (auto parsed = detail::parse_host(host_input, false, out_); !parsed) return fail(parsed.error());
      if (std::string_view(out_).substr(url_.host_start_) == "localhost") out_.resize(url_.host_start_);
    }
    end_host();
    p_ = end;
    return state::path_start;
  }

  state path_start_state() {
    if (special()) {
      if (c() == '/' || c() == '\\') ++p_;
      return state::path;
    }
    switch (c()) {
      case '?':
        ++p_;
        begin_query();
        return state::query;
      case '#':
        ++p_;
        begin_fragment();
        return state::fragment;
      case eof:
        return state::done;
      case '/':
        ++p_;
        return state::path;
      default:
        return state::path;
    }
  }

  // One segment per visit: the segment runs to the next "/" (or "\" in a
  // special URL), "?", "#" or the end.
  state path_state() {
    const std::size_t end = find_end(slash_stops());
    const std::string_view segment = in_.substr(p_, end - p_);
    const int stop = at(end);
    const bool slash_follows = is_slash(stop);
    if (is_double_dot_segment(segment)) {
      shorten_path();
      if (!slash_follows) out_ += '/';
    } else if (is_single_dot_segment(segment)) {
      if (!slash_follows) out_ += '/';
    } else if (url_.scheme_kind_ == scheme_kind::file && path().empty() && is_windows_drive_letter(segment)) {
      out_ += '/';
      out_ += segment[0];
      out_ += ':';
    } else {
      out_ += '/';
      detail::percent_encode(segment, detail::path_set, out_);
    }
    p_ = end + 1;
    if (slash_follows) return state::path;
    if (stop == '?') {
      begin_query();
      return state::query;
    }
    if (stop == '#') {
      begin_fragment();
      return state::fragment;
    }
    return state::done;
  }

  state opaque_path_state() {
    const std::size_t end = find_end(opaque_path_stops);
    // A space just before the query or fragment is written "%20", so that it
    // is not lost should the query or fragment ever be removed.
    const bool space_before_stop = end < in_.size() && end > p_ && in_[end - 1] == ' ';
    detail::percent_encode(in_.substr(p_, end - p_ - (space_before_stop ? 1 : 0)), detail::c0_control_set, out_);
    if (space_before_stop) out_ += "%20";
    p_ = end + 1;
    if (end == in_.size()) return state::done;
    if (in_[end] == '?') {
      begin_query();
      return state::query;
    }
    begin_fragment();
    return state::fragment;
  }

  state query_state() {
    const std::size_t end = find_end(query_stops);
    detail::percent_encode(in_.substr(p_, end - p_), special() ? detail::special_query_set : detail::query_set, out_);
    p_ = end + 1;
    if (end == in_.size()) return state::done;
    begin_fragment();
    return state::fragment;
  }

  state fragment_state() {
    detail::percent_encode(in_.substr(p_), detail::fragment_set, out_);
    p_ = in_.size();
    return state::done;
  }

  std::string_view in_;
  const url_record* base_;
  std::size_t p_ = 0;
  std::string out_;
  url_record url_;
  std::optional<parse_error> error_;
};

std::expected<url_record, parse_error> parse(std::string_view input, const url_record* base) {
  if (auto serialized = url_parser::parse_serialized(input)) return std::move(*serialized);
  return detail::parse_by_states(input, base);
}

std::optional<url_record> detail::parse_if_serialized(std::string_view input) {
  return url_parser::parse_serialized(input);
}

std::expected<url_record, parse_error> detail::parse_by_states(std::string_view input, const url_record* base) {
  std::string storage;
  const std::string_view prepared = prepare_input(input, storage);
  return url_parser(prepared, base).run();
}

}  // namespace url
