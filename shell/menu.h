// The application menu as both platforms show it: submenus of predefined
// items, each with its title, key equivalent and action, built once at
// start-up from the application context.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"
#include "shell/error.h"

namespace shell {

enum class menu_item_kind {
  separator,
  about,
  services,
  hide,
  hide_others,
  quit,
  close_window,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  toggle_full_screen,
  minimize,
  zoom,
};

// Modifiers as the Mac keyboard names them; each platform maps them to its own.
struct key_modifiers {
  bool command = false;
  bool option = false;
  bool shift = false;
  bool control = false;
  bool operator==(const key_modifiers&) const = default;
};

// A lower-case character plus modifiers: Shift is a modifier, never an upper-case key.
struct key_equivalent {
  char key = 0;
  key_modifiers modifiers;
  bool operator==(const key_equivalent&) const = default;
};

// What the About window shows of the application; absent fields are left to the system.
struct about_details {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> copyright;
  std::optional<std::string> credits;
  std::optional<rgba_image> icon;
};

struct menu_item {
  menu_item_kind kind = menu_item_kind::separator;
  std::string title;
  bool enabled = true;
  std::optional<key_equivalent> key;
  // The portable name of what the item does; empty for separators and Services.
  std::string action;
  std::optional<about_details> about;  // the About item only
};

struct submenu {
  std::string title;
  bool enabled = true;
  std::vector<menu_item> items;
  std::string id;  // internal; only the Window and Help submenus have one
};

struct app_menu {
  std::vector<submenu> submenus;
};

// Internal identifiers by which a platform finds these submenus again after
// building (the system's windows menu and help menu). Never shown.
inline constexpr std::string_view window_submenu_id = "tarnwicket.window-menu";
inline constexpr std::string_view help_submenu_id = "tarnwicket.help-menu";

// The title of a predefined item. About, Hide and Quit carry the running
// application's name, trimmed; absent or blank, the word stands alone.
std::string predefined_item_title(menu_item_kind kind, std::optional<std::string_view> running_name);

// A predefined item with its title, key equivalent and action.
menu_item predefined_item(menu_item_kind kind, std::optional<std::string_view> running_name);

// The About item's details: the product's name and dotted version, and the
// copyright and publisher only when the context has them.
about_details about_details_of(const context& ctx);

// The default application menu: application, File, Edit, View, Window, Help.
result<app_menu> default_menu(const context& ctx, std::optional<std::string_view> running_name);

// Looks a submenu up by its internal identifier.
const submenu* find_submenu(const app_menu& menu, std::string_view id);

// A key as Linux desktops write shortcuts: Command becomes Ctrl, Option Alt;
// the full-screen combination becomes F11.
struct linux_shortcut {
  std::string key;  // a key name as X keysyms spell it: "w", "F11"
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  bool operator==(const linux_shortcut&) const = default;
};

linux_shortcut linux_shortcut_for(const key_equivalent& key);

// The menu as Linux shows it: items that only mean something on a Mac
// (Services, Hide, Hide Others) left out, the separators around them
// collapsed so that none leads, trails or doubles, and submenus left with no
// item (Help, which only the Mac's system fills) left out. Order and titles stay.
app_menu linux_menu(const app_menu& menu);

// A window as a window command of the menu finds it.
struct window_facts {
  bool full_screen = false;
  bool maximised = false;
  bool minimised = false;
};

enum class window_change { none, close, enter_full_screen, leave_full_screen, minimise, maximise, unmaximise };

// What a window command does to the window it acts on, as AppKit's own
// actions do by themselves: Close Window closes it (its close request
// decides), Enter Full Screen enters or leaves full screen, Zoom maximises or
// gives back the size from before, Minimize minimises a window that is not
// minimised already. A toolkit whose windows have no such actions carries
// out this answer; any other action changes nothing here.
window_change window_change_for(std::string_view action, const window_facts& window);

}  // namespace shell
