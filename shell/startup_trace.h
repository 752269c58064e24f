// Marks along the way from exec to the first page, for finding where start-up
// time goes. Built in only with the CMake option TARNWICKET_TRACE_STARTUP; in
// every other build the marks compile to nothing.
#pragma once

namespace shell {

#ifdef TARNWICKET_TRACE_STARTUP
inline constexpr bool startup_trace_enabled = true;
// Writes "tarnwicket-trace <ms since exec> <mark>" on standard error.
void trace_startup(const char* mark);
#else
inline constexpr bool startup_trace_enabled = false;
inline void trace_startup(const char*) {}
#endif

}  // namespace shell
