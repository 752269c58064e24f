#include "shell/appearance.h"

namespace shell {

std::optional<appearance> appearance_for_setting(std::string_view setting_namespace, std::string_view key,
                                                 std::optional<std::uint32_t> value) {
  if (setting_namespace != appearance_namespace || key != color_scheme_key) return std::nullopt;
  constexpr std::uint32_t prefer_dark = 1;
  return value == prefer_dark ? appearance::dark : appearance::light;
}

}  // namespace shell
