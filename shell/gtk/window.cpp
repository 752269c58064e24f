// Shell windows on GTK: making one around its web view and the menu bar, its
// icon, closing it.
#include "shell/gtk/gtk_platform.h"
#include "shell/gtk/x11.h"
#include "shell/startup_trace.h"

#include <string>
#include <vector>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

namespace shell::gtk {
namespace {

// The window's class (WM_CLASS) is the application identifier, as the
// launcher entry's StartupWMClass says: GDK would take the program name for
// its instance part, and that is the product name, which is what the
// accessibility bus lists the application by.
void keep_window_class(GtkWidget* widget, const std::string& identifier) {
#ifdef GDK_WINDOWING_X11
  const auto window = x11_window_of(gtk_native_get_surface(GTK_NATIVE(widget)));
  if (!window) return;
  XClassHint hint{const_cast<char*>(identifier.c_str()), const_cast<char*>(identifier.c_str())};
  XSetClassHint(window->display, window->id, &hint);
#else
  (void)widget;
  (void)identifier;
#endif
}

// GTK 4 takes window icons only from the icon theme, where an installed
// build has its icon under the default icon name. An uninstalled one has
// none there: on X11 the window manager reads the icon from _NET_WM_ICON,
// which we then set from the stored pixels.
void on_window_realize(GtkWidget* widget, gpointer data) {
  keep_window_class(widget, static_cast<window_state*>(data)->owner->config().app.identifier);
#ifdef GDK_WINDOWING_X11
  const rgba_image& icon = static_cast<window_state*>(data)->icon;
  const auto window = x11_window_of(gtk_native_get_surface(GTK_NATIVE(widget)));
  if (!window || !icon.drawable()) return;
  const char* themed = gtk_window_get_default_icon_name();
  if (themed && gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(gtk_widget_get_display(widget)), themed))
    return;
  // Width, height, then one ARGB pixel per long, as the property's format wants.
  std::vector<unsigned long> cardinals;
  cardinals.reserve(2 + std::size_t{icon.width} * icon.height);
  cardinals.push_back(icon.width);
  cardinals.push_back(icon.height);
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    unsigned long r = icon.rgba[i], g = icon.rgba[i + 1], b = icon.rgba[i + 2], a = icon.rgba[i + 3];
    cardinals.push_back((a << 24) | (r << 16) | (g << 8) | b);
  }
  XChangeProperty(window->display, window->id, XInternAtom(window->display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(cardinals.data()),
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

void on_after_paint(GdkFrameClock*, gpointer data) { static_cast<window_state*>(data)->owner->window_drew(); }

int logical(double units) { return static_cast<int>(units + 0.5); }

}  // namespace

bool is_minimised(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_TOPLEVEL(surface) &&
         (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
}

result<window_id> gtk_platform::create_window(window_spec spec) {
  auto ws = std::make_unique<window_state>();
  ws->owner = this;
  ws->id = next_id_++;
  ws->label = spec.label;
  ws->on_navigation = std::move(spec.on_navigation);
  ws->on_new_window = std::move(spec.on_new_window);
  ws->icon = std::move(spec.icon);

  // The first page is asked for before the window is made: WebKit starts its
  // processes meanwhile, and the page arrives sooner.
  WebKitWebView* view = new_web_view(*ws, spec);
  if (!view) return fail("failed to create webview: WebKit made no web view");
  trace_startup("web view made");
  std::string href(spec.first_page.href());
  load(*ws, href.c_str());
  trace_startup("load requested");
  if constexpr (startup_trace_enabled)
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                       if (event == WEBKIT_LOAD_COMMITTED) trace_startup("first byte");
                       if (event == WEBKIT_LOAD_FINISHED) trace_startup("page loaded");
                     }),
                     nullptr);
  if (spec.min_content_size)
    gtk_widget_set_size_request(GTK_WIDGET(view), logical(spec.min_content_size->width),
                                logical(spec.min_content_size->height));

  GtkWidget* window = gtk_application_window_new(application_);
  if (!window) return fail("failed to create window");
  ws->window = GTK_WINDOW(window);
  trace_startup("window made");
  gtk_window_set_title(ws->window, spec.title.c_str());
  gtk_window_set_resizable(ws->window, TRUE);

  window_state* raw = ws.get();
  g_signal_connect(window, "realize", G_CALLBACK(on_window_realize), raw);
  g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), raw);

  gtk_window_set_child(ws->window, GTK_WIDGET(view));
  // The application's menu bar sits above the web view: the window grows by
  // its height, so the page keeps the content size it was made with. The bar
  // is made when the window is realized.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), TRUE);
  gtk_widget_realize(window);
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window)) {
    ws->frame_clock.reset(GDK_FRAME_CLOCK(g_object_ref(clock)));
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), raw);
  }
  name_window_parts(ws->window, view, accessible_names_for(config()));
  int width = logical(spec.content_size.width);
  gtk_window_set_default_size(ws->window, width, logical(spec.content_size.height) + menu_bar_height(ws->window, width));
  gtk_window_present(ws->window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  trace_startup("window shown");

  watch_network(*ws);
  window_id id = ws->id;
  windows_.emplace(id, std::move(ws));
  return id;
}

result<> gtk_platform::navigate(window_id window, const url::url_record& url) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return fail("the window is gone");
  std::string href(url.href());
  load(*found->second, href.c_str());
  return {};
}

void gtk_platform::window_destroyed(window_state& ws) {
  window_id id = ws.id;
  // Nothing may reach this window's state once it is gone.
  g_signal_handlers_disconnect_by_data(ws.window, &ws);
  ws.restart.drop();
  if (ws.pending_restart) g_source_remove(ws.pending_restart);
  stop_watching_network(ws);
  g_signal_handlers_disconnect_by_data(ws.view.get(), &ws);
  if (ws.content) g_signal_handlers_disconnect_by_data(ws.content.get(), &ws);
  if (ws.frame_clock) g_signal_handlers_disconnect_by_data(ws.frame_clock.get(), &ws);
  auto exit_code = state_.window_destroyed(id);
  windows_.erase(id);
  if (exit_code && !releasing_) end_loop();
}

}  // namespace shell::gtk
