// Prints the variables that Tarnwicket Preview sets for itself before GTK
// starts, as NAME=VALUE lines, for this system and this environment: the
// start-up benchmark runs its floor with the same way of drawing.
#include <gtk/gtk.h>

#include <cstdio>

#include "shell/render_path.h"

int main() {
  shell::gl_report report = shell::read_gl_report();
  report.gtk_major = gtk_get_major_version();
  report.gtk_minor = gtk_get_minor_version();
  for (const auto& [name, value] : shell::choose_render_path(report).environment)
    std::printf("%s=%s\n", name.c_str(), value.c_str());
  return 0;
}
