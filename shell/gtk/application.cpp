// The GTK application: the event loop, main-thread tasks, start, quit and the
// release of everything the loop held.
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shell/gtk/gtk_platform.h"
#include "shell/gtk/render_path.h"
#include "shell/gtk/x11.h"
#include "shell/startup_trace.h"

namespace shell::gtk {

void gtk_platform::post_to_main_thread(std::function<void()> task) {
  auto* queued = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void gtk_platform::end_loop() { g_application_quit(G_APPLICATION(application_)); }

void gtk_platform::quit() {
  state_.quit();
  end_loop();
}

std::optional<std::string> gtk_platform::running_app_name() const {
  const char* name = g_get_application_name();
  if (!name) return std::nullopt;
  return std::string(name);
}

void gtk_platform::reopen() {
  bool has_visible_windows = false;
  for (const auto& [id, ws] : windows_)
    if (gtk_widget_get_visible(GTK_WIDGET(ws->window)) && !is_minimised(ws->window)) has_visible_windows = true;
  if (!state_.reopen(has_visible_windows)) return;
  for (const auto& [id, ws] : windows_) gtk_window_present(ws->window);
}

void gtk_platform::release() {
  releasing_ = true;
  std::vector<GtkWindow*> open;
  for (const auto& [id, ws] : windows_) open.push_back(ws->window);
  for (GtkWindow* window : open) gtk_window_destroy(window);
  windows_.clear();
  session_.reset();
  if (rest_check_) g_source_remove(rest_check_);
  rest_check_ = 0;
}

namespace {

struct loop_data {
  std::shared_ptr<detail::app_state> state;
  gtk_platform* native = nullptr;
};

void on_activate(GApplication* application, gpointer data) {
  auto* loop = static_cast<loop_data*>(data);
  if (loop->state->ready_raised) {
    // Started again while running: it makes nothing new.
    loop->native->reopen();
    return;
  }
  trace_startup("ready");
  loop->state->raise_ready(loop->state);
  // Launching is over: come to the front with the window focused.
  if (loop->state->activation.activate_at_launch)
    for (GList* w = gtk_application_get_windows(GTK_APPLICATION(application)); w; w = w->next)
      gtk_window_present(GTK_WINDOW(w->data));
}

}  // namespace
}  // namespace shell::gtk

namespace shell::detail {

result<> run_event_loop(std::shared_ptr<app_state> state) {
  const std::string& identifier = state->config.app.identifier;
  // GTK lists the application on the accessibility bus by its program name:
  // the product name, as a screen reader should announce it. The windows
  // keep the identifier as their class (window.cpp).
  g_set_prgname(accessible_names_for(state->config).application.c_str());
  g_set_application_name(state->config.app.product_name.c_str());
  // Set while this is the only thread (setenv is not safe beside readers of
  // the environment), and before GTK and WebKit read them.
  for (const auto& [name, value] : gtk::render_path_here().environment)
    g_setenv(name.c_str(), value.c_str(), FALSE);
  trace_startup("render path chosen");
  if (!gtk_init_check()) return fail("cannot open a display");
  trace_startup("gtk initialised");
  // Every window's class, the About window's too, is the identifier.
  gtk::set_x11_program_class(gdk_display_get_default(), identifier);
  // The installed icon is named after the application id, as the launcher
  // entry is; Wayland compositors find it by the app id alone.
  gtk_window_set_default_icon_name(identifier.c_str());

  auto application = gtk::adopt(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  if (!application) return fail("failed to create the application");
  auto native = std::make_unique<gtk::gtk_platform>(*state, application.get());
  gtk::loop_data loop{state, native.get()};
  state->native = std::move(native);
  // Registering makes this the session's one instance, or finds the running
  // one; GTK takes a menu bar only once it is registered.
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application.get()), nullptr, &error)) {
    std::string text = std::string("failed to register the application: ") + (error ? error->message : "");
    g_clear_error(&error);
    return fail(text);
  }
  trace_startup("GApplication registered");
  bool second_launch = g_application_get_is_remote(G_APPLICATION(application.get()));
  if (!second_launch) {
    if (auto menu = state->install_application_menu(); !menu) return menu;
    gtk::follow_desktop_appearance(g_application_get_dbus_connection(G_APPLICATION(application.get())));
  }

  g_signal_connect(application.get(), "activate", G_CALLBACK(gtk::on_activate), &loop);
  // The system's quit: end at once, without closing the window first.
  for (int signal_number : quit_signals)
    g_unix_signal_add(signal_number, G_SOURCE_FUNC(+[](gpointer data) -> gboolean {
                        static_cast<gtk::gtk_platform*>(data)->quit();
                        return G_SOURCE_CONTINUE;
                      }),
                      loop.native);
  // The command line is never handed on: no option changes what happens.
  int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  // A second launch hands over to the running instance and ends with it having run nothing.
  int code = status;
  if (status == 0 && !second_launch) code = state->raise_exit();

  loop.native->release();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace shell::detail
