#include "shell/content_restart.h"

#include "shell/backoff.h"

namespace shell {

std::chrono::milliseconds crash_restarts::after_crash(clock::time_point now) {
  if (in_a_row_ == 0 || now - reloaded_at_ >= stays_up) in_a_row_ = 0;
  ++in_a_row_;
  // The first crash restarts at once; the waits start with the second.
  std::chrono::milliseconds wait = in_a_row_ > 1 ? doubling_wait(first_wait, longest_wait, in_a_row_ - 1)
                                                 : std::chrono::milliseconds{0};
  reloaded_at_ = now + wait;
  return wait;
}

void content_restart::load_requested(std::string_view url) { on_its_way_to_ = url; }

void content_restart::load_started(std::string_view url) { on_its_way_to_ = url; }

void content_restart::page_committed() { committed_ = true; }

std::optional<std::chrono::milliseconds> content_restart::process_ended(clock::time_point now) {
  if (waiting_) return std::nullopt;
  waiting_ = true;
  return backoff_.after_crash(now);
}

restart_action content_restart::due() {
  if (!waiting_) return {};
  waiting_ = false;
  if (committed_) return {.what = restart_action::kind::reload, .url = {}};
  if (!on_its_way_to_.empty()) return {.what = restart_action::kind::load, .url = on_its_way_to_};
  return {};
}

void content_restart::drop() { waiting_ = false; }

}  // namespace shell
