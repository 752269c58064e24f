// The shell's state of one running application, shared by its handles and
// driven by the platform's event loop. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/app.h"

namespace shell::detail {

struct app_state {
  context config;
  setup_hook setup;
  bool activate_at_launch = true;
  std::unique_ptr<platform> native;
  std::map<std::string, window_id, std::less<>> windows_by_label;
  bool ready_raised = false;

  // The ready event: creates the windows the context lists, then runs the
  // set-up hook once. A hook error is a fatal error.
  void raise_ready(const std::shared_ptr<app_state>& self);

  // The user asked to close a window. True lets it close (nothing here vetoes).
  bool close_requested(window_id window);

  // A window has gone. Returns the exit code when that leaves no window and
  // nothing vetoes the exit request.
  std::optional<int> window_destroyed(window_id window);
};

// Provided by the platform folder: builds the application (event loop, menu)
// and runs the loop. Returns only if building fails before the loop starts;
// otherwise the process ends inside the loop.
result<> run_event_loop(std::shared_ptr<app_state> state);

}  // namespace shell::detail
