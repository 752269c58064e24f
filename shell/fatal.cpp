#include "shell/fatal.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/thread.h"

namespace shell {
namespace {

// Set on threads that spawn_named_thread starts.
thread_local const detail::thread_start* current_start = nullptr;

struct unwind_thread {};

bool is_main_thread() {
#if defined(__APPLE__)
  return pthread_main_np() != 0;
#else
  return gettid() == getpid();
#endif
}

void* thread_main(void* arg) {
  auto* start = static_cast<detail::thread_start*>(arg);
  current_start = start;
#if defined(__APPLE__)
  pthread_setname_np(start->name.substr(0, 63).c_str());
#else
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
#endif
  try {
    start->body();
  } catch (const unwind_thread&) {
    start->ended_by_fatal_error = true;
  }
  return nullptr;
}

}  // namespace

std::string current_thread_name() {
  if (current_start) return current_start->name;
  if (is_main_thread()) return "main";
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') return name;
  return "<unnamed>";
}

std::string fatal_report(std::string_view thread_name, std::string_view message, const std::source_location& where) {
  std::string report = "fatal error in thread '";
  report += thread_name;
  report += "' at ";
  report += where.file_name();
  report += ':';
  report += std::to_string(where.line());
  report += ":\n";
  report += message;
  report += '\n';
  return report;
}

void fatal(std::string_view message, std::source_location where) {
  std::string report = fatal_report(current_thread_name(), message, where);
  // One write, so reports from two threads never interleave; a failed write is not reported.
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, report.data(), report.size());
  if (current_start) throw unwind_thread{};
  std::_Exit(101);
}

std::string os_error_text(int error_number) {
  char buffer[256];
  const char* text = buffer;
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  text = strerror_r(error_number, buffer, sizeof buffer);
#else
  if (strerror_r(error_number, buffer, sizeof buffer) != 0) std::snprintf(buffer, sizeof buffer, "Unknown error %d", error_number);
#endif
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

namespace detail {

std::expected<pthread_t, int> start_thread(std::size_t stack_size, thread_start* start) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(rc);
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, start);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::unexpected(rc);
  return thread;
}

void join_thread(pthread_t handle) { pthread_join(handle, nullptr); }

}  // namespace detail
}  // namespace shell
