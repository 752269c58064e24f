#include "shell/menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "shell/app_state.h"
#include "src/context.h"
#include "src/lifecycle.h"

namespace {

using shell::menu_item_kind;
using testing_support::fake_app;

std::string key_text(const std::optional<shell::key_equivalent>& key) {
  if (!key) return "";
  std::string text;
  if (key->modifiers.control) text += "Control-";
  if (key->modifiers.option) text += "Option-";
  if (key->modifiers.shift) text += "Shift-";
  if (key->modifiers.command) text += "Command-";
  return text + static_cast<char>(std::toupper(static_cast<unsigned char>(key->key)));
}

// One line per submenu and per item, as the menu bar would read out.
std::vector<std::string> listing(const shell::app_menu& menu) {
  std::vector<std::string> lines;
  for (const auto& sub : menu.submenus) {
    lines.push_back(sub.title + (sub.id.empty() ? "" : " [" + sub.id + "]"));
    for (const auto& item : sub.items) {
      if (item.kind == menu_item_kind::separator) {
        lines.push_back("  ---");
        continue;
      }
      std::string line = "  " + item.title;
      if (item.key) line += ", " + key_text(item.key);
      if (!item.action.empty()) line += " -> " + item.action;
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(Menu, DefaultMenuIsTheApplicationMenuItemByItem) {
  auto menu = shell::default_menu(build_context({}), "Tarnwicket Preview");
  ASSERT_TRUE(menu) << menu.error().text;
  const std::vector<std::string> expected{
      "Tarnwicket Preview",
      "  About Tarnwicket Preview -> about",
      "  ---",
      "  Services",
      "  ---",
      "  Hide Tarnwicket Preview, Command-H -> hide",
      "  Hide Others, Option-Command-H -> hide-others",
      "  ---",
      "  Quit Tarnwicket Preview, Command-Q -> quit",
      "File",
      "  Close Window, Command-W -> close-window",
      "Edit",
      "  Undo, Command-Z -> undo",
      "  Redo, Shift-Command-Z -> redo",
      "  ---",
      "  Cut, Command-X -> cut",
      "  Copy, Command-C -> copy",
      "  Paste, Command-V -> paste",
      "  Select All, Command-A -> select-all",
      "View",
      "  Toggle Full Screen, Control-Command-F -> toggle-full-screen",
      "Window [tarnwicket.window-menu]",
      "  Minimize, Command-M -> minimize",
      "  Zoom -> zoom",
      "  ---",
      "  Close Window, Command-W -> close-window",
      "Help [tarnwicket.help-menu]",
  };
  EXPECT_EQ(listing(*menu), expected);

  for (const auto& sub : menu->submenus) {
    EXPECT_TRUE(sub.enabled) << sub.title << " is disabled";
    for (const auto& item : sub.items) {
      EXPECT_TRUE(item.enabled) << item.title << " is disabled";
      if (item.key) {
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(item.key->key)))
            << item.title << " has the key '" << item.key->key << "', expected a lower-case character";
      }
      EXPECT_EQ(item.about.has_value(), item.kind == menu_item_kind::about) << item.title;
    }
  }
  EXPECT_EQ(shell::find_submenu(*menu, shell::window_submenu_id), &menu->submenus[4]);
  EXPECT_EQ(shell::find_submenu(*menu, shell::help_submenu_id), &menu->submenus[5]);
  EXPECT_EQ(shell::find_submenu(*menu, ""), nullptr);
}

TEST(Menu, AboutDetailsAreNameAndVersionAndOnlyWhatTheContextHas) {
  auto ctx = build_context({});
  auto menu = shell::default_menu(ctx, "Something Else");
  ASSERT_TRUE(menu);
  const auto& about = menu->submenus[0].items[0];
  ASSERT_TRUE(about.about);
  // The details come from the context even when the system runs the program under another name.
  EXPECT_EQ(about.title, "About Something Else");
  EXPECT_EQ(menu->submenus[0].title, "Tarnwicket Preview");
  EXPECT_EQ(about.about->name, "Tarnwicket Preview");
  EXPECT_EQ(about.about->version, "0.1.0");
  EXPECT_FALSE(about.about->copyright) << "a copyright the context does not have: " << *about.about->copyright;
  EXPECT_FALSE(about.about->authors);
  EXPECT_FALSE(about.about->short_version);
  EXPECT_FALSE(about.about->credits);
  EXPECT_FALSE(about.about->icon);

  ctx.bundle.copyright = "Copyright 2026 Tarnwicket";
  ctx.bundle.publisher = "Tarnwicket Ltd";
  ctx.package.version = *shell::semver::parse("1.2.3-beta.1+build.5");
  auto details = shell::about_details_of(ctx);
  EXPECT_EQ(details.copyright, "Copyright 2026 Tarnwicket");
  EXPECT_EQ(details.authors, std::vector<std::string>{"Tarnwicket Ltd"});
  EXPECT_EQ(details.version, "1.2.3-beta.1+build.5");
}

TEST(Menu, TitlesCarryTheTrimmedRunningName) {
  struct title_case {
    menu_item_kind kind;
    std::optional<std::string_view> name;
    const char* expected;
  };
  const title_case cases[] = {
      {menu_item_kind::about, std::nullopt, "About"},
      {menu_item_kind::hide, std::nullopt, "Hide"},
      {menu_item_kind::quit, "", "Quit"},
      {menu_item_kind::about, " \t\n ", "About"},
      {menu_item_kind::quit, "  Tarnwicket Preview\t\n", "Quit Tarnwicket Preview"},
      {menu_item_kind::hide, "Tarnwicket  Preview", "Hide Tarnwicket  Preview"},
      {menu_item_kind::about, "Tom & Jerry", "About Tom & Jerry"},
      {menu_item_kind::quit, " A && B ", "Quit A && B"},
      {menu_item_kind::hide, "&", "Hide &"},
      // The other kinds keep their fixed titles whatever the name.
      {menu_item_kind::hide_others, "Tarnwicket Preview", "Hide Others"},
      {menu_item_kind::close_window, "Tarnwicket Preview", "Close Window"},
      {menu_item_kind::services, "Tarnwicket Preview", "Services"},
  };
  for (const auto& c : cases) {
    std::string shown = c.name ? "\"" + std::string(*c.name) + "\"" : "no name";
    EXPECT_EQ(shell::predefined_item_title(c.kind, c.name), c.expected) << "running under " << shown;
  }

  auto menu = shell::default_menu(build_context({}), "  R&D Preview ");
  ASSERT_TRUE(menu);
  const auto& app_items = menu->submenus[0].items;
  EXPECT_EQ(app_items[0].title, "About R&D Preview");
  EXPECT_EQ(app_items[4].title, "Hide R&D Preview");
  EXPECT_EQ(app_items[7].title, "Quit R&D Preview");
}

TEST(Menu, LinuxFormLeavesOutMacOnlyItemsAndEmptySubmenusAndMapsTheKeys) {
  auto menu = shell::default_menu(build_context({}), "Tarnwicket Preview");
  ASSERT_TRUE(menu);
  auto linux_form = shell::linux_menu(*menu);
  const std::vector<std::string> expected{
      "Tarnwicket Preview",
      "  About Tarnwicket Preview -> about",
      "  ---",
      "  Quit Tarnwicket Preview, Command-Q -> quit",
      "File",
      "  Close Window, Command-W -> close-window",
      "Edit",
      "  Undo, Command-Z -> undo",
      "  Redo, Shift-Command-Z -> redo",
      "  ---",
      "  Cut, Command-X -> cut",
      "  Copy, Command-C -> copy",
      "  Paste, Command-V -> paste",
      "  Select All, Command-A -> select-all",
      "View",
      "  Toggle Full Screen, Control-Command-F -> toggle-full-screen",
      "Window [tarnwicket.window-menu]",
      "  Minimize, Command-M -> minimize",
      "  Zoom -> zoom",
      "  ---",
      "  Close Window, Command-W -> close-window",
  };
  EXPECT_EQ(listing(linux_form), expected);

  // Separators never lead, trail or double once items around them are gone,
  // and a submenu left with nothing, or that had nothing, is left out.
  using enum menu_item_kind;
  auto sub = [](const char* title, std::initializer_list<menu_item_kind> kinds) {
    shell::submenu made{.title = title, .enabled = true, .items = {}, .id = ""};
    for (auto kind : kinds) made.items.push_back(shell::predefined_item(kind, "X"));
    return made;
  };
  shell::app_menu odd{{
      sub("Odd", {separator, services, separator, hide, separator, separator, undo, separator, hide_others, separator,
                  redo, separator, services}),
      sub("Mac only", {services, separator, hide, hide_others}),
      sub("Empty", {}),
      sub("Separators", {separator, separator}),
      sub("Last", {quit}),
  }};
  EXPECT_EQ(listing(shell::linux_menu(odd)),
            (std::vector<std::string>{"Odd", "  Undo, Command-Z -> undo", "  ---", "  Redo, Shift-Command-Z -> redo",
                                      "Last", "  Quit X, Command-Q -> quit"}));

  struct key_case {
    shell::key_equivalent mac;
    shell::linux_shortcut expected;
  };
  const key_case keys[] = {
      {{'w', {.command = true}}, {.key = "w", .ctrl = true}},
      {{'z', {.command = true, .shift = true}}, {.key = "z", .ctrl = true, .shift = true}},
      {{'h', {.command = true, .option = true}}, {.key = "h", .ctrl = true, .alt = true}},
      {{'f', {.command = true, .control = true}}, {.key = "F11"}},
      {{'f', {.command = true}}, {.key = "f", .ctrl = true}},
      {{'g', {.command = true, .control = true}}, {.key = "g", .ctrl = true, .super = true}},
  };
  for (const auto& k : keys) {
    auto got = shell::linux_shortcut_for(k.mac);
    EXPECT_EQ(got, k.expected) << key_text(k.mac) << " became " << (got.shift ? "Shift+" : "")
                               << (got.ctrl ? "Ctrl+" : "") << (got.alt ? "Alt+" : "") << (got.super ? "Super+" : "")
                               << got.key;
  }
}

TEST(Menu, WindowCommandsToggleAsAppKitsDo) {
  using shell::window_change;
  struct command_case {
    const char* action;
    shell::window_facts window;
    window_change expected;
  };
  const command_case cases[] = {
      {"close-window", {}, window_change::close},
      {"toggle-full-screen", {}, window_change::enter_full_screen},
      {"toggle-full-screen", {.full_screen = true, .maximised = false, .minimised = false},
       window_change::leave_full_screen},
      {"zoom", {}, window_change::maximise},
      {"zoom", {.full_screen = false, .maximised = true, .minimised = false}, window_change::unmaximise},
      {"minimize", {}, window_change::minimise},
      {"minimize", {.full_screen = false, .maximised = false, .minimised = true}, window_change::none},
      {"copy", {}, window_change::none},
      {"quit", {}, window_change::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::window_change_for(c.action, c.window), c.expected)
        << c.action << " on a window " << (c.window.full_screen ? "in full screen" : "")
        << (c.window.maximised ? "maximised" : "") << (c.window.minimised ? "minimised" : "");
}

TEST(MenuInstall, TheWholeMenuIsInstalledOnceWithTheRunningName) {
  fake_app f;
  f.state->config = build_context({});
  f.native->running_name = " Tarnwicket Preview ";
  ASSERT_TRUE(f.state->install_application_menu());
  ASSERT_EQ(f.native->installed_menus.size(), 1u);
  EXPECT_EQ(listing(f.native->installed_menus[0]), listing(*shell::default_menu(f.state->config, "Tarnwicket Preview")));
  ASSERT_TRUE(f.state->menu);
  EXPECT_EQ(listing(*f.state->menu), listing(f.native->installed_menus[0]));
}

TEST(MenuInstall, SwitchedOffInstallsNoMenu) {
  fake_app f;
  f.state->default_menu = false;
  ASSERT_TRUE(f.state->install_application_menu());
  EXPECT_TRUE(f.native->installed_menus.empty());
  EXPECT_FALSE(f.state->menu);
}

TEST(MenuInstall, RefusedMenuLeavesNoneAndRunReportsTheError) {
  fake_app f;
  f.native->refuse_menu = "the menu bar cannot be made";
  auto installed = f.state->install_application_menu();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().text, "the menu bar cannot be made");
  EXPECT_FALSE(f.state->menu) << "a menu was kept although installing it failed";

  testing_support::configure_event_loop = [](testing_support::fake_platform& p) {
    p.refuse_menu = "the menu bar cannot be made";
  };
  auto ran = shell::app_builder::with_defaults().run(build_context({}));
  testing_support::configure_event_loop = nullptr;
  ASSERT_FALSE(ran) << "running went on although the menu could not be installed";
  EXPECT_EQ(ran.error().text, "the menu bar cannot be made");
}

TEST(MenuInstallDeathTest, RefusedMenuEndsStartUpWithTheStartFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing_support::configure_event_loop = [](testing_support::fake_platform& p) {
    p.refuse_menu = "the menu bar cannot be made";
  };
  EXPECT_EXIT(run_application(shell::app_builder::with_defaults(), build_context({})), testing::ExitedWithCode(101),
              "fatal error in thread 'main' at tests/unit/menu_test.cpp:.*\ncould not start Tarnwicket Preview: the menu bar cannot be made\n");
  testing_support::configure_event_loop = nullptr;
}

}  // namespace
