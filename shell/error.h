// Failures are values: an error carries a text for the person who reads it.
#pragma once

#include <expected>
#include <string>

namespace shell {

struct error {
  std::string text;
};

template <class T = void>
using result = std::expected<T, error>;

inline std::unexpected<error> fail(std::string text) { return std::unexpected(error{std::move(text)}); }

}  // namespace shell
