// Comparing protocol words (MIME types, environment switches) as their
// standards do: ASCII letters without regard to case, every other byte as it is.
#pragma once

#include <algorithm>
#include <string_view>

namespace shell {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace shell
