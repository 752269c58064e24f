// What assistive technologies (screen readers) are told of the shell's own
// objects. Toolkits that do not name these objects by themselves take the
// names from here, so that no listener hears a toolkit's class name.
#pragma once

#include <string>

#include "shell/context.h"

namespace shell {

struct accessible_names {
  // The application as the accessibility bus lists it: the product name.
  std::string application;
  // The window's web view, where the platform's pages are shown.
  std::string web_view;
  // The window's menu bar.
  std::string menu_bar;
  // The application's icon where a window shows it (the About window).
  std::string icon;
};

// The names for the application of `ctx`, from its product name (trimmed).
// Without a product name the application is listed by its identifier and the
// other names stand without it.
accessible_names accessible_names_for(const context& ctx);

}  // namespace shell
