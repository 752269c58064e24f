// Waits that grow while something keeps failing.
#pragma once

#include <algorithm>
#include <chrono>

namespace shell {

// The wait before try number `tries` (1 for the first) of something that
// keeps failing: `first`, then twice as long each time, never over `longest`.
inline std::chrono::milliseconds doubling_wait(std::chrono::milliseconds first, std::chrono::milliseconds longest,
                                               int tries) {
  std::chrono::milliseconds wait = first;
  for (int n = 1; n < tries && wait < longest; ++n) wait *= 2;
  return std::min(wait, longest);
}

}  // namespace shell
