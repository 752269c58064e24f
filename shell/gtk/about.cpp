// The About window on GTK: the toolkit's standard About dialog, filled from
// the About item's details and the application's compiled-in icon.
#include <vector>

#include "shell/gtk/gtk_platform.h"

namespace shell::gtk {
namespace {

// The stored pixels are straight (not premultiplied) RGBA and live as long as the program.
gobject_ptr<GdkTexture> icon_texture(const rgba_image& icon) {
  if (!icon.drawable()) return nullptr;
  GBytes* bytes = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  GdkTexture* texture = gdk_memory_texture_new(static_cast<int>(icon.width), static_cast<int>(icon.height),
                                               GDK_MEMORY_R8G8B8A8, bytes, icon.stride());
  g_bytes_unref(bytes);
  return adopt(texture);
}

// A window shown without a focus gives it to the first widget that takes it,
// here the selectable name label, which then selects all its text: the About
// window would open as if the name had been picked. It opens with the window
// itself focused and nothing selected; Tab still reaches the labels.
void on_about_shown(GtkWidget* widget, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  if (GtkWidget* focus = gtk_window_get_focus(window); focus && GTK_IS_LABEL(focus))
    gtk_label_select_region(GTK_LABEL(focus), 0, 0);
  gtk_window_set_focus(window, nullptr);
}

}  // namespace

GtkWindow* new_about_window(GtkApplication* application, GtkWindow* parent, const about_details& details,
                            const rgba_image& icon) {
  // A dialog to assistive technologies, not a plain window (the role can
  // only be given as it is made).
  auto* about = GTK_ABOUT_DIALOG(g_object_new(GTK_TYPE_ABOUT_DIALOG, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG,
                                              nullptr));
  GtkWindow* window = GTK_WINDOW(about);
  if (details.name) gtk_about_dialog_set_program_name(about, details.name->c_str());
  gtk_window_set_title(window, predefined_item_title(menu_item_kind::about, details.name).c_str());
  if (details.version) gtk_about_dialog_set_version(about, details.version->c_str());
  if (details.copyright) gtk_about_dialog_set_copyright(about, details.copyright->c_str());
  if (details.credits) gtk_about_dialog_set_comments(about, details.credits->c_str());
  if (details.authors) {
    std::vector<const char*> authors;
    for (const std::string& author : *details.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(about, authors.data());
  }
  if (auto texture = icon_texture(details.icon.value_or(icon)))
    gtk_about_dialog_set_logo(about, GDK_PAINTABLE(texture.get()));
  // Part of the application, so its accelerators (Ctrl+W) reach it, but not
  // a shell window: closing it leaves the shell's windows alone.
  gtk_window_set_application(window, application);
  if (parent) gtk_window_set_transient_for(window, parent);
  gtk_window_set_hide_on_close(window, FALSE);
  // Runs after GTK's own handler, which gives the first focus.
  g_signal_connect(window, "show", G_CALLBACK(on_about_shown), nullptr);
  return window;
}

}  // namespace shell::gtk
