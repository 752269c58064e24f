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
