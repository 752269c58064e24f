// The one way of failing hard: a report on standard error, then the end.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace shell {

// Writes one report naming the calling thread and `where`, with `message` on a
// line of its own. On a thread started by spawn_named_thread only that thread
// ends (its join reports it); anywhere else the process ends with status 101.
[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

// The report fatal() writes, exposed for tests.
std::string fatal_report(std::string_view thread_name, std::string_view message, const std::source_location& where);

// The calling thread's name as reports give it: "main" on the main thread.
std::string current_thread_name();

// The system's description of an error number, then " (os error N)".
std::string os_error_text(int error_number);

}  // namespace shell
