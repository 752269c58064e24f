#include "shell/window_geometry.h"

#include <algorithm>

namespace shell {

minimum_fit fit_to_minimum_content(logical_rect frame, logical_size content, logical_size min_content) {
  logical_size min_frame{min_content.width + (frame.width - content.width),
                         min_content.height + (frame.height - content.height)};
  logical_rect grown = frame;
  grown.width = std::max(frame.width, min_frame.width);
  grown.height = std::max(frame.height, min_frame.height);
  // The top edge stays where it was: a taller frame reaches further down.
  grown.y = frame.y + frame.height - grown.height;
  return {min_frame, grown};
}

}  // namespace shell
