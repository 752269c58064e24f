#include "shell/heap.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace shell {

void drawing_rest::drew(clock::time_point at) {
  if (!last_frame_ || at > *last_frame_) last_frame_ = at;
}

std::optional<std::chrono::milliseconds> drawing_rest::wait(clock::time_point now) const {
  if (!last_frame_) return std::nullopt;
  auto rested = std::chrono::duration_cast<std::chrono::milliseconds>(now - *last_frame_);
  if (rested >= period_) return std::chrono::milliseconds{0};
  // A frame stamped after `now` (read from the clock a moment later) waits a whole rest.
  return period_ - std::max(rested, std::chrono::milliseconds{0});
}

void hand_back_free_heap() {
#ifdef __GLIBC__
  // Every arena's free pages, not only those above the heap's last block.
  malloc_trim(0);
#endif
}

}  // namespace shell
