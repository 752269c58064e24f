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
#include <thread>

#include "shell/app_state.h"
#include "shell/gtk/gobject_ptr.h"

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
  navigation_hook on_navigation;
  new_window_hook on_new_window;
  rgba_image icon;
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

  // The user asked to close a window: true lets it close.
  bool close_requested(window_state& ws) { return state_.close_requested(ws.id); }
  void window_destroyed(window_state& ws);

  void quit(int exit_code);
  int exit_code() const { return exit_code_.value_or(0); }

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
  std::optional<int> exit_code_;
  bool releasing_ = false;
};

// web_view.cpp: a web view configured as the shell's, with the window's
// hooks connected; nullptr when WebKit makes none.
WebKitWebView* new_web_view(window_state& ws, const window_spec& spec);
// Starts loading `href` in the view as a new top-level navigation.
void load(WebKitWebView* view, const char* href);

// bridge.cpp: the bridge script and its channel for the window's web view.
WebKitUserContentManager* new_bridge_content(window_state& ws);
// The application-asset scheme, once for the application's web views.
void register_asset_scheme(gtk_platform& native);

// dialogs.cpp: script dialogs, permission and authentication requests, printing.
void connect_dialogs(WebKitWebView* view, window_state& ws);

}  // namespace shell::gtk
