#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "src/navigation.h"
#include "src/window.h"

namespace {

using testing_support::fake_app;

url::url_record parsed(const std::string& text) {
  auto u = url::parse(text);
  EXPECT_TRUE(u) << text;
  return *u;
}

const std::string challenge = "abcdefghijABCDEFGHIJ0123456789-_abcdefghijk";
const std::string handoff = "https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=" + challenge;

// The application with its main window made by the real set-up hook.
struct running_app : fake_app {
  shell::app_handle handle() {
    std::optional<shell::app_handle> h;
    state->setup = [&](shell::app& a) -> shell::result<> {
      h = a.handle();
      return setup_main_window(a);
    };
    state->raise_ready(state);
    return *h;
  }
};

TEST(NavigationHook, GoogleSignInSendsMainWindowToDesktopSignInBeforeCancelling) {
  running_app app;
  navigation_hook hook(app.handle(), parsed(desktop_sign_in_url));
  for (const char* google : {"https://accounts.google.com/o/oauth2/v2/auth?client_id=x&redirect_uri=y",
                             "https://ACCOUNTS.google.com:443/o/oauth2/auth#frag"}) {
    app.native->navigations.clear();
    EXPECT_FALSE(hook(parsed(google))) << google << " must be cancelled";
    ASSERT_EQ(app.native->navigations.size(), 1u) << google << " must send the window to the desktop sign-in page";
    EXPECT_EQ(app.native->navigations[0].second, "https://app.tarnwicket.pro/api/desktop/auth");
  }
}

TEST(NavigationHook, AnswersWhetherTheUrlIsOnThePlatformAndDoesNothingElse) {
  running_app app;
  navigation_hook hook(app.handle(), parsed(desktop_sign_in_url));
  const struct {
    std::string url;
    bool proceeds;
  } cases[] = {
      {"https://app.tarnwicket.pro/", true},
      {desktop_sign_in_url, true},  // the task's own load comes back here and must not loop
      {handoff, true},
      {"https://elsewhere.example/", false},
      {"http://app.tarnwicket.pro/", false},
      {"https://accounts.google.com/signin", false},
      {"https://accounts.google.com/o/oauth2/v2/auth/", false},
      {"about:blank", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hook(parsed(c.url)), c.proceeds) << c.url;
  }
  EXPECT_TRUE(app.native->navigations.empty()) << "only a Google sign-in attempt may move the window";
  EXPECT_TRUE(app.native->posted.empty());
}

TEST(NavigationHook, OffTheMainThreadTheTaskIsQueuedAndTheAnswerIsTheSame) {
  running_app app;
  navigation_hook hook(app.handle(), parsed(desktop_sign_in_url));
  app.native->main_thread = false;
  EXPECT_FALSE(hook(parsed("https://accounts.google.com/o/oauth2/auth")));
  EXPECT_TRUE(app.native->navigations.empty());
  ASSERT_EQ(app.native->posted.size(), 1u);
  app.native->posted[0]();
  ASSERT_EQ(app.native->navigations.size(), 1u);
  EXPECT_EQ(app.native->navigations[0].second, "https://app.tarnwicket.pro/api/desktop/auth");
}

TEST(NavigationHook, WithoutAMainWindowTheTaskDoesNothing) {
  fake_app app;
  std::optional<shell::app_handle> h;
  app.state->setup = [&](shell::app& a) -> shell::result<> {
    h = a.handle();
    return {};
  };
  app.state->raise_ready(app.state);
  navigation_hook hook(*h, parsed(desktop_sign_in_url));
  EXPECT_FALSE(hook(parsed("https://accounts.google.com/o/oauth2/auth")));
  EXPECT_TRUE(app.native->navigations.empty());
}

std::vector<std::string> opened;
void record_open(url::url_record u) { opened.emplace_back(u.href()); }

TEST(NewWindowHook, DeniesEveryWindowAndHandsOnlyTheHandoffToTheBrowser) {
  const struct {
    std::string url;
    bool to_browser;
  } cases[] = {
      {handoff, true},
      {"HTTPS://App.Tarnwicket.Pro:443/api/desktop/auth?step=browser&challenge=" + challenge, true},
      {handoff + "#", false},
      {"https://app.tarnwicket.pro/", false},
      {desktop_sign_in_url, false},
      {"https://accounts.google.com/o/oauth2/v2/auth", false},
      {"https://elsewhere.example/", false},
      {"about:blank", false},
  };
  for (const auto& c : cases) {
    opened.clear();
    new_window_hook hook(record_open);
    EXPECT_EQ(hook(parsed(c.url), {}), shell::new_window_response::deny) << c.url;
    if (c.to_browser) {
      EXPECT_EQ(opened, std::vector<std::string>{handoff}) << c.url << " must reach the browser, normalised";
    } else {
      EXPECT_TRUE(opened.empty()) << c.url << " must not reach the browser";
    }
  }
}

TEST(NewWindowHook, ABurstOfOneHandoffOpensTheBrowserOnce) {
  using namespace std::chrono_literals;
  using ms = std::chrono::milliseconds;
  const std::string other = "https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=" +
                            std::string(43, 'Z');
  const std::string written_otherwise =
      "HTTPS://APP.TARNWICKET.PRO:443/api/desktop/auth?step=browser&challenge=" + challenge;
  struct request {
    ms at;
    std::string url;
  };
  const struct {
    const char* what;
    std::vector<request> requests;
    std::vector<std::string> opened;
  } cases[] = {
      {"a hundred at once", std::vector<request>(100, {0ms, handoff}), {handoff}},
      {"the same URL written otherwise", {{0ms, handoff}, {5ms, written_otherwise}}, {handoff}},
      {"another challenge", {{0ms, handoff}, {1ms, other}, {2ms, handoff}, {3ms, other}}, {handoff, other}},
      {"again within the window", {{0ms, handoff}, {1999ms, handoff}}, {handoff}},
      {"again after the window", {{0ms, handoff}, {2000ms, handoff}}, {handoff, handoff}},
      // The window counts from the opening, not from the latest request.
      {"a steady stream",
       {{0ms, handoff}, {900ms, handoff}, {1800ms, handoff}, {2700ms, handoff}, {3600ms, handoff}},
       {handoff, handoff}},
      {"a repeat that was not a hand-off", {{0ms, desktop_sign_in_url}, {1ms, handoff}}, {handoff}},
  };
  for (const auto& c : cases) {
    opened.clear();
    new_window_hook hook(record_open);
    const auto start = handoff_repeats::clock::time_point{} + 1000h;
    for (const auto& r : c.requests)
      EXPECT_EQ(hook.answer(parsed(r.url), {}, start + r.at), shell::new_window_response::deny) << c.what;
    EXPECT_EQ(opened, c.opened) << c.what;
  }
}

}  // namespace
