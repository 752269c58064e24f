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

// The setting is read once at start and its changes are announced as they
// come, and the two may arrive in either order: a change announced before the
// read's answer is newer than what the read found, so it stands.
class appearance_follower {
public:
  // The read at start answered: the appearance to show, or nothing.
  std::optional<appearance> read_answered(std::optional<std::uint32_t> value);
  // A setting changed: the appearance to show, or nothing when it is not the colour scheme.
  std::optional<appearance> changed(std::string_view setting_namespace, std::string_view key,
                                    std::optional<std::uint32_t> value);

private:
  bool changed_since_read_ = false;
};

}  // namespace shell
