#include "shell/lifecycle.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "shell/app_state.h"
#include "src/lifecycle.h"

namespace {

using testing_support::fake_app;

// Records the events a run callback sees, in words, and what it was told to veto.
struct recorder {
  std::vector<std::string> seen;
  bool veto_close = false;
  bool veto_exit = false;
  std::vector<shell::veto_channel> kept;  // channels kept to veto later

  shell::run_callback callback() {
    return [this](const shell::run_event& event) {
      std::visit(
          [this](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, shell::ready_event>) {
              seen.push_back("ready");
            } else if constexpr (std::is_same_v<E, shell::close_requested_event>) {
              seen.push_back("close requested for " + e.label);
              if (veto_close) e.veto.veto();
              kept.push_back(e.veto);
            } else if constexpr (std::is_same_v<E, shell::exit_requested_event>) {
              seen.push_back(e.code ? "exit requested with " + std::to_string(*e.code) : "exit requested");
              if (veto_exit) e.veto.veto();
              kept.push_back(e.veto);
            } else if constexpr (std::is_same_v<E, shell::exit_event>) {
              seen.push_back("exit");
            } else if constexpr (std::is_same_v<E, shell::reopen_event>) {
              seen.push_back(std::string("reopen, ") + (e.has_visible_windows ? "visible" : "none visible"));
            } else if constexpr (std::is_same_v<E, shell::opened_event>) {
              std::string urls;
              for (const auto& u : e.urls) urls += " " + u;
              seen.push_back("opened" + urls);
            }
          },
          event);
    };
  }
};

// A running application with its one window `main` (window id 1).
struct running_app : fake_app {
  explicit running_app(shell::run_callback callback) {
    state->on_run = std::move(callback);
    state->setup = [](shell::app& a) -> shell::result<> {
      auto made = shell::window_builder(a, "main", *url::parse("https://app.tarnwicket.pro/")).build();
      if (!made) return std::unexpected(made.error());
      return {};
    };
    state->raise_ready(state);
  }
};

TEST(Lifecycle, ClosingTheWindowRaisesCloseThenExitRequestAndEndsWithZero) {
  recorder r;
  running_app f(r.callback());
  EXPECT_TRUE(f.state->close_requested(1)) << "the window was kept open though nothing vetoed";
  EXPECT_EQ(f.state->window_destroyed(1), 0) << "the last window went, expected the loop to end with status 0";
  EXPECT_EQ(f.state->raise_exit(), 0);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"ready", "close requested for main", "exit requested", "exit"}));
}

TEST(Lifecycle, QuitRaisesOnlyTheExitEvent) {
  recorder r;
  running_app f(r.callback());
  f.state->quit();
  EXPECT_TRUE(f.state->windows_by_label.contains("main")) << "quit closed the window first";
  EXPECT_EQ(f.state->raise_exit(), 0);
  // The window goes while the shell releases everything: no exit request then either.
  EXPECT_EQ(f.state->window_destroyed(1), std::nullopt);
  EXPECT_EQ(r.seen, (std::vector<std::string>{"ready", "exit"}));
}

TEST(Lifecycle, VetoesCountOnlyWhileTheRequestIsOffered) {
  {
    recorder r;
    r.veto_close = true;
    running_app f(r.callback());
    EXPECT_FALSE(f.state->close_requested(1)) << "a veto sent while the close request was offered was ignored";
  }
  {
    recorder r;
    r.veto_exit = true;
    running_app f(r.callback());
    EXPECT_EQ(f.state->window_destroyed(1), std::nullopt) << "the exit request was vetoed, expected no exit";
    EXPECT_FALSE(f.state->exit_code);
  }
  {
    recorder r;
    running_app f(r.callback());
    EXPECT_TRUE(f.state->close_requested(1));
    ASSERT_EQ(r.kept.size(), 1u);
    r.kept[0].veto();  // too late: the channel has been read
    EXPECT_EQ(f.state->window_destroyed(1), 0);
    ASSERT_EQ(r.kept.size(), 2u);
    r.kept[1].veto();
    EXPECT_EQ(f.state->raise_exit(), 0) << "a veto sent after the exit request was read kept the application";
    EXPECT_FALSE(r.kept[0].read_once()) << "a late veto reached a channel that was already read";
  }
}

TEST(Lifecycle, ReopenAnswersWithItsFlagAndOpenedCarriesTheUrls) {
  recorder r;
  running_app f(r.callback());
  EXPECT_TRUE(f.state->reopen(true));
  EXPECT_FALSE(f.state->reopen(false));
  f.state->opened({"https://app.tarnwicket.pro/x", "tarnwicket://y"});
  EXPECT_EQ(r.seen, (std::vector<std::string>{"ready", "reopen, visible", "reopen, none visible",
                                              "opened https://app.tarnwicket.pro/x tarnwicket://y"}));
  EXPECT_TRUE(f.state->windows_by_label.contains("main"));
  EXPECT_TRUE(f.native->navigations.empty()) << "opening URLs changed the window";
}

TEST(Lifecycle, OnlyAWebBrowsingActivityWithItsPageIsTakenAsAnOpenedEvent) {
  struct {
    const char* what;
    bool web_browsing;
    std::optional<std::string> url;
    bool taken;
  } cases[] = {
      {"web browsing with its page", true, "https://app.tarnwicket.pro/posts", true},
      {"web browsing without a page", true, std::nullopt, false},
      {"another kind of activity with a page", false, "https://app.tarnwicket.pro/posts", false},
      {"another kind of activity", false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    recorder r;
    running_app f(r.callback());
    EXPECT_EQ(f.state->continue_user_activity(c.web_browsing, c.url), c.taken) << c.what;
    std::vector<std::string> expected{"ready"};
    if (c.taken) expected.push_back("opened " + *c.url);
    EXPECT_EQ(r.seen, expected) << c.what;
    EXPECT_TRUE(f.native->navigations.empty()) << c.what << ": continuing an activity changed the window";
  }
}

TEST(Lifecycle, TheApplicationsRunCallbackVetoesNothing) {
  running_app f(on_run_event);
  EXPECT_TRUE(f.state->close_requested(1));
  EXPECT_EQ(f.state->window_destroyed(1), 0);
  EXPECT_EQ(f.state->raise_exit(), 0);
}

}  // namespace
