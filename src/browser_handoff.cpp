#include "src/browser_handoff.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "shell/fatal.h"
#include "shell/lifecycle.h"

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

namespace {

// The opener is a program of its own and starts as any program does: with
// the default action for each signal the shell took over (an ignored signal
// stays ignored across exec, and the macOS shell ignores the quit signals to
// take them in its event loop), with no signal blocked, and with the standard
// streams alone. A descriptor that some library left open without
// close-on-exec (a socket, a database) would otherwise live on in the opener
// and in the browser it may start. An error number, or 0.
int start_as_a_program(posix_spawnattr_t& attributes, posix_spawn_file_actions_t& actions) {
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int number : shell::quit_signals) sigaddset(&defaults, number);
  sigemptyset(&none);
  if (int rc = posix_spawnattr_setsigdefault(&attributes, &defaults); rc != 0) return rc;
  if (int rc = posix_spawnattr_setsigmask(&attributes, &none); rc != 0) return rc;
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#if defined(POSIX_SPAWN_CLOEXEC_DEFAULT)
  // Apple's: every descriptor closes on exec but those named to be inherited,
  // of which only the open ones can be named.
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (::fcntl(stream, F_GETFD) != -1)
      if (int rc = posix_spawn_file_actions_addinherit_np(&actions, stream); rc != 0) return rc;
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1); rc != 0) return rc;
#endif
  return posix_spawnattr_setflags(&attributes, flags);
}

}  // namespace

void run_url_opener(const char* opener, const url::url_record& u) {
  std::string argument(u.href());
  char* argv[] = {const_cast<char*>(opener), argument.data(), nullptr};
  posix_spawnattr_t attributes;
  if (int rc = posix_spawnattr_init(&attributes); rc != 0) {
    report_failure(rc);
    return;
  }
  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) {
    posix_spawnattr_destroy(&attributes);
    report_failure(rc);
    return;
  }
  pid_t pid = 0;
  int rc = start_as_a_program(attributes, actions);
  if (rc == 0) rc = posix_spawn(&pid, opener, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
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
