// Showing the page again after the web content process ends.
#include "shell/content_restart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

namespace shell {
// A failure names what the view would do.
void PrintTo(const restart_action& action, std::ostream* out) {
  switch (action.what) {
    case restart_action::kind::none: *out << "nothing"; break;
    case restart_action::kind::reload: *out << "reload the committed page"; break;
    case restart_action::kind::load: *out << "load " << action.url; break;
  }
}
}  // namespace shell

namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;
using shell::content_restart;
using shell::restart_action;
using kind = restart_action::kind;

const auto start = content_restart::clock::time_point{} + 1000h;
constexpr const char* platform_page = "https://app.tarnwicket.pro/";

TEST(CrashRestarts, CrashesInARowWaitLongerAndAPageThatStaysUpStartsAfresh) {
  struct restart_case {
    const char* what;
    // Each crash comes this long after the restart before it (the first after the start).
    std::vector<ms> up_for;
    std::vector<ms> waits;
  };
  const restart_case cases[] = {
      {"one crash", {5000ms}, {0ms}},
      {"a page that ends its process as it loads",
       {700ms, 700ms, 700ms, 700ms, 700ms, 700ms, 700ms, 700ms, 700ms, 700ms},
       {0ms, 1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 32000ms, 60000ms, 60000ms, 60000ms}},
      {"a page that stays up half a minute", {700ms, 700ms, 700ms, 30000ms, 700ms}, {0ms, 1000ms, 2000ms, 0ms, 1000ms}},
      {"a page that stays up a little less", {700ms, 700ms, 29999ms}, {0ms, 1000ms, 2000ms}},
      {"crashes far apart", {60000ms, 45000ms, 31000ms}, {0ms, 0ms, 0ms}},
  };
  for (const auto& c : cases) {
    shell::crash_restarts restarts;
    auto reloaded = start;
    std::vector<ms> waits;
    for (ms up : c.up_for) {
      waits.push_back(restarts.after_crash(reloaded + up));
      reloaded += up + waits.back();
    }
    EXPECT_EQ(waits, c.waits) << c.what;
  }
}

TEST(ContentRestart, ShowsWhatTheViewHadComeTo) {
  // What the view reported before its process ended, in order: a load the
  // shell asked for, a provisional load that began.
  struct load_event {
    enum { requested, started } what;
    const char* url;
  };
  constexpr auto requested = load_event::requested;
  constexpr auto started = load_event::started;
  struct view_case {
    const char* what;
    std::vector<load_event> loads;
    bool committed;
    restart_action expected;
  };
  const view_case cases[] = {
      {"a committed page is reloaded", {{requested, platform_page}, {started, platform_page}}, true,
       {kind::reload, ""}},
      {"a committed page is reloaded, not the load that came after it",
       {{started, platform_page}, {started, "https://app.tarnwicket.pro/export.bin"}}, true, {kind::reload, ""}},
      {"a first page not yet committed is loaded", {{requested, platform_page}, {started, platform_page}}, false,
       {kind::load, platform_page}},
      {"the latest page the view was on its way to is loaded",
       {{started, platform_page}, {started, "https://app.tarnwicket.pro/api/desktop/auth"}}, false,
       {kind::load, "https://app.tarnwicket.pro/api/desktop/auth"}},
      {"a first page asked for whose load had not yet begun is loaded", {{requested, platform_page}}, false,
       {kind::load, platform_page}},
      {"a page asked for after another's load began is loaded",
       {{requested, platform_page},
        {started, platform_page},
        {requested, "https://app.tarnwicket.pro/api/desktop/auth"}},
       false, {kind::load, "https://app.tarnwicket.pro/api/desktop/auth"}},
      {"a redirect's target, where the load began, is loaded",
       {{requested, platform_page}, {started, "https://app.tarnwicket.pro/home"}}, false,
       {kind::load, "https://app.tarnwicket.pro/home"}},
      {"a view that began no load is left as it is", {}, false, {kind::none, ""}},
  };
  for (const auto& c : cases) {
    content_restart restart;
    for (const auto& load : c.loads) {
      if (load.what == requested) restart.load_requested(load.url);
      else restart.load_started(load.url);
    }
    if (c.committed) restart.page_committed();
    ASSERT_EQ(restart.process_ended(start), 0ms) << c.what;
    EXPECT_EQ(restart.due(), c.expected) << c.what;
  }
}

TEST(ContentRestart, OneRestartWaitsAtATime) {
  content_restart restart;
  restart.load_started(platform_page);
  restart.page_committed();
  ASSERT_EQ(restart.process_ended(start), 0ms);
  ASSERT_EQ(restart.due(), (restart_action{kind::reload, ""}));
  // The page ends its process again at once: the second crash in a row waits.
  ASSERT_EQ(restart.process_ended(start + 500ms), 1000ms);
  // More crash reports while that restart waits join it: no second restart,
  // and they do not count as crashes in a row.
  EXPECT_EQ(restart.process_ended(start + 600ms), std::nullopt) << "a second restart was started beside the first";
  EXPECT_EQ(restart.process_ended(start + 700ms), std::nullopt);
  EXPECT_TRUE(restart.waiting());
  EXPECT_EQ(restart.due(), (restart_action{kind::reload, ""}));
  EXPECT_EQ(restart.due(), restart_action{}) << "one wait restarted the view twice";
  EXPECT_EQ(restart.process_ended(start + 2000ms), 2000ms) << "the third crash in a row";
}

TEST(ContentRestart, AViewThatGoesDropsItsWaitingRestart) {
  content_restart restart;
  restart.load_started(platform_page);
  ASSERT_TRUE(restart.process_ended(start));
  restart.drop();
  EXPECT_FALSE(restart.waiting());
  EXPECT_EQ(restart.due(), restart_action{}) << "a dropped restart loaded the page";
}

}  // namespace
