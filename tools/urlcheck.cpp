// tarnwicket-urlcheck: what the URL parser and the navigation policy make of
// URLs.
//
//   tarnwicket-urlcheck [--base URL] < urls
//
// Reads one URL per line from standard input and writes one JSON object per
// line to standard output:
//
//   {"input": ..., "href": ..., "protocol": ..., "username": ..., "password": ...,
//    "host": ..., "hostname": ..., "port": ..., "pathname": ..., "search": ...,
//    "hash": ..., "platform": bool, "google": bool, "handoff": bool}
//
// or {"input": ..., "failure": true} when the line does not parse. The three
// booleans are is_platform_navigation, is_google_authorization and
// is_browser_handoff. With --base, each line is parsed against that URL.
//
// Only the "\n" that ends a line is removed: everything else on the line,
// leading and trailing spaces, tabs, a "\r", NUL bytes, is part of the input,
// because the parser's own handling of them is part of what is checked. So a
// line cannot hold a newline. Input that is not UTF-8 is parsed as it is; in
// the echoed "input" each ill-formed sequence shows as U+FFFD, since JSON
// text must be UTF-8.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "src/navigation.h"
#include "url/encoding.h"
#include "url/url.h"

namespace {

void append_json_string(std::string_view text, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t clean_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) continue;
    out.append(text, clean_from, i - clean_from);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else {
      const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
      out.append(escaped, 6);
    }
    clean_from = i + 1;
  }
  out.append(text, clean_from, text.size() - clean_from);
  out += '"';
}

void append_field(const char* name, std::string_view value, std::string& out) {
  out += ", \"";
  out += name;
  out += "\": ";
  append_json_string(value, out);
}

void append_flag(const char* name, bool value, std::string& out) {
  out += ", \"";
  out += name;
  out += value ? "\": true" : "\": false";
}

void check_line(std::string_view line, const url::url_record* base, std::string& out) {
  out += "{\"input\": ";
  if (url::detail::is_valid_utf8(line)) {
    append_json_string(line, out);
  } else {
    std::string replaced;
    url::detail::append_utf8_replacing(line, replaced);
    append_json_string(replaced, out);
  }
  const auto parsed = url::parse(line, base);
  if (!parsed) {
    out += ", \"failure\": true}\n";
    return;
  }
  const url::url_record& u = *parsed;
  append_field("href", u.href(), out);
  append_field("protocol", u.protocol(), out);
  append_field("username", u.username(), out);
  append_field("password", u.password(), out);
  append_field("host", u.host(), out);
  append_field("hostname", u.hostname(), out);
  append_field("port", u.port(), out);
  append_field("pathname", u.pathname(), out);
  append_field("search", u.search(), out);
  append_field("hash", u.hash(), out);
  append_flag("platform", is_platform_navigation(u), out);
  append_flag("google", is_google_authorization(u), out);
  append_flag("handoff", is_browser_handoff(u), out);
  out += "}\n";
}

constexpr std::size_t chunk_size = std::size_t{1} << 16;

bool flush(std::string& out) {
  const bool ok = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  out.clear();
  return ok;
}

int usage() {
  std::fputs("usage: tarnwicket-urlcheck [--base URL] < urls\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<url::url_record> base;
  if (argc == 3 && std::strcmp(argv[1], "--base") == 0) {
    auto parsed = url::parse(argv[2]);
    if (!parsed) {
      std::fprintf(stderr, "tarnwicket-urlcheck: the base URL does not parse (%.*s)\n",
                   static_cast<int>(parsed.error().message().size()), parsed.error().message().data());
      return 2;
    }
    base = std::move(*parsed);
  } else if (argc != 1) {
    return usage();
  }
  const url::url_record* base_record = base ? &*base : nullptr;

  std::string pending;  // the start of a line whose end has not been read yet
  std::string out;
  out.reserve(2 * chunk_size);
  std::string chunk(chunk_size, '\0');
  for (;;) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), stdin);
    if (n == 0) break;
    std::string_view data(chunk.data(), n);
    for (std::size_t newline; (newline = data.find('\n')) != std::string_view::npos;) {
      if (pending.empty()) {
        check_line(data.substr(0, newline), base_record, out);
      } else {
        pending.append(data.substr(0, newline));
        check_line(pending, base_record, out);
        pending.clear();
      }
      data.remove_prefix(newline + 1);
      if (out.size() >= chunk_size && !flush(out)) return 1;
    }
    pending.append(data);
  }
  if (std::ferror(stdin)) {
    std::fputs("tarnwicket-urlcheck: cannot read standard input\n", stderr);
    return 1;
  }
  if (!pending.empty()) check_line(pending, base_record, out);
  if (!flush(out) || std::fflush(stdout) != 0) return 1;
  return 0;
}
