#include "shell/menu.h"

#include <utility>

namespace shell {
namespace {

struct item_traits {
  const char* title;
  std::optional<key_equivalent> key;
  const char* action;
};

constexpr key_modifiers command{.command = true};

key_equivalent with(char key, key_modifiers modifiers) { return {key, modifiers}; }

item_traits traits_of(menu_item_kind kind) {
  using enum menu_item_kind;
  switch (kind) {
    case separator: return {"", std::nullopt, ""};
    case about: return {"About", std::nullopt, "about"};
    case services: return {"Services", std::nullopt, ""};
    case hide: return {"Hide", with('h', command), "hide"};
    case hide_others: return {"Hide Others", with('h', {.command = true, .option = true}), "hide-others"};
    case quit: return {"Quit", with('q', command), "quit"};
    case close_window: return {"Close Window", with('w', command), "close-window"};
    case undo: return {"Undo", with('z', command), "undo"};
    case redo: return {"Redo", with('z', {.command = true, .shift = true}), "redo"};
    case cut: return {"Cut", with('x', command), "cut"};
    case copy: return {"Copy", with('c', command), "copy"};
    case paste: return {"Paste", with('v', command), "paste"};
    case select_all: return {"Select All", with('a', command), "select-all"};
    case toggle_full_screen:
      return {"Toggle Full Screen", with('f', {.command = true, .control = true}), "toggle-full-screen"};
    case minimize: return {"Minimize", with('m', command), "minimize"};
    case zoom: return {"Zoom", std::nullopt, "zoom"};
  }
  return {"", std::nullopt, ""};
}

bool carries_running_name(menu_item_kind kind) {
  return kind == menu_item_kind::about || kind == menu_item_kind::hide || kind == menu_item_kind::quit;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view space = " \t\n\v\f\r";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string predefined_item_title(menu_item_kind kind, std::optional<std::string_view> running_name) {
  std::string title = traits_of(kind).title;
  if (!carries_running_name(kind) || !running_name) return title;
  std::string_view name = trimmed(*running_name);
  if (name.empty()) return title;
  title += ' ';
  title += name;
  return title;
}

menu_item predefined_item(menu_item_kind kind, std::optional<std::string_view> running_name) {
  item_traits traits = traits_of(kind);
  return {.kind = kind,
          .title = predefined_item_title(kind, running_name),
          .enabled = true,
          .key = traits.key,
          .action = traits.action,
          .about = std::nullopt};
}

about_details about_details_of(const context& ctx) {
  about_details details;
  details.name = ctx.package.name;
  details.version = ctx.package.version.to_string();
  details.copyright = ctx.bundle.copyright;
  if (ctx.bundle.publisher) details.authors = std::vector<std::string>{*ctx.bundle.publisher};
  return details;
}

result<app_menu> default_menu(const context& ctx, std::optional<std::string_view> running_name) {
  using enum menu_item_kind;
  auto sub = [&](std::string title, std::initializer_list<menu_item_kind> kinds, std::string_view id = {}) {
    submenu made{.title = std::move(title), .enabled = true, .items = {}, .id = std::string(id)};
    for (menu_item_kind kind : kinds) made.items.push_back(predefined_item(kind, running_name));
    return made;
  };
  app_menu menu;
  menu.submenus = {
      sub(ctx.package.name, {about, separator, services, separator, hide, hide_others, separator, quit}),
      sub("File", {close_window}),
      sub("Edit", {undo, redo, separator, cut, copy, paste, select_all}),
      sub("View", {toggle_full_screen}),
      sub("Window", {minimize, zoom, separator, close_window}, window_submenu_id),
      sub("Help", {}, help_submenu_id),
  };
  menu.submenus.front().items.front().about = about_details_of(ctx);
  return menu;
}

const submenu* find_submenu(const app_menu& menu, std::string_view id) {
  for (const submenu& sub : menu.submenus)
    if (!id.empty() && sub.id == id) return &sub;
  return nullptr;
}

linux_shortcut linux_shortcut_for(const key_equivalent& key) {
  const key_modifiers& m = key.modifiers;
  if (key.key == 'f' && m == key_modifiers{.command = true, .control = true}) return {.key = "F11"};
  // The Mac's Control has no partner of its own once Command has become Ctrl;
  // Super is the key Linux desktops likewise keep apart from applications' Ctrl.
  return {.key = std::string(1, key.key), .ctrl = m.command, .alt = m.option, .shift = m.shift, .super = m.control};
}

app_menu linux_menu(const app_menu& menu) {
  using enum menu_item_kind;
  app_menu shown;
  for (const submenu& sub : menu.submenus) {
    submenu kept = sub;
    kept.items.clear();
    for (const menu_item& item : sub.items) {
      if (item.kind == services || item.kind == hide || item.kind == hide_others) continue;
      bool after_separator = kept.items.empty() || kept.items.back().kind == separator;
      if (item.kind == separator && after_separator) continue;
      kept.items.push_back(item);
    }
    if (!kept.items.empty() && kept.items.back().kind == separator) kept.items.pop_back();
    // An empty submenu would open an empty popover: on a Mac the system fills Help, here nothing does.
    if (!kept.items.empty()) shown.submenus.push_back(std::move(kept));
  }
  return shown;
}

window_change window_change_for(std::string_view action, const window_facts& window) {
  if (action == "close-window") return window_change::close;
  if (action == "toggle-full-screen")
    return window.full_screen ? window_change::leave_full_screen : window_change::enter_full_screen;
  if (action == "zoom") return window.maximised ? window_change::unmaximise : window_change::maximise;
  if (action == "minimize") return window.minimised ? window_change::none : window_change::minimise;
  return window_change::none;
}

}  // namespace shell
