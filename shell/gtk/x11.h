// What the shell does through GDK's X11 backend: the window class and the
// X window a window's properties are set on. Nothing happens off X11.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#endif

namespace shell::gtk {

// Every window's WM_CLASS class part, the About window's too.
void set_x11_program_class(GdkDisplay* display, const std::string& program_class);

#ifdef GDK_WINDOWING_X11
struct x11_window {
  Display* display;
  Window id;
};

// The X window behind an X11 surface; none on another backend.
std::optional<x11_window> x11_window_of(GdkSurface* surface);
#endif

}  // namespace shell::gtk
