// Opens a URL in the user's default web browser, off the user-interface thread.
#pragma once

#include <string>

#include "url/url.h"

// The system's URL opener, run by its absolute path with the URL as its only argument.
#if defined(__APPLE__)
inline constexpr const char* system_url_opener = "/usr/bin/open";
#else
inline constexpr const char* system_url_opener = "/usr/bin/xdg-open";
#endif

// Starts a thread of its own that runs the system URL opener on `u` and waits
// for it; returns as soon as that thread has started.
void open_in_browser(url::url_record u);

// The hand-off thread's work: runs `opener` with the serialization of `u`,
// inheriting the standard streams, and waits for it. If it cannot be started
// or waited for, one line goes to standard error. Its exit status is not looked at.
void run_url_opener(const char* opener, const url::url_record& u);
