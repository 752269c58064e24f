// What drawing leaves in the heap goes back once the window has rested, and
// handing it back gives the system its pages.
#include "shell/heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;

std::string show(std::optional<ms> wait) {
  if (!wait) return "nothing to hand back";
  if (*wait == 0ms) return "hand it back now";
  return "wait " + std::to_string(wait->count()) + " ms";
}

TEST(DrawingRest, TheRoomGoesBackAfterAWholeRestOnlyOnceEachTimeItDrew) {
  const shell::drawing_rest::clock::time_point t0{};
  struct rest_case {
    const char* what;
    std::vector<ms> frames;  // after t0
    bool handed_back_after_frames;
    ms now;
    std::optional<ms> expected;
  };
  const rest_case cases[] = {
      {"nothing drawn yet", {}, false, 5000ms, std::nullopt},
      {"right after a frame", {0ms}, false, 0ms, 1000ms},
      {"part of the rest", {0ms}, false, 400ms, 600ms},
      {"the whole rest", {0ms}, false, 1000ms, 0ms},
      {"long after", {0ms}, false, 60000ms, 0ms},
      {"a later frame starts the rest again", {0ms, 800ms}, false, 1000ms, 800ms},
      {"frames noted out of order count from the latest", {800ms, 0ms}, false, 1000ms, 800ms},
      {"handed back, nothing drawn since", {0ms}, true, 5000ms, std::nullopt},
      {"a frame stamped after now waits a whole rest", {1500ms}, false, 1000ms, 1000ms},
  };
  for (const auto& c : cases) {
    shell::drawing_rest rest(1000ms);
    for (ms frame : c.frames) rest.drew(t0 + frame);
    if (c.handed_back_after_frames) rest.handed_back();
    auto got = rest.wait(t0 + c.now);
    EXPECT_EQ(got, c.expected) << c.what << ": expected to " << show(c.expected) << ", but was told to " << show(got);
  }
}

TEST(DrawingRest, DrawingAgainAfterTheRoomWentBackWaitsAnotherRest) {
  const shell::drawing_rest::clock::time_point t0{};
  shell::drawing_rest rest(1000ms);
  rest.drew(t0);
  ASSERT_EQ(rest.wait(t0 + 1000ms), 0ms);
  rest.handed_back();
  rest.drew(t0 + 3000ms);
  EXPECT_EQ(rest.wait(t0 + 3500ms), 500ms) << "expected to wait out the rest after the new frame";
  EXPECT_EQ(rest.wait(t0 + 4000ms), 0ms) << "expected the room to go back a whole rest after the new frame";
}

#ifdef __GLIBC__
// Resident kB of the main heap, as the kernel counts them.
long heap_resident_kb() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool in_heap = false;
  while (std::getline(smaps, line)) {
    if (line.find('-') < line.find(' ') && line.find(' ') != std::string::npos) in_heap = line.ends_with("[heap]");
    if (in_heap && line.starts_with("Rss:")) return std::stol(line.substr(4));
  }
  return 0;
}

TEST(DrawingRest, HandingBackGivesTheSystemTheFreedFramesPages) {
  // The first frame covers the whole window, the menu bar included; the
  // next ones only the page below it, which malloc then serves from its heap.
  constexpr std::size_t whole_window = 1280 * 884 * 4;
  constexpr std::size_t page_only = 1280 * 860 * 4;
  void* volatile first = std::malloc(whole_window);
  std::free(first);
  long before_frame = heap_resident_kb();
  void* volatile frame = std::malloc(page_only);
  std::memset(frame, 0xff, page_only);
  if (heap_resident_kb() - before_frame < static_cast<long>(page_only / 1024) - 64) {
    std::free(frame);
    GTEST_SKIP() << "malloc gave the frame a mapping of its own here (a threshold set in the environment?): "
                    "nothing of it stays in the heap to hand back";
  }
  std::free(frame);
  long kept = heap_resident_kb();
  shell::hand_back_free_heap();
  long left = heap_resident_kb();
  // All but the pages it shares with what stays.
  EXPECT_GE(kept - left, static_cast<long>(page_only / 1024) - 64)
      << "expected the freed frame's " << page_only / 1024 << " kB to leave the heap; it held " << kept
      << " kB before and " << left << " kB after";
}
#endif

}  // namespace
