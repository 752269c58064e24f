// The application's say over what a web view may do: the two hooks it can
// attach to a window, and the values they exchange with the shell.
#pragma once

#include <functional>
#include <optional>

#include "url/url.h"

namespace shell {

struct logical_size {
  double width = 0;
  double height = 0;
};

struct logical_position {
  double x = 0;
  double y = 0;
};

// What a page asked for with its new window; each present only when the page gave both values.
struct new_window_features {
  std::optional<logical_size> size;
  std::optional<logical_position> position;
};

enum class new_window_response {
  allow,  // the shell opens the page in a new window of its own
  deny,   // no window
};

// True lets the navigation proceed, false cancels it.
using navigation_hook = std::function<bool(const url::url_record&)>;
using new_window_hook = std::function<new_window_response(url::url_record, const new_window_features&)>;

}  // namespace shell
