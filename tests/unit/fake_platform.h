// A platform that records what the shell asks of it, for tests without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/app_state.h"

namespace testing_support {

class fake_platform final : public shell::platform {
public:
  bool main_thread = true;
  bool refuse_windows = false;
  std::optional<std::string> running_name = "Tarnwicket Preview";
  std::optional<std::string> refuse_menu;  // the error text install_menu answers with
  std::vector<shell::app_menu> installed_menus;
  std::vector<std::function<void()>> posted;
  std::vector<shell::window_spec> created;
  std::vector<std::pair<shell::window_id, std::string>> navigations;

  bool on_main_thread() const override { return main_thread; }
  void post_to_main_thread(std::function<void()> task) override { posted.push_back(std::move(task)); }
  shell::result<shell::window_id> create_window(shell::window_spec spec) override {
    if (refuse_windows) return shell::fail("failed to create window");
    created.push_back(std::move(spec));
    return created.size();
  }
  shell::result<> navigate(shell::window_id window, const url::url_record& u) override {
    navigations.emplace_back(window, std::string(u.href()));
    return {};
  }
  std::optional<std::string> running_app_name() const override { return running_name; }
  shell::result<> install_menu(const shell::app_menu& menu) override {
    if (refuse_menu) return shell::fail(*refuse_menu);
    installed_menus.push_back(menu);
    return {};
  }
};

// The event loop tests link in place of a platform's: it builds the
// application on a fake platform set up by `configure`, and returns what
// building gave instead of running.
inline std::function<void(fake_platform&)> configure_event_loop;

// An application state running on a fake platform.
struct fake_app {
  std::shared_ptr<shell::detail::app_state> state = std::make_shared<shell::detail::app_state>();
  fake_platform* native;

  fake_app() {
    auto p = std::make_unique<fake_platform>();
    native = p.get();
    state->native = std::move(p);
  }
};

}  // namespace testing_support
