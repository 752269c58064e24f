#include "shell/page_script.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>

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

namespace {

// Too few digits can round past the largest double, which reads as out of
// range (and as the largest). libc++ also reports a subnormal number as out of
// range, though it reads it exactly; libstdc++ does not.
bool reads_back_as(const std::string& text, double value) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double read = 0;
  in >> read;
  const bool subnormal = std::fabs(read) < std::numeric_limits<double>::min();
  return read == value && (!in.fail() || subnormal);
}

}  // namespace

// A JSON number is written one way whatever the user's locale: GTK sets
// LC_NUMERIC from the user's settings, which printf follows, so the stream
// here has the classic locale of its own. The fewest digits that read back as
// the same value, as a script engine writes a number; to_chars would do that
// too, but a Mac has it for floating point only from macOS 13.3.
json_object& json_object::number(std::string_view key, double value) {
  if (!std::isfinite(value)) return member(key, "null");
  // A whole number as a script engine writes it, 40 rather than 4e+01.
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    return member(key, std::to_string(static_cast<long long>(value)));
  }
  std::ostringstream out;
  out.imbue(std::locale::classic());
  for (int digits = 1;; ++digits) {
    out.str({});
    out.precision(digits);
    out << value;
    if (digits >= std::numeric_limits<double>::max_digits10 || reads_back_as(out.str(), value)) break;
  }
  return member(key, out.str());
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
