// The desktop's light or dark appearance on Linux: read from the settings
// portal on the session bus, followed while the application runs, and handed
// to GTK's dark-variant setting, which GTK's widgets and WebKit's pages
// (prefers-color-scheme) both follow. Nothing here waits: the portal answers
// when it answers, and until then, or without it, GTK's own appearance stays.
#include <cstdint>
#include <optional>
#include <string>

#include "shell/appearance.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/startup_trace.h"

namespace shell::gtk {
namespace {

constexpr const char* portal_bus_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_object_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";

// The number inside a setting's value. The portal's Read boxes its answer in
// one variant more than the change signal does, so every box is opened.
std::optional<std::uint32_t> as_uint32(GVariant* value) {
  GVariant* unboxed = g_variant_ref(value);
  while (g_variant_is_of_type(unboxed, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(unboxed);
    g_variant_unref(unboxed);
    unboxed = inner;
  }
  std::optional<std::uint32_t> number;
  if (g_variant_is_of_type(unboxed, G_VARIANT_TYPE_UINT32)) number = g_variant_get_uint32(unboxed);
  g_variant_unref(unboxed);
  return number;
}

// A change the desktop announced while the first answer was on its way is
// newer than that answer, which then changes nothing.
appearance_follower follower;

void show(std::optional<appearance> wanted) {
  if (!wanted) return;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  gboolean dark = *wanted == appearance::dark;
  gboolean shown = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &shown, nullptr);
  // Each change restyles every window and every page: none when nothing changes.
  if (shown != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

void on_read(GObject* bus, GAsyncResult* result, gpointer) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  // No portal, no such setting, an answer of another form: the appearance stays.
  if (!reply) return;
  trace_startup("appearance read");
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  show(follower.read_answered(as_uint32(value)));
  g_variant_unref(value);
  g_variant_unref(reply);
}

void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                        gpointer) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* setting_namespace = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &setting_namespace, &key, &value);
  show(follower.changed(setting_namespace, key, as_uint32(value)));
  g_variant_unref(value);
}

}  // namespace

void follow_desktop_appearance(GDBusConnection* bus) {
  if (!bus) return;
  const std::string setting_namespace(appearance_namespace);
  const std::string key(color_scheme_key);
  // Listening first, so that a change made while the answer is on its way is not lost.
  g_dbus_connection_signal_subscribe(bus, portal_bus_name, settings_interface, "SettingChanged", portal_object_path,
                                     setting_namespace.c_str(), G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, nullptr,
                                     nullptr);
  g_dbus_connection_call(bus, portal_bus_name, portal_object_path, settings_interface, "Read",
                         g_variant_new("(ss)", setting_namespace.c_str(), key.c_str()), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_read, nullptr);
  trace_startup("appearance asked");
}

}  // namespace shell::gtk
