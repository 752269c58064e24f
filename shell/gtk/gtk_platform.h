// The GTK platform's own declarations, shared by its files: the platform
// object, the state one window's signal handlers need, and the calls that
// cross from one concern to another.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "shell/accessibility.h"
#include "shell/app_state.h"
#include "shell/content_restart.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/heap.h"
#include "shell/load_retry.h"
#include "shell/web_view_policy.h"

namespace shell::gtk {

class gtk_platform;

// What the signal handlers of one window need; owned by the platform.
struct window_state {
  gtk_platform* owner = nullptr;
  window_id id = 0;
  std::string label;
  GtkWindow* window = nullptr;      // owned by GTK's toplevel list
  gobject_ptr<WebKitWebView> view;  // held until the window's state goes, so signals can be disconnected
  gobject_ptr<WebKitUserContentManager> content;  // the view's bridge
  content_restart restart;    // whether, when and how the view is shown again after its process ends
  guint pending_restart = 0;  // the source that will restart the view, while one waits
  load_retry retry;           // whether and when a page that failed for the network loads again
  guint pending_retry = 0;    // the source that will load it again, while one waits
  gulong network_watch = 0;   // the handler of the system's network-changed
  navigation_hook on_navigation;
  new_window_hook on_new_window;
  rgba_image icon;
  gobject_ptr<GdkFrameClock> frame_clock;  // the window's, held until its state goes, so its signal can be disconnected
  // Set while a new-window decision that the hook allowed turns into WebKit's
  // "create": the hook has answered for it already.
  bool new_window_allowed = false;
};

class gtk_platform final : public platform {
public:
  gtk_platform(detail::app_state& state, GtkApplication* application)
      : state_(state), application_(application), main_thread_(std::this_thread::get_id()) {}

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  void post_to_main_thread(std::function<void()> task) override;
  result<window_id> create_window(window_spec spec) override;
  result<> navigate(window_id window, const url::url_record& url) override;
  std::optional<std::string> running_app_name() const override;
  result<> install_menu(const app_menu& menu) override;

  // The user asked to close a window: true lets it close.
  bool close_requested(window_state& ws) { return state_.close_requested(ws.id); }
  void window_destroyed(window_state& ws);

  // Quit: the loop ends at once, with no close or exit request.
  void quit();
  // Started again while running (a second launch in the same session).
  void reopen();

  // menu.cpp: what a menu item's action does, by its portable name.
  void perform(std::string_view action);

  // heap.cpp: a window showed a frame; what drawing left in the heap goes
  // back once the windows have drawn nothing for a while.
  void window_drew();

  // Ends the loop's work: windows, web views and the network session go,
  // so WebKit's processes can write out what they hold.
  void release();

  const context& config() const { return state_.config; }
  // The one network session of the application's web views, made on first use.
  WebKitNetworkSession* network_session();

private:
  detail::app_state& state_;
  GtkApplication* application_;
  std::thread::id main_thread_;
  gobject_ptr<WebKitNetworkSession> session_;
  std::map<window_id, std::unique_ptr<window_state>> windows_;
  window_id next_id_ = 1;
  bool releasing_ = false;
  std::optional<about_details> about_;  // the About item's, once the menu is installed
  GtkWindow* about_window_ = nullptr;   // weak: owned by GTK's toplevel list
  drawing_rest rest_;
  guint rest_check_ = 0;  // the source that looks at the rest next, while one waits

  void end_loop();
  // The window that menu actions act on: the focused one of the application.
  GtkWindow* active_window() const;
  window_state* shell_window(GtkWindow* window) const;
  void show_about();
  void check_rest_in(std::chrono::milliseconds wait);
};

// web_view.cpp: a web view configured as the shell's, with the window's
// hooks connected; nullptr when WebKit makes none.
WebKitWebView* new_web_view(window_state& ws, const window_spec& spec);
// Starts loading `href` in the window's view as a new top-level navigation.
void load(window_state& ws, const char* href);

// network.cpp: the window's page loaded again when the network comes, for
// as long as the window has shown no page; what the view's loads report.
void watch_network(window_state& ws);
void stop_watching_network(window_state& ws);
void network_load_changed(window_state& ws, WebKitLoadEvent event, std::string_view url);
void network_load_failed(window_state& ws, const char* failing_uri, const GError* error);

// bridge.cpp: the bridge script and its channel for the window's web view.
WebKitUserContentManager* new_bridge_content(window_state& ws);
// shell/gtk/utf16_units.js, compiled in: a function that gives a string's
// UTF-16 code units.
extern const std::string_view utf16_units_script;
// The application-asset scheme, once for the application's web views.
void register_asset_scheme(gtk_platform& native);

// spelling.cpp: spelling checked as the user types in the web views of
// `context`, in the user's languages that have a dictionary; left off when
// none has one. Set once the main loop is idle, for views made before too.
void check_spelling(WebKitWebContext* context);

// dialogs.cpp: script dialogs, permission and authentication requests, printing.
void connect_dialogs(WebKitWebView* view, window_state& ws);

// about.cpp: the standard About window for `details`, with the application's
// own icon; not a shell window, so closing it touches nothing of the shell's.
GtkWindow* new_about_window(GtkApplication* application, GtkWindow* parent, const about_details& details,
                            const rgba_image& icon);

// appearance.cpp: the desktop's light or dark appearance, asked of the
// settings portal on `bus` and followed while the application runs; without a
// bus, a portal or an answer, GTK's own appearance stays. Never waits.
void follow_desktop_appearance(GDBusConnection* bus);

// window.cpp: whether the window is minimised (iconified) on screen.
bool is_minimised(GtkWindow* window);

// menu.cpp: the height the window's menu bar takes at `width`, 0 without one.
int menu_bar_height(GtkWindow* window, int width);

// accessibility.cpp: the names a screen reader announces for a shell window's
// web view, its menu bar and the bar's menus (the window realized, so that
// its menu bar exists); and for the About window's icon.
void name_window_parts(GtkWindow* window, WebKitWebView* view, const accessible_names& names);
void name_about_icon(GtkWindow* about, const accessible_names& names);

}  // namespace shell::gtk
