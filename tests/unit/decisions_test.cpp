#include "shell/decisions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::navigation_verdict;
using shell::new_window_response;

struct navigation_case {
  const char* name;
  shell::navigation_request request;
  bool hook_answer;
  navigation_verdict expected;
  const char* hook_sees;  // nullptr: the hook must not be asked
};

TEST(NavigationDecision, PutsOnlyParsedNonDownloadUrlsToTheHook) {
  const navigation_case cases[] = {
      {"hook allows", {"https://app.tarnwicket.pro/x", false}, true, navigation_verdict::proceed,
       "https://app.tarnwicket.pro/x"},
      {"hook cancels", {"https://elsewhere.example/", false}, false, navigation_verdict::cancel,
       "https://elsewhere.example/"},
      {"hook gets the parsed form", {"HTTPS://APP.tarnwicket.pro:443/a/../b", false}, true,
       navigation_verdict::proceed, "https://app.tarnwicket.pro/b"},
      {"download is never the hook's", {"https://app.tarnwicket.pro/file.zip", true}, true,
       navigation_verdict::cancel, nullptr},
      {"no URL cancels", {std::nullopt, false}, true, navigation_verdict::cancel, nullptr},
      {"unparsable URL proceeds", {"https://exa mple.com/", false}, false, navigation_verdict::proceed, nullptr},
      {"relative text does not parse", {"/relative", false}, false, navigation_verdict::proceed, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    shell::navigation_hook hook = [&](const url::url_record& u) {
      asked.emplace_back(u.href());
      return c.hook_answer;
    };
    EXPECT_EQ(shell::decide_navigation(c.request, hook), c.expected) << c.name;
    if (c.hook_sees) {
      EXPECT_EQ(asked, std::vector<std::string>{c.hook_sees}) << c.name;
    } else {
      EXPECT_TRUE(asked.empty()) << c.name << ": the hook was asked about " << asked.front();
    }
  }
}

TEST(NavigationDecision, WithoutAHookEverythingProceeds) {
  EXPECT_EQ(shell::decide_navigation({"https://elsewhere.example/", false}, {}), navigation_verdict::proceed);
}

TEST(NewWindowDecision, EmptyUrlIsAboutBlankAndUnparsableIsDenied) {
  std::vector<std::string> asked;
  shell::new_window_hook hook = [&](url::url_record u, const shell::new_window_features&) {
    asked.emplace_back(u.href());
    return new_window_response::allow;
  };
  EXPECT_EQ(shell::decide_new_window("", {}, hook), new_window_response::allow);
  EXPECT_EQ(shell::decide_new_window("https://exa mple.com/", {}, hook), new_window_response::deny);
  EXPECT_EQ(shell::decide_new_window("https://APP.tarnwicket.pro:443/", {}, hook), new_window_response::allow);
  EXPECT_EQ(asked, (std::vector<std::string>{"about:blank", "https://app.tarnwicket.pro/"}));
}

TEST(NewWindowDecision, TheHooksAnswerStandsAndNoHookAllows) {
  shell::new_window_hook deny = [](url::url_record, const shell::new_window_features&) {
    return new_window_response::deny;
  };
  EXPECT_EQ(shell::decide_new_window("https://app.tarnwicket.pro/", {}, deny), new_window_response::deny);
  EXPECT_EQ(shell::decide_new_window("https://app.tarnwicket.pro/", {}, {}), new_window_response::allow);
}

}  // namespace

namespace {

TEST(NavigationToNewWindow, IsANavigationFirstAndANewWindowOnlyIfThatProceeds) {
  const struct {
    const char* url;
    bool navigation_answer;
    shell::new_window_response new_window_answer;
    shell::new_window_response expected;
    int navigation_calls;
    int new_window_calls;
  } cases[] = {
      {"https://accounts.google.com/o/oauth2/auth", false, new_window_response::allow, new_window_response::deny, 1, 0},
      {"https://app.tarnwicket.pro/api/desktop/auth?step=browser", true, new_window_response::deny,
       new_window_response::deny, 1, 1},
      {"https://app.tarnwicket.pro/", true, new_window_response::allow, new_window_response::allow, 1, 1},
      {"https://exa mple.com/", false, new_window_response::allow, new_window_response::deny, 0, 0},
  };
  for (const auto& c : cases) {
    int navigation_calls = 0, new_window_calls = 0;
    shell::navigation_hook on_navigation = [&](const url::url_record&) {
      ++navigation_calls;
      return c.navigation_answer;
    };
    shell::new_window_hook on_new_window = [&](url::url_record, const shell::new_window_features&) {
      ++new_window_calls;
      return c.new_window_answer;
    };
    EXPECT_EQ(shell::decide_navigation_to_new_window(c.url, on_navigation, on_new_window), c.expected) << c.url;
    EXPECT_EQ(navigation_calls, c.navigation_calls) << c.url << ": navigation hook asked " << navigation_calls << " times";
    EXPECT_EQ(new_window_calls, c.new_window_calls) << c.url << ": new-window hook asked " << new_window_calls << " times";
  }
  EXPECT_EQ(shell::decide_navigation_to_new_window(std::nullopt, {}, {}), new_window_response::deny)
      << "a request without a URL is cancelled as a navigation";
}

}  // namespace
