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

TEST(MainWindow, HooksAreAttachedBeforeTheFirstLoad) {
  testing_support::fake_app f;
  f.state->setup = setup_main_window;
  f.state->raise_ready(f.state);
  ASSERT_EQ(f.native->created.size(), 1u);
  const auto& spec = f.native->created[0];
  ASSERT_TRUE(spec.on_navigation) << "the window was made without its navigation hook";
  ASSERT_TRUE(spec.on_new_window) << "the window was made without its new-window hook";
  EXPECT_TRUE(spec.on_navigation(spec.first_page)) << "the first page must be allowed";
  EXPECT_FALSE(spec.on_navigation(*url::parse("https://accounts.google.com/o/oauth2/v2/auth?x=1")));
  ASSERT_EQ(f.native->navigations.size(), 1u);
  EXPECT_EQ(f.native->navigations[0].second, "https://app.tarnwicket.pro/api/desktop/auth");
  EXPECT_EQ(spec.on_new_window(*url::parse("https://elsewhere.example/"), {}), shell::new_window_response::deny);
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
