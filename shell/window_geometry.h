// Window sizes as a desktop system's windows have them: a frame around a
// content area, in logical units.
#pragma once

#include "shell/hooks.h"

namespace shell {

// A window's frame on screen; y grows upwards, as on macOS.
struct logical_rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const logical_rect&) const = default;
};

struct minimum_fit {
  logical_size min_frame;  // the smallest frame the user may drag the window to
  logical_rect frame;      // the window's frame, grown where it was smaller
};

// The frame limit that keeps the content area at least `min_content`: the
// frame's own border and title bar (frame minus content) come on top. A frame
// smaller than that grows to it with its top edge kept in place.
minimum_fit fit_to_minimum_content(logical_rect frame, logical_size content, logical_size min_content);

}  // namespace shell
