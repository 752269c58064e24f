// A window whose first page could not be reached for want of a network
// stays empty, and nothing the user can do in it brings the page: so the
// shell loads that page again once the network is there. The system's word
// that the network has come up loads it at once (though never within 2 s of
// the last failure); a timer that waits longer each time (2 s, 4 s, 8 s, ...
// up to a minute) covers networks the system says nothing about. Only
// failures of the network count: a TLS failure, a certificate the system does
// not trust or a navigation the shell refused would fail the same way again,
// and loading them again and again would only hide the fault or hammer the
// server. Once a page has been shown, nothing
// is loaded again by this: the page may hold what the user is writing, and
// copes with the network coming and going by its own online and offline
// events. Nothing is shown or written about any of it.
//
// The platform reports what its web view and the system tell it, and carries
// out the answers: one load_retry per window, on the main thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Why the main frame's load failed, in the shell's words.
enum class load_failure {
  name_not_resolved,    // the host name does not resolve, or no resolver answers
  connection_refused,   // nothing accepts the connection
  connection_reset,     // the connection was dropped
  timed_out,            // the network stack gave up waiting
  no_route,             // the host cannot be reached
  network_unreachable,  // the system has no network to send it on
  tls,                  // the TLS handshake failed
  untrusted_certificate,
  refused_navigation,   // the shell's own policy cancelled the load
  cancelled,            // stopped, or replaced by another load
  other,
};

bool is_network_failure(load_failure failure);

// A failed load's error as the web engine reports it: its domain and code.
// WebKitGTK reports GLib errors (GIO's, the resolver's, TLS's) and its own;
// WebKit on macOS reports Foundation's URL loading errors and its own.
struct engine_error {
  std::string_view domain;
  long code = 0;
};

load_failure classify_load_failure(const engine_error& error);

class load_retry {
public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds first_wait{2000};
  static constexpr std::chrono::milliseconds longest_wait{60000};

  // A main-frame load of `url` has begun, whoever asked for it: a retry that
  // was waiting is dropped, and that load's own outcome decides what follows.
  void load_started(std::string_view url = {});
  // A page has been shown (committed) in the main frame, an error page of
  // the server's as much as any: nothing is loaded again from now on.
  void page_shown();
  // The main frame's load of `url` failed: how long to wait before loading
  // it again, or nothing when it is not to be loaded again. An error that
  // names no URL (empty) is taken for the load that began last.
  std::optional<std::chrono::milliseconds> load_failed(load_failure failure, std::string_view url,
                                                       clock::time_point now);
  // The system reports the network available or not: how long to wait
  // before loading the failed page again, or nothing.
  std::optional<std::chrono::milliseconds> network_changed(bool available, clock::time_point now);
  // A wait that was asked for is over: the URL to load now, or nothing when
  // a page has been shown or another load has begun meanwhile.
  std::optional<std::string> due();

private:
  enum class phase { idle, loading, waiting, shown };
  phase phase_ = phase::loading;  // the window's first load is under way from the start
  std::string url_;                 // the page to load again, while waiting
  std::string started_url_;         // the page of the load that began last
  int failures_in_a_row_ = 0;       // since the last report of an available network
  clock::time_point failed_at_{};   // the last failure of the network's
};

}  // namespace shell
