// Names for assistive technologies on GTK. GTK 4.8 names an object that
// nothing labels after its class, so a screen reader would announce the web
// view as "WebKitWebView" and the menu bar as "GtkPopoverMenuBar"; the
// shell's objects get the names of shell/accessibility.h instead.
#include "shell/gtk/gtk_platform.h"

namespace shell::gtk {
namespace {

void label(GtkWidget* widget, const std::string& name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

template <typename Match>
GtkWidget* first_descendant(GtkWidget* widget, Match match) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (match(child)) return child;
    if (GtkWidget* found = first_descendant(child, match)) return found;
  }
  return nullptr;
}

// Each item is announced by the title it shows. GTK 4.8 names an item after
// its label by itself (a name of ours would be read before its own). GTK 4.18
// names it by a relation to its label, which it leaves out of the accessible
// tree, so the item is unnamed: the relation goes, the title is the name.
#if GTK_CHECK_VERSION(4, 18, 0)
bool is_menu_item(GtkWidget* widget) {
  switch (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget))) {
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX:
    case GTK_ACCESSIBLE_ROLE_MENU_ITEM_RADIO:
      return true;
    default:
      return false;
  }
}

bool is_title(GtkWidget* widget) { return GTK_IS_LABEL(widget) && *gtk_label_get_text(GTK_LABEL(widget)); }

void name_items(GtkWidget* menu) {
  for (GtkWidget* child = gtk_widget_get_first_child(menu); child; child = gtk_widget_get_next_sibling(child)) {
    if (is_menu_item(child)) {
      GtkWidget* title = first_descendant(child, is_title);
      if (!title) continue;
      gtk_accessible_reset_relation(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
      label(child, gtk_label_get_text(GTK_LABEL(title)));
    } else {
      name_items(child);
    }
  }
}
#endif

// Each menu of the bar is a popover that opens under its title: it is
// announced by that title ("File"), as the title is shown.
void name_menus(GtkWidget* bar) {
  for (GtkWidget* item = gtk_widget_get_first_child(bar); item; item = gtk_widget_get_next_sibling(item)) {
    GtkWidget* title = first_descendant(item, [](GtkWidget* w) { return GTK_IS_LABEL(w); });
    GtkWidget* menu = first_descendant(item, [](GtkWidget* w) { return GTK_IS_POPOVER_MENU(w); });
    if (!title || !menu) continue;
    label(menu, gtk_label_get_text(GTK_LABEL(title)));
#if GTK_CHECK_VERSION(4, 18, 0)
    // Named each time the menu is shown, so that items GTK makes late are named too.
    g_signal_connect(menu, "map", G_CALLBACK(+[](GtkWidget* shown, gpointer) { name_items(shown); }), nullptr);
#endif
  }
}

// WebKit's context menu is a popover menu that WebKit puts under the view for
// each menu it opens, before it asks the view's handlers about the menu: its
// items are named as the bar's are, each time it is shown. What the menu holds
// stays WebKit's (its spelling guesses, its editing items).
void name_context_menus(WebKitWebView* view) {
#if GTK_CHECK_VERSION(4, 18, 0)
  g_signal_connect(view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView* shown_in, WebKitContextMenu*, WebKitHitTestResult*, gpointer) {
                     for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(shown_in)); child;
                          child = gtk_widget_get_next_sibling(child)) {
                       if (!GTK_IS_POPOVER_MENU(child) || g_object_get_data(G_OBJECT(child), "tarnwicket-named"))
                         continue;
                       g_object_set_data(G_OBJECT(child), "tarnwicket-named", child);
                       g_signal_connect(child, "map", G_CALLBACK(+[](GtkWidget* menu, gpointer) { name_items(menu); }),
                                        nullptr);
                     }
                     return FALSE;
                   }),
                   nullptr);
#else
  (void)view;
#endif
}

}  // namespace

void name_window_parts(GtkWindow* window, WebKitWebView* view, const accessible_names& names) {
  label(GTK_WIDGET(view), names.web_view);
  name_context_menus(view);
  // GtkApplicationWindow makes its menu bar when it is realized.
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(window)); child;
       child = gtk_widget_get_next_sibling(child)) {
    if (!GTK_IS_POPOVER_MENU_BAR(child)) continue;
    label(child, names.menu_bar);
    name_menus(child);
  }
}

void name_about_icon(GtkWindow* about, const accessible_names& names) {
  if (GtkWidget* icon = first_descendant(GTK_WIDGET(about), [](GtkWidget* w) { return GTK_IS_IMAGE(w); }))
    label(icon, names.icon);
}

}  // namespace shell::gtk
