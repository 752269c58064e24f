#include "shell/appearance.h"

namespace shell {

std::optional<appearance> appearance_for_setting(std::string_view setting_namespace, std::string_view key,
                                                 std::optional<std::uint32_t> value) {
  if (setting_namespace != appearance_namespace || key != color_scheme_key) return std::nullopt;
  constexpr std::uint32_t prefer_dark = 1;
  return value == prefer_dark ? appearance::dark : appearance::light;
}

std::optional<appearance> appearance_follower::read_answered(std::optional<std::uint32_t> value) {
  if (changed_since_read_) return std::nullopt;
  return appearance_for_setting(appearance_namespace, color_scheme_key, value);
}

std::optional<appearance> appearance_follower::changed(std::string_view setting_namespace, std::string_view key,
                                                       std::optional<std::uint32_t> value) {
  std::optional<appearance> wanted = appearance_for_setting(setting_namespace, key, value);
  if (wanted) changed_since_read_ = true;
  return wanted;
}

}  // namespace shell
