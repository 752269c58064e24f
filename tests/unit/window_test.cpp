#include "src/window.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace {

TEST(MainWindow, SetupHookMakesTheWindowWithItsFixedSettings) {
  testing_support::fake_app f;
  f.state->setup = setup_main_window;
  f.state->raise_ready(f.state);
  ASSERT_EQ(f.native->created.size(), 1u);
  const auto& spec = f.native->created[0];
  EXPECT_EQ(spec.label, "main");
  EXPECT_EQ(spec.first_page.href(), "https://app.tarnwicket.pro/");
  EXPECT_EQ(spec.title, "Tarnwicket Preview");
  EXPECT_EQ(spec.content_size.width, 1280.0);
  EXPECT_EQ(spec.content_size.height, 860.0);
  ASSERT_TRUE(spec.min_content_size);
  EXPECT_EQ(spec.min_content_size->width, 900.0);
  EXPECT_EQ(spec.min_content_size->height, 620.0);
  EXPECT_FALSE(spec.max_content_size);
  EXPECT_FALSE(spec.drag_drop_handler);
}

TEST(MainWindowDeathTest, BuildFailureEndsStartUpWithTheBuildError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing_support::fake_app f;
  f.native->refuse_windows = true;
  f.state->setup = setup_main_window;
  EXPECT_EXIT(f.state->raise_ready(f.state), testing::ExitedWithCode(101),
              "\nFailed to setup app: error encountered during setup hook: failed to create window\n");
}

}  // namespace
