#include "shell/page_script.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace shell {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    // U+2028 and U+2029 (E2 80 A8, E2 80 A9) end a line in older script parsers.
    const bool separator = c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
                           (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
    if (c < 0x20 || c == 0x7F || c == '<' || separator) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", separator ? (text[i + 2] == '\xA8' ? 0x2028 : 0x2029) : c);
      out += escaped;
      if (separator) i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

json_object& json_object::number(std::string_view key, double value) {
  if (!std::isfinite(value)) return member(key, "null");
  char digits[32];
  auto written = std::to_chars(digits, digits + sizeof digits, value);
  return member(key, std::string_view(digits, written.ptr));
}

json_object& json_object::member(std::string_view key, std::string_view value) {
  if (!members_.empty()) members_ += ',';
  members_ += json_string(key);
  members_ += ':';
  members_ += value;
  return *this;
}

std::string script_call(std::string_view script, const json_object& argument) {
  return "(" + std::string(script) + ")(" + argument.str() + ");";
}

}  // namespace shell
