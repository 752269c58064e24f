// When the web content process ends unexpectedly, the shell shows the page
// again. What "the page" is depends on how far the view had come: a view with
// a committed page reloads it; a view whose first page had not yet committed
// has nothing to reload (WebKit's reload would start a new process and load
// nothing), so it loads the page it was on its way to; a view that had not
// begun any load is left as it is.
//
// The platform reports what its web view tells it and carries out the
// answers: one content_restart per web view, on the main thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// A page that ends its own process as it loads would be restarted in a hot
// loop, so crashes in a row back off: the first restarts at once, each further
// one waits twice as long as the one before (1 s, 2 s, 4 s, ... up to a
// minute), and a page that stays up for half a minute after its restart
// starts the count afresh.
class crash_restarts {
public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds first_wait{1000};
  static constexpr std::chrono::milliseconds longest_wait{60000};
  static constexpr std::chrono::milliseconds stays_up{30000};

  // How long to wait before restarting after a crash at `now`.
  std::chrono::milliseconds after_crash(clock::time_point now);

private:
  int in_a_row_ = 0;
  clock::time_point reloaded_at_{};  // when the last restart was (or is to be) made
};

// What the platform does once a restart's wait is over.
struct restart_action {
  enum class kind {
    none,    // nothing: no restart was waiting, or there is no page to show
    reload,  // reload the committed page
    load,    // load `url` as a new top-level navigation
  } what = kind::none;
  std::string url;

  bool operator==(const restart_action&) const = default;
};

class content_restart {
public:
  using clock = crash_restarts::clock;

  // The shell has asked the view to load `url`. Until the provisional load
  // begins, this is the only word of where the view is going: a process that
  // ends in between must not leave the view empty.
  void load_requested(std::string_view url);
  // The main frame's provisional load of `url` has begun: the page the view
  // is on its way to (a redirect or a page's own navigation may name another
  // than the one asked for).
  void load_started(std::string_view url);
  // A page has committed in the main frame: from now on there is a page to reload.
  void page_committed();
  // The web content process ended at `now`: how long to wait before the
  // restart; nothing when a restart is already waiting, which this crash
  // joins (it is not counted as another in a row).
  std::optional<std::chrono::milliseconds> process_ended(clock::time_point now);
  // The wait is over: what to do now. The waiting restart is used up.
  restart_action due();
  // The view or its window has gone: a waiting restart is dropped.
  void drop();
  bool waiting() const { return waiting_; }

private:
  crash_restarts backoff_;
  std::string on_its_way_to_;
  bool committed_ = false;
  bool waiting_ = false;
};

}  // namespace shell
