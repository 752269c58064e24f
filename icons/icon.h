// The application's icon pixels, compiled into the program so that nothing
// under icons/ is read while it runs.
#pragma once

#include <cstdint>
#include <span>

namespace icons {

// Non-premultiplied 8-bit RGBA, 4 bytes a pixel, rows from the top.
struct rgba_image {
  std::uint32_t width;
  std::uint32_t height;
  std::span<const std::uint8_t> rgba;
};

// The default window icon, decoded from icons/icon.png when the program is
// built. The span refers to the stored pixels; nothing is copied.
rgba_image default_window_icon();

}  // namespace icons
