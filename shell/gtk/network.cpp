// A window's first page loaded again once the network is there: what the
// web view and GIO's network monitor report, handed to the window's
// load_retry, and its answers carried out with one timer.
#include "shell/gtk/gtk_platform.h"
#include "shell/load_retry.h"

namespace shell::gtk {
namespace {

void load_when_due(window_state& ws, std::optional<std::chrono::milliseconds> wait) {
  if (!wait) return;
  if (ws.pending_retry) g_source_remove(ws.pending_retry);
  ws.pending_retry = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(wait->count()),
      +[](gpointer data) -> gboolean {
        auto* state = static_cast<window_state*>(data);
        state->pending_retry = 0;
        if (auto url = state->retry.due()) load(*state, url->c_str());
        return G_SOURCE_REMOVE;
      },
      &ws, nullptr);
}

// GIO's monitor takes the network for available while the system has a
// default route (or, with NetworkManager, while it says so).
void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  load_when_due(*ws, ws->retry.network_changed(available != FALSE, load_retry::clock::now()));
}

}  // namespace

void watch_network(window_state& ws) {
  ws.network_watch = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                      G_CALLBACK(on_network_changed), &ws);
}

void stop_watching_network(window_state& ws) {
  if (ws.network_watch) g_signal_handler_disconnect(g_network_monitor_get_default(), ws.network_watch);
  ws.network_watch = 0;
  if (ws.pending_retry) g_source_remove(ws.pending_retry);
  ws.pending_retry = 0;
}

void network_load_changed(window_state& ws, WebKitLoadEvent event, std::string_view url) {
  if (event == WEBKIT_LOAD_STARTED) ws.retry.load_started(url);
  if (event == WEBKIT_LOAD_COMMITTED) ws.retry.page_shown();
}

void network_load_failed(window_state& ws, const char* failing_uri, const GError* error) {
  load_failure failure = error ? classify_load_failure({g_quark_to_string(error->domain), error->code})
                               : load_failure::other;
  load_when_due(ws, ws.retry.load_failed(failure, failing_uri ? failing_uri : "", load_retry::clock::now()));
}

}  // namespace shell::gtk
