#include "shell/window_geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string describe(const shell::logical_rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) + " x " +
         std::to_string(r.height);
}

TEST(WindowGeometry, MinimumContentSizeBecomesAFrameLimitAndGrowsASmallerWindowDownwards) {
  struct {
    const char* what;
    shell::logical_rect frame;
    shell::logical_size content;
    shell::logical_size min_content;
    shell::logical_size min_frame;
    shell::logical_rect frame_after;
  } cases[] = {
      // A full-size content view spans the whole frame: the limits are the same.
      {"full-size content, larger than the minimum", {320, 110, 1280, 860}, {1280, 860}, {900, 620}, {900, 620},
       {320, 110, 1280, 860}},
      // A title bar of 28 points and no side borders come on top of the content.
      {"title bar above the content", {0, 0, 1280, 888}, {1280, 860}, {900, 620}, {900, 648}, {0, 0, 1280, 888}},
      {"exactly the minimum", {10, 20, 900, 620}, {900, 620}, {900, 620}, {900, 620}, {10, 20, 900, 620}},
      // Too small in both directions: it grows, and its top edge (y + height = 700) stays.
      {"smaller than the minimum", {100, 200, 800, 500}, {800, 500}, {900, 620}, {900, 620}, {100, 80, 900, 620}},
      {"too narrow only", {0, 300, 640, 900}, {640, 872}, {900, 620}, {900, 648}, {0, 300, 900, 900}},
  };
  for (const auto& c : cases) {
    shell::minimum_fit fit = shell::fit_to_minimum_content(c.frame, c.content, c.min_content);
    EXPECT_EQ(fit.min_frame.width, c.min_frame.width) << c.what;
    EXPECT_EQ(fit.min_frame.height, c.min_frame.height) << c.what;
    EXPECT_EQ(fit.frame, c.frame_after) << c.what << ": expected the frame " << describe(c.frame_after)
                                        << ", came " << describe(fit.frame);
  }
}

}  // namespace
