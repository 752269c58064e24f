// The appearance asked for by the desktop's published settings.
#include "shell/appearance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using shell::appearance;

std::string show(std::optional<appearance> a) {
  if (!a) return "no appearance (not the colour scheme)";
  return *a == appearance::dark ? "dark" : "light";
}

TEST(Appearance, OnlyPreferDarkInTheColourSchemeIsDark) {
  struct {
    const char* what;
    const char* setting_namespace;
    const char* key;
    std::optional<std::uint32_t> value;
    std::optional<appearance> expected;
  } cases[] = {
      {"no preference", "org.freedesktop.appearance", "color-scheme", 0, appearance::light},
      {"prefer dark", "org.freedesktop.appearance", "color-scheme", 1, appearance::dark},
      {"prefer light", "org.freedesktop.appearance", "color-scheme", 2, appearance::light},
      {"a number the portal does not define", "org.freedesktop.appearance", "color-scheme", 3, appearance::light},
      {"the largest number", "org.freedesktop.appearance", "color-scheme", UINT32_MAX, appearance::light},
      {"a value that is no unsigned number", "org.freedesktop.appearance", "color-scheme", std::nullopt,
       appearance::light},
      // Other settings of the same namespace, or the same key elsewhere, leave the appearance as it is.
      {"the accent colour", "org.freedesktop.appearance", "accent-color", 1, std::nullopt},
      {"contrast", "org.freedesktop.appearance", "contrast", 1, std::nullopt},
      {"GNOME's own colour scheme key", "org.gnome.desktop.interface", "color-scheme", 1, std::nullopt},
      {"a key that differs in case", "org.freedesktop.appearance", "Color-Scheme", 1, std::nullopt},
      {"an empty namespace and key", "", "", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = shell::appearance_for_setting(c.setting_namespace, c.key, c.value);
    EXPECT_EQ(got, c.expected) << c.what << ": expected " << show(c.expected) << ", came " << show(got);
  }
}

TEST(Appearance, AChangeAnnouncedBeforeTheReadsAnswerStands) {
  constexpr std::uint32_t prefer_dark = 1, prefer_light = 2;
  const std::string ns(shell::appearance_namespace), key(shell::color_scheme_key);
  {
    // The usual order: the read answers, then the user changes the scheme.
    shell::appearance_follower follower;
    EXPECT_EQ(show(follower.read_answered(prefer_light)), "light");
    EXPECT_EQ(show(follower.changed(ns, key, prefer_dark)), "dark");
  }
  {
    // The change overtakes the read's answer, which was read before it.
    shell::appearance_follower follower;
    EXPECT_EQ(show(follower.changed(ns, key, prefer_dark)), "dark");
    EXPECT_EQ(show(follower.read_answered(prefer_light)), show(std::nullopt)) << "the older answer undid the change";
  }
  {
    // Another setting changing is no change of the scheme.
    shell::appearance_follower follower;
    EXPECT_EQ(show(follower.changed("org.gnome.desktop.interface", "font-name", std::nullopt)), show(std::nullopt));
    EXPECT_EQ(show(follower.read_answered(prefer_dark)), "dark");
  }
}

}  // namespace
