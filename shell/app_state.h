// The shell's state of one running application, shared by its handles and
// driven by the platform's event loop. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace shell::detail {

struct app_state {
  context config;
  setup_hook setup;
  run_callback on_run;
  bool default_menu = true;
  activation_settings activation;
  std::unique_ptr<platform> native;
  std::map<std::string, window_id, std::less<>> windows_by_label;
  std::optional<app_menu> menu;  // as installed
  bool ready_raised = false;
  // Loop control: set once the event loop is to end, with its exit code.
  std::optional<int> exit_code;

  // Builds the application menu and installs it, before the loop starts. An
  // error leaves no menu behind and must end start-up.
  result<> install_application_menu();

  // The ready event: creates the windows the context lists, then runs the
  // set-up hook once. A hook error is a fatal error.
  void raise_ready(const std::shared_ptr<app_state>& self);

  // The user asked to close a window: raises a close request. True lets the
  // window close, false keeps it (vetoed).
  bool close_requested(window_id window);

  // A window has gone. When that leaves no window, raises an exit request;
  // returns the exit code when nothing vetoes it (and the loop is to end).
  std::optional<int> window_destroyed(window_id window);

  // Quit: the loop is to end at once with status 0. Raises no close request
  // and no exit request; the windows stay until the exit event.
  void quit();

  // The loop has ended: raises the exit event and returns the loop's exit code.
  int raise_exit();

  // Opened again while running. The answer repeats the flag: true lets the
  // platform go on with its usual bringing to the front, false asks it to do
  // nothing more (a minimised window stays minimised).
  bool reopen(bool has_visible_windows);

  // The system handed URLs to the running application.
  void opened(std::vector<std::string> urls);

  // The system hands the running application an activity of the user's from
  // another device. Only a web-browsing activity with its page's URL is
  // taken, as an opened event; the answer says whether it was taken.
  bool continue_user_activity(bool web_browsing, std::optional<std::string> url);

  void raise(const run_event& event) const;
};

// Provided by the platform folder: builds the application (event loop, menu)
// and runs the loop. Returns only if building fails before the loop starts;
// otherwise the process ends inside the loop.
result<> run_event_loop(std::shared_ptr<app_state> state);

}  // namespace shell::detail
