// Prints the variables that Tarnwicket Preview sets for itself before GTK
// starts, as NAME=VALUE lines, for this system and this environment: the
// start-up benchmark runs its floor with the same way of drawing.
#include <cstdio>

#include "shell/gtk/render_path.h"

int main() {
  for (const auto& [name, value] : shell::gtk::render_path_here().environment)
    std::printf("%s=%s\n", name.c_str(), value.c_str());
  return 0;
}
