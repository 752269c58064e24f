#include "shell/app.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "shell/app_state.h"

namespace {

using testing_support::fake_app;

url::url_record parsed(const char* text) {
  auto u = url::parse(text);
  EXPECT_TRUE(u) << text;
  return *u;
}

// Runs the ready event with `hook` as the set-up hook and hands back the app it saw.
TEST(App, ReadyRunsTheSetupHookOnceWithNoWindowYet) {
  fake_app f;
  int calls = 0;
  f.state->setup = [&](shell::app& a) -> shell::result<> {
    ++calls;
    EXPECT_FALSE(a.handle().get_window("main")) << "a window existed before the set-up hook";
    return {};
  };
  f.state->raise_ready(f.state);
  f.state->raise_ready(f.state);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(f.native->created.empty());
}

TEST(App, BuiltWindowIsFoundByLabelAndCarriesItsSettings) {
  fake_app f;
  f.state->config.default_window_icon = {.width = 1, .height = 1, .rgba = {}};
  std::optional<shell::app_handle> handle;
  f.state->setup = [&](shell::app& a) -> shell::result<> {
    handle = a.handle();
    auto w = shell::window_builder(a, "main", parsed("https://app.tarnwicket.pro/"))
                 .title("Tarnwicket Preview")
                 .content_size(1280, 860)
                 .min_content_size(900, 620)
                 .disable_drag_drop_handler()
                 .build();
    if (!w) return std::unexpected(w.error());
    return {};
  };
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

  auto found = handle->get_window("main");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->label(), "main");
  EXPECT_FALSE(handle->get_window("other"));
  ASSERT_TRUE(found->navigate(parsed("https://app.tarnwicket.pro/api/desktop/auth")));
  ASSERT_EQ(f.native->navigations.size(), 1u);
  EXPECT_EQ(f.native->navigations[0].second, "https://app.tarnwicket.pro/api/desktop/auth");
}

TEST(App, SecondWindowWithTheSameLabelIsRefused) {
  fake_app f;
  shell::app a_copy = [&] {
    std::optional<shell::app> seen;
    f.state->setup = [&](shell::app& a) -> shell::result<> {
      seen.emplace(a);
      return {};
    };
    f.state->raise_ready(f.state);
    return *seen;
  }();
  ASSERT_TRUE(shell::window_builder(a_copy, "main", parsed("https://app.tarnwicket.pro/")).build());
  auto again = shell::window_builder(a_copy, "main", parsed("https://app.tarnwicket.pro/")).build();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, "a window with label `main` already exists");
  EXPECT_EQ(f.native->created.size(), 1u);
}

TEST(App, PlatformRefusalLeavesNoWindowBehind) {
  fake_app f;
  f.native->refuse_windows = true;
  std::optional<shell::app> seen;
  f.state->setup = [&](shell::app& a) -> shell::result<> {
    seen.emplace(a);
    return {};
  };
  f.state->raise_ready(f.state);
  auto w = shell::window_builder(*seen, "main", parsed("https://app.tarnwicket.pro/")).build();
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().text, "failed to create window");
  EXPECT_FALSE(seen->handle().get_window("main"));
}

TEST(App, MainThreadTasksRunAtOnceThereAndAreQueuedElsewhere) {
  fake_app f;
  std::optional<shell::app_handle> handle;
  f.state->setup = [&](shell::app& a) -> shell::result<> {
    handle = a.handle();
    return {};
  };
  f.state->raise_ready(f.state);
  int ran = 0;
  ASSERT_TRUE(handle->run_on_main_thread([&] { ++ran; }));
  EXPECT_EQ(ran, 1) << "a task asked for on the main thread must run before the call returns";
  f.native->main_thread = false;
  ASSERT_TRUE(handle->run_on_main_thread([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  ASSERT_EQ(f.native->posted.size(), 1u);
  f.native->posted[0]();
  EXPECT_EQ(ran, 2);
}

TEST(App, ClosingTheLastWindowExitsWithZero) {
  fake_app f;
  std::optional<shell::app> seen;
  f.state->setup = [&](shell::app& a) -> shell::result<> {
    seen.emplace(a);
    return {};
  };
  f.state->raise_ready(f.state);
  auto one = shell::window_builder(*seen, "one", parsed("https://app.tarnwicket.pro/")).build();
  auto two = shell::window_builder(*seen, "two", parsed("https://app.tarnwicket.pro/")).build();
  ASSERT_TRUE(one && two);
  EXPECT_TRUE(f.state->close_requested(1));
  EXPECT_EQ(f.state->window_destroyed(1), std::nullopt) << "a window is still open";
  EXPECT_FALSE(seen->handle().get_window("one"));
  EXPECT_EQ(f.state->window_destroyed(2), 0);
  EXPECT_EQ(f.state->window_destroyed(2), std::nullopt) << "an unknown window must not exit again";
}

TEST(AppDeathTest, SetupHookErrorIsAFatalErrorWithItsText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fake_app f;
  f.state->setup = [](shell::app&) -> shell::result<> { return shell::fail("failed to create window"); };
  EXPECT_EXIT(f.state->raise_ready(f.state), testing::ExitedWithCode(101),
              "fatal error in thread 'main' at .*\nFailed to setup app: error encountered during setup hook: "
              "failed to create window\n");
}

}  // namespace
