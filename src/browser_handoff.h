// Opens a URL in the user's default web browser, off the user-interface thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "url/url.h"

// The system's URL opener, run by its absolute path with the URL as its only argument.
#if defined(__APPLE__)
inline constexpr const char* system_url_opener = "/usr/bin/open";
#else
inline constexpr const char* system_url_opener = "/usr/bin/xdg-open";
#endif

// A page may ask for the same hand-off many times at once (a click whose
// handler calls window.open a hundred times): the browser is opened for a
// hand-off URL at most once within a short window, counted from when it was
// opened. Another URL (another challenge) opens as before. Kept by the
// new-window hook, on the main thread.
class handoff_repeats {
public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds window{2000};

  // True when `href` was not opened within the window before `now`: it then
  // counts as opened at `now`.
  bool opens(std::string_view href, clock::time_point now);

private:
  // Only hand-offs opened within the window.
  std::vector<std::pair<std::string, clock::time_point>> opened_;
};

// Starts a thread of its own that runs the system URL opener on `u` and waits
// for it; returns as soon as that thread has started.
void open_in_browser(url::url_record u);

// The hand-off thread's work: runs `opener` with the serialization of `u`,
// inheriting the standard streams, and waits for it. If it cannot be started
// or waited for, one line goes to standard error. Its exit status is not looked at.
void run_url_opener(const char* opener, const url::url_record& u);
