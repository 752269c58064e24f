#include "src/browser_handoff.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "shell/fatal.h"

extern char** environ;

namespace {

void report_failure(int error_number) {
  std::string line = "Could not open Tarnwicket sign-in in the browser: " + shell::os_error_text(error_number) + "\n";
  // One write, so that lines of two hand-offs never interleave.
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

bool handoff_repeats::opens(std::string_view href, clock::time_point now) {
  std::erase_if(opened_, [now](const auto& opened) { return now - opened.second >= window; });
  for (const auto& [earlier, at] : opened_)
    if (earlier == href) return false;
  opened_.emplace_back(std::string(href), now);
  return true;
}

void run_url_opener(const char* opener, const url::url_record& u) {
  std::string argument(u.href());
  char* argv[] = {const_cast<char*>(opener), argument.data(), nullptr};
  pid_t pid = 0;
  if (int rc = posix_spawn(&pid, opener, nullptr, nullptr, argv, environ); rc != 0) {
    report_failure(rc);
    return;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      report_failure(errno);
      return;
    }
  }
}

void open_in_browser(url::url_record u) {
  try {
    std::thread([u = std::move(u)] { run_url_opener(system_url_opener, u); }).detach();
  } catch (const std::system_error& e) {
    // The system would not give us a thread: the browser cannot be opened.
    report_failure(e.code().value());
  }
}
