// The shell on GTK 4 and WebKitGTK 6.0. Everything here translates: toolkit
// events become calls of the portable procedures, and their answers become
// toolkit calls.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/app_state.h"
#include "shell/decisions.h"
#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {
namespace {

class gtk_platform;

// What the signal handlers of one window need; owned by the platform.
struct window_state {
  gtk_platform* owner = nullptr;
  window_id id = 0;
  GtkWindow* window = nullptr;     // owned by GTK's toplevel list
  gobject_ptr<WebKitWebView> view;  // held until the window's state goes, so signals can be disconnected
  navigation_hook on_navigation;
  new_window_hook on_new_window;
  rgba_image icon;
  // Set while a new-window decision that the hook allowed turns into WebKit's
  // "create": the hook has answered for it already.
  bool new_window_allowed = false;
};

std::string data_directory(const std::string& identifier, bool cache) {
  const char* base = cache ? g_get_user_cache_dir() : g_get_user_data_dir();
  gchar* path = g_build_filename(base, identifier.c_str(), nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

class gtk_platform final : public platform {
public:
  gtk_platform(detail::app_state& state, GtkApplication* application)
      : state_(state), application_(application), main_thread_(std::this_thread::get_id()) {}

  ~gtk_platform() override = default;

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void post_to_main_thread(std::function<void()> task) override {
    auto* queued = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  result<window_id> create_window(window_spec spec) override;

  result<> navigate(window_id window, const url::url_record& url) override {
    auto found = windows_.find(window);
    if (found == windows_.end()) return fail("the window is gone");
    std::string href(url.href());
    webkit_web_view_load_uri(found->second->view.get(), href.c_str());
    return {};
  }

  // The user asked to close a window: true lets it close.
  bool close_requested(window_state& ws) { return state_.close_requested(ws.id); }

  void window_destroyed(window_state& ws) {
    window_id id = ws.id;
    // Nothing may reach this window's state once it is gone.
    g_signal_handlers_disconnect_by_data(ws.window, &ws);
    g_signal_handlers_disconnect_by_data(ws.view.get(), &ws);
    auto exit_code = state_.window_destroyed(id);
    windows_.erase(id);
    if (exit_code && !releasing_) quit(*exit_code);
  }

  void quit(int exit_code) {
    exit_code_ = exit_code;
    g_application_quit(G_APPLICATION(application_));
  }

  int exit_code() const { return exit_code_.value_or(0); }

  // Ends the loop's work: windows, web views and the network session go,
  // so WebKit's processes can write out what they hold.
  void release() {
    releasing_ = true;
    std::vector<GtkWindow*> open;
    for (const auto& [id, ws] : windows_) open.push_back(ws->window);
    for (GtkWindow* window : open) gtk_window_destroy(window);
    windows_.clear();
    session_.reset();
  }

private:
  WebKitNetworkSession* network_session();

  detail::app_state& state_;
  GtkApplication* application_;
  std::thread::id main_thread_;
  gobject_ptr<WebKitNetworkSession> session_;
  std::map<window_id, std::unique_ptr<window_state>> windows_;
  window_id next_id_ = 1;
  std::optional<int> exit_code_;
  bool releasing_ = false;
};

// Signal handlers.

// GTK 4 takes window icons only from the icon theme; on X11 the window
// manager reads them from _NET_WM_ICON, which we set from the stored pixels.
void on_window_realize(GtkWidget* widget, gpointer data) {
#ifdef GDK_WINDOWING_X11
  const rgba_image& icon = static_cast<window_state*>(data)->icon;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (!GDK_IS_X11_SURFACE(surface) || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) return;
  // Width, height, then one ARGB pixel per long, as the property's format wants.
  std::vector<unsigned long> cardinals;
  cardinals.reserve(2 + std::size_t{icon.width} * icon.height);
  cardinals.push_back(icon.width);
  cardinals.push_back(icon.height);
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    unsigned long r = icon.rgba[i], g = icon.rgba[i + 1], b = icon.rgba[i + 2], a = icon.rgba[i + 3];
    cardinals.push_back((a << 24) | (r << 16) | (g << 8) | b);
  }
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  XChangeProperty(display, gdk_x11_surface_get_xid(surface), XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(cardinals.data()),
                  static_cast<int>(cardinals.size()));
#else
  (void)widget;
  (void)data;
#endif
}

gboolean on_close_request(GtkWindow*, gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  return ws->owner->close_requested(*ws) ? FALSE : TRUE;
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  ws->owner->window_destroyed(*ws);
}

const char* request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

navigation_verdict navigation_decision(window_state& ws, WebKitNavigationAction* action) {
  const char* uri = request_uri(action);
  navigation_request request;
  if (uri && *uri) request.url = std::string_view(uri);
  return decide_navigation(request, ws.on_navigation);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (navigation_decision(*ws, action) == navigation_verdict::proceed)
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = request_uri(action);
      std::optional<std::string_view> url;
      if (uri && *uri) url = uri;
      if (decide_navigation_to_new_window(url, ws->on_navigation, ws->on_new_window) == new_window_response::allow) {
        // WebKit turns the used decision into "create", which must not ask again.
        ws->new_window_allowed = true;
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
    default:
      return FALSE;
  }
}

GtkWidget* open_related_window(WebKitWebView* opener);

// A script's window.open, or a new-window decision that was allowed.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  bool allowed = ws->new_window_allowed;
  ws->new_window_allowed = false;
  if (!allowed) {
    const char* uri = request_uri(action);
    allowed = decide_new_window(uri ? uri : "", new_window_features{}, ws->on_new_window) == new_window_response::allow;
  }
  return allowed ? open_related_window(view) : nullptr;
}

// A window of the shell's own for a page the hook let open.
GtkWidget* open_related_window(WebKitWebView* opener) {
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, nullptr));
  g_signal_connect(view, "ready-to-show", G_CALLBACK(+[](WebKitWebView* shown, gpointer) {
                     GtkWidget* window = gtk_window_new();
                     gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
                     gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(shown));
                     gtk_window_present(GTK_WINDOW(window));
                   }),
                   nullptr);
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* closing, gpointer) {
                     if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(closing))) gtk_window_destroy(GTK_WINDOW(root));
                   }),
                   nullptr);
  return view;
}

// The web content process ended unexpectedly: show the page again.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  webkit_web_view_reload(view);
}

// A page that fails to load shows nothing: no error page, no retry.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) { return TRUE; }

WebKitNetworkSession* gtk_platform::network_session() {
  if (!session_) {
    const std::string& identifier = state_.config.app.identifier;
    std::string data = data_directory(identifier, false);
    std::string cache = data_directory(identifier, true);
    // Cookies sign the user in: their folders are the user's alone.
    g_mkdir_with_parents(data.c_str(), 0700);
    g_mkdir_with_parents(cache.c_str(), 0700);
    session_ = adopt(webkit_network_session_new(data.c_str(), cache.c_str()));
    std::string cookies = data + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session_.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // There is no download handler: nothing is ever saved to disk.
    g_signal_connect(session_.get(), "download-started",
                     G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer) {
                       webkit_download_cancel(download);
                     }),
                     nullptr);
  }
  return session_.get();
}

WebKitSettings* new_web_view_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_fullscreen(settings, TRUE);
  webkit_settings_set_enable_tabs_to_links(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  return settings;
}

int logical(double units) { return static_cast<int>(units + 0.5); }

result<window_id> gtk_platform::create_window(window_spec spec) {
  auto ws = std::make_unique<window_state>();
  ws->owner = this;
  ws->id = next_id_++;
  ws->on_navigation = std::move(spec.on_navigation);
  ws->on_new_window = std::move(spec.on_new_window);
  ws->icon = spec.icon;

  GtkWidget* window = gtk_application_window_new(application_);
  if (!window) return fail("failed to create window");
  ws->window = GTK_WINDOW(window);
  gtk_window_set_title(ws->window, spec.title.c_str());
  gtk_window_set_default_size(ws->window, logical(spec.content_size.width), logical(spec.content_size.height));
  gtk_window_set_resizable(ws->window, TRUE);

  auto settings = adopt(new_web_view_settings());
  auto* view = static_cast<WebKitWebView*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", network_session(),
                                                        "settings", settings.get(), nullptr));
  if (!view) {
    gtk_window_destroy(ws->window);
    return fail("failed to create webview: WebKit made no web view");
  }
  ws->view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  if (spec.min_content_size)
    gtk_widget_set_size_request(GTK_WIDGET(view), logical(spec.min_content_size->width),
                                logical(spec.min_content_size->height));
  if (spec.drag_drop_handler) {
    // The shell takes file drags itself; the page sees none of them.
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    g_signal_connect(target, "drop", G_CALLBACK(+[](GtkDropTarget*, const GValue*, double, double, gpointer) {
                       return TRUE;
                     }),
                     nullptr);
    gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(target));
  }

  window_state* raw = ws.get();
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
  g_signal_connect(view, "create", G_CALLBACK(on_create), raw);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), raw);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), raw);
  g_signal_connect(window, "realize", G_CALLBACK(on_window_realize), raw);
  g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), raw);

  gtk_window_set_child(ws->window, GTK_WIDGET(view));
  gtk_window_present(ws->window);
  gtk_widget_grab_focus(GTK_WIDGET(view));

  std::string href(spec.first_page.href());
  window_id id = ws->id;
  windows_.emplace(id, std::move(ws));
  webkit_web_view_load_uri(view, href.c_str());
  return id;
}

struct loop_data {
  std::shared_ptr<detail::app_state> state;
  gtk_platform* native = nullptr;
};

void on_activate(GApplication* application, gpointer data) {
  auto* loop = static_cast<loop_data*>(data);
  if (loop->state->ready_raised) {
    // Started again while running: come to the front, make nothing new.
    for (GList* w = gtk_application_get_windows(GTK_APPLICATION(application)); w; w = w->next)
      gtk_window_present(GTK_WINDOW(w->data));
    return;
  }
  loop->state->raise_ready(loop->state);
}

}  // namespace
}  // namespace shell::gtk

namespace shell::detail {

result<> run_event_loop(std::shared_ptr<app_state> state) {
  const std::string& identifier = state->config.app.identifier;
  g_set_prgname(identifier.c_str());
  g_set_application_name(state->config.app.product_name.c_str());
  if (!gtk_init_check()) return fail("cannot open a display");

  auto application = gtk::adopt(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  if (!application) return fail("failed to create the application");
  auto native = std::make_unique<gtk::gtk_platform>(*state, application.get());
  gtk::loop_data loop{state, native.get()};
  state->native = std::move(native);

  g_signal_connect(application.get(), "activate", G_CALLBACK(gtk::on_activate), &loop);
  // The system's quit (log-out, shut-down, kill): end at once with status 0,
  // without closing the window first, as the Quit command does.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(signal_number, G_SOURCE_FUNC(+[](gpointer data) -> gboolean {
                        static_cast<gtk::gtk_platform*>(data)->quit(0);
                        return G_SOURCE_CONTINUE;
                      }),
                      loop.native);
  // The command line is never handed on: no option changes what happens.
  int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  int code = status == 0 ? loop.native->exit_code() : status;

  loop.native->release();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace shell::detail
