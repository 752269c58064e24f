// GTK 4.18 deprecates its X11 backend's API as a whole, with nothing in its
// place; an X11 session still takes the window class and icon only through
// it. The calls are therefore made on every GTK, and the deprecation is
// silenced here alone, where GTK declares it.
#include "shell/gtk/x11.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#if GTK_CHECK_VERSION(4, 18, 0)
#define TARNWICKET_X11_BEGIN G_GNUC_BEGIN_IGNORE_DEPRECATIONS
#define TARNWICKET_X11_END G_GNUC_END_IGNORE_DEPRECATIONS
#else
#define TARNWICKET_X11_BEGIN
#define TARNWICKET_X11_END
#endif

namespace shell::gtk {

void set_x11_program_class(GdkDisplay* display, const std::string& program_class) {
#ifdef GDK_WINDOWING_X11
  if (!GDK_IS_X11_DISPLAY(display)) return;
  TARNWICKET_X11_BEGIN
  gdk_x11_display_set_program_class(display, program_class.c_str());
  TARNWICKET_X11_END
#else
  (void)display;
  (void)program_class;
#endif
}

#ifdef GDK_WINDOWING_X11
std::optional<x11_window> x11_window_of(GdkSurface* surface) {
  if (!GDK_IS_X11_SURFACE(surface)) return std::nullopt;
  TARNWICKET_X11_BEGIN
  const x11_window window{gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                          gdk_x11_surface_get_xid(surface)};
  TARNWICKET_X11_END
  return window;
}
#endif

}  // namespace shell::gtk
