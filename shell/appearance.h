// The light or dark appearance that the desktop asks of applications. macOS
// hands it to every window by itself; Linux desktops publish it through the
// settings portal, whose colour scheme this reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

enum class appearance { light, dark };

// Where the settings portal keeps the colour scheme: an unsigned 32-bit
// number, 0 no preference, 1 prefer dark, 2 prefer light.
inline constexpr std::string_view appearance_namespace = "org.freedesktop.appearance";
inline constexpr std::string_view color_scheme_key = "color-scheme";

// The appearance that a setting published by the desktop asks for, read at
// start or changed since; none when the setting is not the colour scheme.
// `value` is absent when the setting is not an unsigned 32-bit number. Only
// "prefer dark" is dark: no preference, prefer light, a number the portal does
// not define and a value of another type are all light.
std::optional<appearance> appearance_for_setting(std::string_view setting_namespace, std::string_view key,
                                                 std::optional<std::uint32_t> value);

}  // namespace shell
