// A first page that failed for want of a network is loaded again when the
// network comes (or on a timer that backs off); nothing else is, and a page
// once shown never is.
#include "shell/load_retry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace shell {
// A failure's kind by its name in a test's message.
void PrintTo(load_failure kind, std::ostream* out) {
  static constexpr const char* names[] = {"name_not_resolved", "connection_refused", "connection_reset", "timed_out",
                                          "no_route", "network_unreachable", "tls", "untrusted_certificate",
                                          "refused_navigation", "cancelled", "other"};
  *out << names[static_cast<int>(kind)];
}
}  // namespace shell

namespace {

using namespace std::chrono_literals;
using ms = std::chrono::milliseconds;
using shell::engine_error;
using shell::load_failure;
using shell::load_retry;

constexpr const char* platform_page = "https://app.tarnwicket.pro/";
const load_retry::clock::time_point start = load_retry::clock::time_point{} + 1000h;

std::string describe(const std::optional<ms>& wait) {
  return wait ? "a load again after " + std::to_string(wait->count()) + " ms" : "no load again";
}

TEST(LoadRetry, OnlyTheNetworksFailuresAreLoadedAgain) {
  struct failure_case {
    const char* what;
    engine_error error;
    load_failure kind;
    bool loaded_again;
  };
  const failure_case cases[] = {
      // WebKitGTK: GIO, the resolver and TLS as GLib reports them, and WebKit's own.
      {"connection refused (nothing listens)", {"g-io-error-quark", 39}, load_failure::connection_refused, true},
      {"name does not resolve (no resolver answers)", {"g-resolver-error-quark", 1}, load_failure::name_not_resolved,
       true},
      {"name does not resolve (no such name)", {"g-resolver-error-quark", 0}, load_failure::name_not_resolved, true},
      {"host not found", {"g-io-error-quark", 28}, load_failure::name_not_resolved, true},
      {"network unreachable", {"g-io-error-quark", 38}, load_failure::network_unreachable, true},
      {"no route to host", {"g-io-error-quark", 37}, load_failure::no_route, true},
      {"timed out", {"g-io-error-quark", 24}, load_failure::timed_out, true},
      {"connection given up by the network stack", {"g-io-error-quark", 19}, load_failure::timed_out, true},
      {"connection reset", {"g-io-error-quark", 44}, load_failure::connection_reset, true},
      {"not connected", {"g-io-error-quark", 45}, load_failure::connection_reset, true},
      {"untrusted certificate", {"g-tls-error-quark", 2}, load_failure::untrusted_certificate, false},
      {"TLS: not TLS (or dropped during the handshake)", {"g-tls-error-quark", 3}, load_failure::tls, false},
      {"TLS handshake failed", {"g-tls-error-quark", 4}, load_failure::tls, false},
      {"navigation refused by the shell's policy", {"WebKitPolicyError", 102}, load_failure::refused_navigation,
       false},
      {"response the view cannot show", {"WebKitPolicyError", 100}, load_failure::refused_navigation, false},
      {"load cancelled by WebKit", {"WebKitNetworkError", 302}, load_failure::cancelled, false},
      {"WebKit's failure of its own", {"WebKitNetworkError", 399}, load_failure::other, false},
      {"a broken HTTP response", {"soup-session-error-quark", 0}, load_failure::other, false},
      {"other I/O failure", {"g-io-error-quark", 0}, load_failure::other, false},
      // WebKit on macOS: Foundation's URL loading errors and WebKit's own.
      {"macOS: cannot connect to host", {"NSURLErrorDomain", -1004}, load_failure::connection_refused, true},
      {"macOS: cannot find host", {"NSURLErrorDomain", -1003}, load_failure::name_not_resolved, true},
      {"macOS: DNS lookup failed", {"NSURLErrorDomain", -1006}, load_failure::name_not_resolved, true},
      {"macOS: network connection lost", {"NSURLErrorDomain", -1005}, load_failure::connection_reset, true},
      {"macOS: timed out", {"NSURLErrorDomain", -1001}, load_failure::timed_out, true},
      {"macOS: not connected to the internet", {"NSURLErrorDomain", -1009}, load_failure::network_unreachable, true},
      {"macOS: data not allowed", {"NSURLErrorDomain", -1020}, load_failure::network_unreachable, true},
      {"macOS: secure connection failed", {"NSURLErrorDomain", -1200}, load_failure::tls, false},
      {"macOS: certificate untrusted", {"NSURLErrorDomain", -1202}, load_failure::untrusted_certificate, false},
      {"macOS: certificate of an unknown root", {"NSURLErrorDomain", -1203}, load_failure::untrusted_certificate,
       false},
      {"macOS: certificate expired", {"NSURLErrorDomain", -1201}, load_failure::untrusted_certificate, false},
      {"macOS: client certificate required", {"NSURLErrorDomain", -1206}, load_failure::tls, false},
      {"macOS: cancelled", {"NSURLErrorDomain", -999}, load_failure::cancelled, false},
      {"macOS: navigation refused by the shell's policy", {"WebKitErrorDomain", 102},
       load_failure::refused_navigation, false},
      {"macOS: file does not exist", {"NSURLErrorDomain", -1100}, load_failure::other, false},
      {"macOS: POSIX error", {"NSPOSIXErrorDomain", 61}, load_failure::other, false},
  };
  for (const auto& c : cases) {
    load_failure kind = shell::classify_load_failure(c.error);
    EXPECT_EQ(kind, c.kind) << c.what;
    EXPECT_EQ(shell::is_network_failure(kind), c.loaded_again) << c.what;

    load_retry retry;
    auto after_failure = retry.load_failed(kind, platform_page, start);
    EXPECT_EQ(after_failure.has_value(), c.loaded_again)
        << c.what << ": the failure led to " << describe(after_failure);
    auto when_network_comes = retry.network_changed(true, start + 10s);
    EXPECT_EQ(when_network_comes, c.loaded_again ? std::optional<ms>(0ms) : std::nullopt)
        << c.what << ": the network coming up led to " << describe(when_network_comes);
    auto page = retry.due();
    EXPECT_EQ(page, c.loaded_again ? std::optional<std::string>(platform_page) : std::nullopt)
        << c.what << ": loaded again " << page.value_or("nothing");
  }
}

TEST(LoadRetry, AnHttpErrorPageIsAPageShownAndEndsIt) {
  // The server answers at last, with an error page: it is shown like any page.
  load_retry retry;
  ASSERT_TRUE(retry.load_failed(load_failure::connection_refused, platform_page, start));
  ASSERT_EQ(retry.due(), platform_page);
  retry.load_started();
  retry.page_shown();  // 503 Service Unavailable, committed
  EXPECT_EQ(retry.network_changed(true, start + 30s), std::nullopt) << "the error page was loaded again";
  EXPECT_EQ(retry.due(), std::nullopt) << "the error page was loaded again";
}

TEST(LoadRetry, APageShownIsNeverLoadedAgain) {
  load_retry retry;
  retry.load_started();
  retry.page_shown();
  for (bool available : {false, true, false, true})
    EXPECT_EQ(retry.network_changed(available, start + 5s), std::nullopt)
        << "the network " << (available ? "coming" : "going") << " loaded the shown page again";
  // A link followed later fails for the network: the page that was shown stays.
  retry.load_started();
  EXPECT_EQ(retry.load_failed(load_failure::network_unreachable, "https://app.tarnwicket.pro/posts", start + 6s),
            std::nullopt)
      << "a failed navigation away from a shown page was loaded again";
  EXPECT_EQ(retry.network_changed(true, start + 60s), std::nullopt);
  EXPECT_EQ(retry.due(), std::nullopt);
}

TEST(LoadRetry, WaitsDoubleFromTwoSecondsToAMinute) {
  load_retry retry;
  std::vector<ms> waits;
  auto now = start;
  for (int attempt = 0; attempt < 8; ++attempt) {
    retry.load_started();
    auto wait = retry.load_failed(load_failure::name_not_resolved, platform_page, now);
    ASSERT_TRUE(wait) << "failure " << attempt + 1 << " was not to be loaded again";
    waits.push_back(*wait);
    now += *wait;
    ASSERT_EQ(retry.due(), platform_page);
  }
  EXPECT_EQ(waits, (std::vector<ms>{2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
}

TEST(LoadRetry, TheNetworkComingUpLoadsAtOnceAndStartsTheWaitsAfresh) {
  struct network_case {
    const char* what;
    ms failed_before;  // how long before the network came up the last failure was
    ms wait;
  };
  const network_case cases[] = {
      {"long after the failure", 20s, 0ms},
      {"just the first wait after it", 2s, 0ms},
      {"half a second after it", 500ms, 1500ms},
      {"with the failure", 0ms, 2s},
  };
  for (const auto& c : cases) {
    load_retry retry;
    auto now = start;
    // Three failures in a row: the timer waits 8 s now.
    for (int n = 0; n < 3; ++n) {
      retry.load_started();
      auto wait = retry.load_failed(load_failure::connection_refused, platform_page, now);
      ASSERT_TRUE(wait);
      if (n < 2) {
        now += *wait;
        ASSERT_EQ(retry.due(), platform_page);
      }
    }
    EXPECT_EQ(retry.network_changed(false, now + c.failed_before), std::nullopt)
        << c.what << ": the network going loaded the page";
    EXPECT_EQ(retry.network_changed(true, now + c.failed_before), c.wait) << c.what;
    ASSERT_EQ(retry.due(), platform_page) << c.what;
    // The network is new: its next failure waits the first wait again.
    retry.load_started();
    EXPECT_EQ(retry.load_failed(load_failure::name_not_resolved, platform_page, now + 30s), 2s) << c.what;
  }
}

TEST(LoadRetry, TheNetworkComingUpWhileALoadIsUnderWayLeavesItToThatLoad) {
  load_retry retry;
  ASSERT_TRUE(retry.load_failed(load_failure::connection_refused, platform_page, start));
  ASSERT_EQ(retry.due(), platform_page);
  retry.load_started();
  EXPECT_EQ(retry.network_changed(true, start + 10s), std::nullopt) << "a second load was started beside the first";
  EXPECT_EQ(retry.due(), std::nullopt);
  // That load was started before the network came: it fails, and the waits begin afresh.
  EXPECT_EQ(retry.load_failed(load_failure::connection_refused, platform_page, start + 11s), 2s);
}

TEST(LoadRetry, AnotherLoadDropsTheWaitingOne) {
  load_retry retry;
  ASSERT_TRUE(retry.load_failed(load_failure::timed_out, platform_page, start));
  // The application sends the window elsewhere on the platform meanwhile.
  retry.load_started();
  EXPECT_EQ(retry.due(), std::nullopt) << "the waiting retry replaced the load that came after it";
  // That load fails too: it is the one loaded again.
  ASSERT_TRUE(retry.load_failed(load_failure::timed_out, "https://app.tarnwicket.pro/api/desktop/auth", start + 1s));
  EXPECT_EQ(retry.due(), "https://app.tarnwicket.pro/api/desktop/auth");
}

TEST(LoadRetry, AFailureNotTheNetworksEndsTheWaiting) {
  // First the network, then an untrusted certificate: from then on nothing
  // loads again, however the network changes.
  load_retry retry;
  ASSERT_TRUE(retry.load_failed(load_failure::network_unreachable, platform_page, start));
  ASSERT_EQ(retry.due(), platform_page);
  retry.load_started();
  EXPECT_EQ(retry.load_failed(load_failure::untrusted_certificate, platform_page, start + 2s), std::nullopt);
  for (bool available : {true, false, true})
    EXPECT_EQ(retry.network_changed(available, start + 10s), std::nullopt) << "the untrusted page was loaded again";
  EXPECT_EQ(retry.due(), std::nullopt);
}

TEST(LoadRetry, ACancelledLoadIsLeftToWhatStoppedIt) {
  load_retry retry;
  ASSERT_TRUE(retry.load_failed(load_failure::connection_refused, platform_page, start));
  ASSERT_EQ(retry.due(), platform_page);
  retry.load_started();
  EXPECT_EQ(retry.load_failed(load_failure::cancelled, platform_page, start + 2s), std::nullopt);
  EXPECT_EQ(retry.network_changed(true, start + 10s), std::nullopt) << "a stopped load was loaded again";
}

TEST(LoadRetry, AFailureWithoutAUrlIsTheLoadThatBeganLast) {
  // The engine's error names no page: it is the page of the load that began last.
  load_retry retry;
  retry.load_started(platform_page);
  retry.load_started("https://app.tarnwicket.pro/api/desktop/auth");
  ASSERT_EQ(retry.load_failed(load_failure::connection_refused, "", start), 2s);
  EXPECT_EQ(retry.due(), "https://app.tarnwicket.pro/api/desktop/auth");
  // An error that names its page is taken at its word.
  retry.load_started(platform_page);
  ASSERT_EQ(retry.load_failed(load_failure::connection_refused, "https://app.tarnwicket.pro/x", start + 2s), 4s);
  EXPECT_EQ(retry.due(), "https://app.tarnwicket.pro/x");
  // With no page known at all, there is nothing to load again.
  load_retry unknown;
  EXPECT_EQ(unknown.load_failed(load_failure::connection_refused, "", start), std::nullopt);
  EXPECT_EQ(unknown.network_changed(true, start + 10s), std::nullopt);
}

}  // namespace
