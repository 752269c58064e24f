// The way of drawing for this machine and the GTK the program runs with: what
// the application sets for itself before GTK starts, and what the start-up
// benchmark's floor is run with, so that both draw the same way.
#pragma once

#include <gtk/gtk.h>

#include "shell/render_path.h"

namespace shell::gtk {

inline render_choice render_path_here() {
  gl_report report = read_gl_report();
  report.gtk_major = gtk_get_major_version();
  report.gtk_minor = gtk_get_minor_version();
  return choose_render_path(report);
}

}  // namespace shell::gtk
