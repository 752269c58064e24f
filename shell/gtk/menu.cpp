// The application menu on GTK: the portable menu, in its Linux form, as the
// application's menu bar (GMenuModel) with one GAction per portable action
// and the key equivalents as the application's accelerators.
#include <map>
#include <vector>

#include "shell/gtk/gtk_platform.h"

namespace shell::gtk {
namespace {

// GTK menu labels take "_" as the mnemonic mark; a name's own underscores must show.
std::string menu_label(std::string_view title) {
  std::string label;
  for (char c : title) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

std::string accelerator(const linux_shortcut& shortcut) {
  std::string text;
  if (shortcut.shift) text += "<Shift>";
  if (shortcut.ctrl) text += "<Control>";
  if (shortcut.alt) text += "<Alt>";
  if (shortcut.super) text += "<Super>";
  return text + shortcut.key;
}

// The portable actions that mean something on Linux, with the editing
// command each editing item runs in the focused web view.
const std::map<std::string, const char*, std::less<>>& known_actions() {
  static const std::map<std::string, const char*, std::less<>> actions{
      {"about", nullptr},
      {"quit", nullptr},
      {"close-window", nullptr},
      {"undo", WEBKIT_EDITING_COMMAND_UNDO},
      {"redo", WEBKIT_EDITING_COMMAND_REDO},
      {"cut", WEBKIT_EDITING_COMMAND_CUT},
      {"copy", WEBKIT_EDITING_COMMAND_COPY},
      {"paste", WEBKIT_EDITING_COMMAND_PASTE},
      {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
      {"toggle-full-screen", nullptr},
      {"minimize", nullptr},
      {"zoom", nullptr},
  };
  return actions;
}

struct action_target {
  gtk_platform* platform;
  std::string action;
};

void on_action_activate(GSimpleAction*, GVariant*, gpointer data) {
  auto* target = static_cast<action_target*>(data);
  target->platform->perform(target->action);
}

}  // namespace

int menu_bar_height(GtkWindow* window, int width) {
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window)); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (!GTK_IS_POPOVER_MENU_BAR(child)) continue;
    int minimum = 0, natural = 0;
    gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
    return natural;
  }
  return 0;
}

result<> gtk_platform::install_menu(const app_menu& portable) {
  app_menu shown = linux_menu(portable);
  // Everything is built and checked first: a failure leaves the application without any of it.
  auto bar = adopt(g_menu_new());
  std::map<std::string, std::string> accels;
  std::optional<about_details> about;
  for (const submenu& sub : shown.submenus) {
    auto items = adopt(g_menu_new());
    auto section = adopt(g_menu_new());
    auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
        g_menu_append_section(items.get(), nullptr, G_MENU_MODEL(section.get()));
      section = adopt(g_menu_new());
    };
    for (const menu_item& item : sub.items) {
      if (item.kind == menu_item_kind::separator) {
        close_section();
        continue;
      }
      if (!known_actions().contains(item.action))
        return fail("no action for the menu item \"" + item.title + "\"");
      std::string detailed = "app." + item.action;
      auto entry = adopt(g_menu_item_new(menu_label(item.title).c_str(), detailed.c_str()));
      if (item.key) {
        std::string accel = accelerator(linux_shortcut_for(*item.key));
        guint key = 0;
        GdkModifierType modifiers{};
        if (!gtk_accelerator_parse(accel.c_str(), &key, &modifiers))
          return fail("the key of the menu item \"" + item.title + "\" cannot be used: " + accel);
        g_menu_item_set_attribute(entry.get(), "accel", "s", accel.c_str());
        accels[detailed] = accel;
      }
      if (item.about) about = item.about;
      g_menu_append_item(section.get(), entry.get());
    }
    close_section();
    g_menu_append_submenu(bar.get(), menu_label(sub.title).c_str(), G_MENU_MODEL(items.get()));
  }

  for (const auto& [name, command] : known_actions()) {
    if (g_action_map_lookup_action(G_ACTION_MAP(application_), name.c_str())) continue;
    auto action = adopt(g_simple_action_new(name.c_str(), nullptr));
    g_signal_connect_data(action.get(), "activate", G_CALLBACK(on_action_activate), new action_target{this, name},
                          +[](gpointer data, GClosure*) { delete static_cast<action_target*>(data); },
                          GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action.get()));
  }
  for (const auto& [detailed, accel] : accels) {
    const char* list[] = {accel.c_str(), nullptr};
    gtk_application_set_accels_for_action(application_, detailed.c_str(), list);
  }
  gtk_application_set_menubar(application_, G_MENU_MODEL(bar.get()));
  about_ = std::move(about);
  return {};
}

GtkWindow* gtk_platform::active_window() const { return gtk_application_get_active_window(application_); }

window_state* gtk_platform::shell_window(GtkWindow* window) const {
  for (const auto& [id, ws] : windows_)
    if (ws->window == window) return ws.get();
  return nullptr;
}

void gtk_platform::perform(std::string_view action) {
  if (action == "quit") return quit();
  if (action == "about") return show_about();
  GtkWindow* window = active_window();
  if (!window) return;
  window_facts facts{.full_screen = gtk_window_is_fullscreen(window) != FALSE,
                     .maximised = gtk_window_is_maximized(window) != FALSE,
                     .minimised = is_minimised(window)};
  switch (window_change_for(action, facts)) {
    // A shell window goes through its close request; the About window simply closes.
    case window_change::close: gtk_window_close(window); return;
    case window_change::enter_full_screen: gtk_window_fullscreen(window); return;
    case window_change::leave_full_screen: gtk_window_unfullscreen(window); return;
    case window_change::minimise: gtk_window_minimize(window); return;
    case window_change::maximise: gtk_window_maximize(window); return;
    case window_change::unmaximise: gtk_window_unmaximize(window); return;
    case window_change::none: break;
  }
  // The editing commands go to the page of a shell window.
  if (auto found = known_actions().find(action); found != known_actions().end() && found->second)
    if (window_state* ws = shell_window(window)) webkit_web_view_execute_editing_command(ws->view.get(), found->second);
}

void gtk_platform::show_about() {
  if (!about_) return;
  if (!about_window_) {
    about_window_ = new_about_window(application_, active_window(), *about_, state_.config.default_window_icon);
    name_about_icon(about_window_, accessible_names_for(state_.config));
    g_object_add_weak_pointer(G_OBJECT(about_window_), reinterpret_cast<gpointer*>(&about_window_));
  }
  gtk_window_present(about_window_);
}

}  // namespace shell::gtk
