// Shell web views on WebKitGTK: their settings and network session, and the
// translation of WebKit's policy questions into the portable decisions.
#include <filesystem>
#include <string>
#include <vector>

#include "shell/decisions.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/startup_trace.h"
#include "shell/web_data_check.h"
#include "shell/web_view_policy.h"

namespace shell::gtk {
namespace {

std::string data_directory(const std::string& identifier, bool cache) {
  const char* base = cache ? g_get_user_cache_dir() : g_get_user_data_dir();
  gchar* path = g_build_filename(base, identifier.c_str(), nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

const char* request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

// WebKitGTK's PDF viewer (PDF.js) never finishes parsing its document.
constexpr engine_traits webkitgtk_traits{.pdf_viewer_finishes = false};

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
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // Never turned into a download, even when the server sends it as an attachment.
      auto* answered = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIResponse* response = webkit_response_policy_decision_get_response(answered);
      const char* mime_type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
      frame_response facts{.mime_type = mime_type ? mime_type : "",
                           .main_frame = webkit_response_policy_decision_is_main_frame_main_resource(answered) != 0,
                           .engine_can_show = webkit_response_policy_decision_is_mime_type_supported(answered) != 0};
      switch (decide_response(facts, webkitgtk_traits)) {
        case response_answer::load: webkit_policy_decision_use(decision); break;
        case response_answer::refuse: webkit_policy_decision_ignore(decision); break;
      }
      return TRUE;
    }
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

// What the view's main-frame loads report, for a restart after a crash and
// for the load retry.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  // At the start, the URI is the page the view is on its way to.
  const char* uri = webkit_web_view_get_uri(view);
  std::string_view url = uri ? uri : "";
  if (event == WEBKIT_LOAD_STARTED) ws->restart.load_started(url);
  if (event == WEBKIT_LOAD_COMMITTED) ws->restart.page_committed();
  network_load_changed(*ws, event, url);
}

void restart(window_state& ws) {
  restart_action action = ws.restart.due();
  switch (action.what) {
    case restart_action::kind::reload: webkit_web_view_reload(ws.view.get()); break;
    case restart_action::kind::load: load(ws, action.url.c_str()); break;
    case restart_action::kind::none: break;
  }
}

// The web content process ended unexpectedly: show the page again when the
// wait is over, and in any case only once WebKit has finished with the ended
// process.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  auto wait = ws->restart.process_ended(content_restart::clock::now());
  if (!wait) return;
  ws->pending_restart = g_timeout_add_full(
      G_PRIORITY_DEFAULT_IDLE, static_cast<guint>(wait->count()),
      +[](gpointer pending) -> gboolean {
        auto* state = static_cast<window_state*>(pending);
        state->pending_restart = 0;
        restart(*state);
        return G_SOURCE_REMOVE;
      },
      ws, nullptr);
}

// A page that fails to load shows nothing: no error page. A first page that
// failed for the network is loaded again once the network is there.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
  network_load_failed(*static_cast<window_state*>(data), failing_uri, error);
  return TRUE;
}

// The back and forward buttons of a mouse reach the page as DOM events first;
// only a release the page did not cancel moves through the history.
void send_extra_button(window_state& ws, const pointer_event& event) {
  std::string script = synthetic_mouse_event_script(event);
  // The view is held until the page has answered, even if its window goes meanwhile.
  auto* pending = new std::pair<pointer_event, WebKitWebView*>(event, WEBKIT_WEB_VIEW(g_object_ref(ws.view.get())));
  webkit_web_view_evaluate_javascript(
      ws.view.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer user_data) {
        auto* done = static_cast<std::pair<pointer_event, WebKitWebView*>*>(user_data);
        WebKitWebView* view = WEBKIT_WEB_VIEW(source);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, nullptr);
        bool not_cancelled = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        switch (history_move_after(done->first, !not_cancelled)) {
          case history_move::back: webkit_web_view_go_back(view); break;
          case history_move::forward: webkit_web_view_go_forward(view); break;
          case history_move::none: break;
        }
        g_object_unref(done->second);
        delete done;
      },
      pending);
}

// Every press and release of the two buttons, taken before WebKit sees them.
gboolean on_view_event(GtkEventControllerLegacy* controller, GdkEvent* event, gpointer data) {
  GdkEventType type = gdk_event_get_event_type(event);
  if (type != GDK_BUTTON_PRESS && type != GDK_BUTTON_RELEASE) return FALSE;
  // X11 and Wayland number the back and forward buttons 8 and 9.
  guint button = gdk_button_event_get_button(event);
  if (button != 8 && button != 9) return FALSE;
  auto* ws = static_cast<window_state*>(data);
  GtkWidget* view = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
  // The event's position is on the window's surface; the page wants it in the view.
  double x = 0, y = 0, dx = 0, dy = 0;
  gdk_event_get_position(event, &x, &y);
  GtkNative* native = gtk_widget_get_native(view);
  gtk_native_get_surface_transform(native, &dx, &dy);
  graphene_point_t on_surface = GRAPHENE_POINT_INIT(static_cast<float>(x - dx), static_cast<float>(y - dy));
  graphene_point_t in_view = on_surface;
  if (!gtk_widget_compute_point(GTK_WIDGET(native), view, &on_surface, &in_view)) in_view = on_surface;
  // GTK counts from the view's top, and WebKitGTK puts the page at the view's top.
  auto on_page = page_point({in_view.x, in_view.y},
                            {.height = static_cast<double>(gtk_widget_get_height(view)), .flipped = true, .top_inset = 0});
  if (!on_page) return FALSE;
  GdkModifierType state = gdk_event_get_modifier_state(event);
  send_extra_button(*ws, {.button = button == 8 ? extra_mouse_button::back : extra_mouse_button::forward,
                          .press = type == GDK_BUTTON_PRESS,
                          .x = on_page->x,
                          .y = on_page->y,
                          .shift = (state & GDK_SHIFT_MASK) != 0,
                          .ctrl = (state & GDK_CONTROL_MASK) != 0,
                          .alt = (state & GDK_ALT_MASK) != 0,
                          .meta = (state & (GDK_META_MASK | GDK_SUPER_MASK)) != 0});
  return TRUE;
}

void add_extra_buttons(WebKitWebView* view, window_state& ws) {
  GtkEventController* buttons = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(buttons, GTK_PHASE_CAPTURE);
  g_signal_connect(buttons, "event", G_CALLBACK(on_view_event), &ws);
  gtk_widget_add_controller(GTK_WIDGET(view), buttons);
}

// The user does not zoom the page: a pinch is taken before WebKit's own zoom
// gesture sees it. (WebKit binds no zoom keys or wheel zoom of its own.)
void block_pinch_zoom(WebKitWebView* view) {
  GtkGesture* pinch = gtk_gesture_zoom_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(pinch), GTK_PHASE_CAPTURE);
  g_signal_connect(pinch, "begin", G_CALLBACK(+[](GtkGesture* gesture, GdkEventSequence*, gpointer) {
                     gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
                   }),
                   nullptr);
  gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(pinch));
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

}  // namespace

WebKitNetworkSession* gtk_platform::network_session() {
  if (!session_) {
    const std::string& identifier = state_.config.app.identifier;
    std::string data = data_directory(identifier, false);
    std::string cache = data_directory(identifier, true);
    trace_startup("web data to check");
    std::string cookies = data + "/cookies.sqlite";
    // Cookies sign the user in: their folders are made the user's alone.
    const std::filesystem::path folders[] = {data, cache};
    // The databases that stay broken when damaged: libsoup's fail with a
    // warning on each use, WebKit's IndexedDB and service worker databases
    // fail without a word; none is ever started afresh. (WebKit starts a new
    // local storage database by itself.)
    std::vector<web_database> databases = {
        {cookies, "cookie database", true},
        {cache + "/HSTS/hsts-storage.sqlite", "database of sites that must be reached over HTTPS", false}};
    for (std::filesystem::path& file : files_matching(data, "storage/*/*/IndexedDB/*/IndexedDB.sqlite3"))
      databases.push_back({std::move(file), "IndexedDB database", false});
    for (std::filesystem::path& file : files_matching(data, "serviceworkers/ServiceWorkerRegistrations-*.sqlite3"))
      databases.push_back({std::move(file), "service worker database", false});
    web_data_outcome kept = prepare_web_data(folders, folder_ownership::ours, databases, wall_clock::now());
    trace_startup("web data checked");
    write_notices(kept);
    if (kept.keeping == web_data_keeping::persistent) {
      session_ = adopt(webkit_network_session_new(data.c_str(), cache.c_str()));
      webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session_.get()),
                                                   cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
      session_ = adopt(webkit_network_session_new_ephemeral());
    }
    trace_startup("network session made");
    register_asset_scheme(*this);
    check_spelling(webkit_web_context_get_default());
    // There is no download handler: nothing is ever saved to disk. WebKitGTK's
    // navigation actions do not tell that they end in a download (a link with
    // `download` on the page's own origin), so such a download is stopped as
    // it starts, before any destination is chosen. Should WebKit ask where to
    // save it before the cancel has reached it, the answer is taken and none
    // is ever given, so that its default (the Downloads folder) never applies.
    g_signal_connect(session_.get(), "download-started",
                     G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer) {
                       g_signal_connect(download, "decide-destination",
                                        G_CALLBACK(+[](WebKitDownload*, const char*, gpointer) -> gboolean {
                                          return TRUE;
                                        }),
                                        nullptr);
                       webkit_download_cancel(download);
                     }),
                     nullptr);
  }
  return session_.get();
}

WebKitWebView* new_web_view(window_state& ws, const window_spec& spec) {
  auto settings = adopt(new_web_view_settings());
  ws.content.reset(new_bridge_content(ws));
  // Media may start without a user gesture, with or without sound.
  auto policies = adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  // A group, so that it keeps the name the shell gives it: a widget's own role
  // is generic, which GTK 4.18 leaves unnamed whatever its label says.
  auto* view = static_cast<WebKitWebView*>(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "network-session", ws.owner->network_session(), "settings", settings.get(),
      "user-content-manager", ws.content.get(), "website-policies", policies.get(), "accessible-role",
      GTK_ACCESSIBLE_ROLE_GROUP, nullptr));
  if (!view) return nullptr;
  ws.view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  if (spec.drag_drop_handler) {
    // The shell takes file drags itself; the page sees none of them.
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    g_signal_connect(target, "drop", G_CALLBACK(+[](GtkDropTarget*, const GValue*, double, double, gpointer) {
                       return TRUE;
                     }),
                     nullptr);
    gtk_widget_add_controller(GTK_WIDGET(view), GTK_EVENT_CONTROLLER(target));
  }
  window_state* raw = &ws;
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
  g_signal_connect(view, "create", G_CALLBACK(on_create), raw);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), raw);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), raw);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), raw);
  connect_dialogs(view, ws);
  add_extra_buttons(view, ws);
  block_pinch_zoom(view);
  return view;
}

void load(window_state& ws, const char* href) {
  ws.restart.load_requested(href);
  webkit_web_view_load_uri(ws.view.get(), href);
}

}  // namespace shell::gtk
