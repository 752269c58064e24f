// What drawing leaves in the heap, and when it goes back. GDK draws each
// frame into a buffer the size of what changed and frees it once the frame is
// shown, and glibc's malloc keeps that room for the next frame: the window's
// first frame, the menu bar with the page, raises its threshold for blocks
// with a mapping of their own above the page's frames, and its trim threshold
// to twice that. The room is what keeps frames cheap while the page moves
// (a fresh mapping is faulted in page by page on every frame), and what a
// window at rest has no use for: 9 MiB at 1280 x 860. So it goes back once the
// window has drawn nothing for a while.
#pragma once

#include <chrono>
#include <optional>

namespace shell {

// How long the window draws nothing before the room goes back.
inline constexpr std::chrono::milliseconds drawing_rest_period{1000};

// When to hand back what drawing left in the heap: once the window has drawn
// nothing for the whole period since its last frame, and once only after each
// time it drew.
class drawing_rest {
public:
  using clock = std::chrono::steady_clock;

  explicit drawing_rest(std::chrono::milliseconds period = drawing_rest_period) : period_(period) {}

  // A frame was shown at `at`.
  void drew(clock::time_point at);
  // How long to wait before handing the room back: zero when it is due now,
  // nothing when the window has drawn nothing since it last went back.
  std::optional<std::chrono::milliseconds> wait(clock::time_point now) const;
  // The room went back.
  void handed_back() { last_frame_.reset(); }

private:
  std::chrono::milliseconds period_;
  std::optional<clock::time_point> last_frame_;
};

// Gives the free pages of malloc's heaps back to the system; nothing where
// the C library is not glibc.
void hand_back_free_heap();

}  // namespace shell
