// How an application starts, closes, quits and is reopened: the events the
// shell raises and the settings it applies at launch.
#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

// The signals by which the system or a user asks the application to end
// (log-out, shut-down, kill, a terminal's interrupt or hang-up): each ends it
// at once with status 0, as the Quit command does. These are the signals the
// shell takes over; a program the application starts gets their default
// actions back.
inline constexpr int quit_signals[] = {SIGTERM, SIGINT, SIGHUP};

// A one-shot answer to a request: a listener may send a veto while the
// request is offered. The shell reads the channel once, right after offering
// it; a veto sent after that read changes nothing.
class veto_channel {
public:
  veto_channel() : state_(std::make_shared<state>()) {}

  void veto() const {
    if (!state_->read) state_->vetoed = true;
  }

  // The shell's one read. Closes the channel.
  bool read_once() const {
    state_->read = true;
    return state_->vetoed;
  }

private:
  struct state {
    bool vetoed = false;
    bool read = false;
  };
  std::shared_ptr<state> state_;
};

struct ready_event {};

// The user asked to close a window; a veto keeps it open.
struct close_requested_event {
  std::string label;
  veto_channel veto;
};

// The last window has gone (or an exit was asked for); a veto keeps the application running.
struct exit_requested_event {
  std::optional<int> code;
  veto_channel veto;
};

// The application is ending; the shell releases what it holds next.
struct exit_event {};

// The user opened the application again while it runs.
struct reopen_event {
  bool has_visible_windows = false;
};

// The system handed URLs to the running application.
struct opened_event {
  std::vector<std::string> urls;
};

using run_event =
    std::variant<ready_event, close_requested_event, exit_requested_event, exit_event, reopen_event, opened_event>;

using run_callback = std::function<void(const run_event&)>;

enum class activation_policy {
  regular,     // a Dock icon and a menu bar
  accessory,   // no Dock icon, may show windows
  prohibited,  // neither
};

struct activation_settings {
  activation_policy policy = activation_policy::regular;
  bool dock_visible = true;
  bool activate_at_launch = true;
};

}  // namespace shell
