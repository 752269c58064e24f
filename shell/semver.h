// Semantic versions (major.minor.patch[-pre][+build]), as package information carries them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/error.h"

namespace shell {

struct semver {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // without the leading "-"; empty when there is none
  std::string build;  // without the leading "+"; empty when there is none

  static result<semver> parse(std::string_view text);
  // The usual dotted form, with a pre-release or build suffix only when present.
  std::string to_string() const;
  bool operator==(const semver&) const = default;
};

}  // namespace shell
