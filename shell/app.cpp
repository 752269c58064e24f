#include "shell/app.h"

#include "shell/app_state.h"
#include "shell/fatal.h"

namespace shell {

// app_handle

result<> app_handle::run_on_main_thread(std::function<void()> task) const {
  auto& native = state_->native;
  if (!native) return fail("the application is not running");
  if (native->on_main_thread()) {
    task();
  } else {
    native->post_to_main_thread(std::move(task));
  }
  return {};
}

std::optional<window_handle> app_handle::get_window(std::string_view label) const {
  auto found = state_->windows_by_label.find(label);
  if (found == state_->windows_by_label.end()) return std::nullopt;
  return window_handle(*this, found->second, found->first);
}

// window_handle

result<> window_handle::navigate(const url::url_record& url) const {
  auto& native = app_.state_->native;
  if (!native) return fail("the application is not running");
  return native->navigate(id_, url);
}

// app

const context& app::config() const { return handle_.state_->config; }

// window_builder

window_builder::window_builder(const app& application, std::string label, url::url_record first_page)
    : app_(application.handle()) {
  spec_.label = std::move(label);
  spec_.first_page = std::move(first_page);
}

window_builder& window_builder::title(std::string text) & {
  spec_.title = std::move(text);
  return *this;
}

window_builder& window_builder::content_size(double width, double height) & {
  spec_.content_size = {width, height};
  return *this;
}

window_builder& window_builder::min_content_size(double width, double height) & {
  spec_.min_content_size = logical_size{width, height};
  return *this;
}

window_builder& window_builder::disable_drag_drop_handler() & {
  spec_.drag_drop_handler = false;
  return *this;
}

window_builder& window_builder::on_navigation(navigation_hook hook) & {
  spec_.on_navigation = std::move(hook);
  return *this;
}

window_builder& window_builder::on_new_window(new_window_hook hook) & {
  spec_.on_new_window = std::move(hook);
  return *this;
}

result<window_handle> window_builder::build() && {
  auto& state = *app_.state_;
  if (state.windows_by_label.contains(spec_.label))
    return fail("a window with label `" + spec_.label + "` already exists");
  if (!state.native) return fail("the application is not running");
  if (spec_.icon.rgba.empty()) spec_.icon = state.config.default_window_icon;
  std::string label = spec_.label;
  auto id = state.native->create_window(std::move(spec_));
  if (!id) return std::unexpected(id.error());
  state.windows_by_label.emplace(label, *id);
  return window_handle(app_, *id, std::move(label));
}

// app_state

namespace detail {

void app_state::raise(const run_event& event) const {
  if (on_run) on_run(event);
}

result<> app_state::install_application_menu() {
  if (!default_menu) return {};
  if (!native) return fail("the application is not running");
  auto built = shell::default_menu(config, native->running_app_name());
  if (!built) return std::unexpected(built.error());
  auto installed = native->install_menu(*built);
  if (!installed) return installed;
  menu = std::move(*built);
  return {};
}

void app_state::raise_ready(const std::shared_ptr<app_state>& self) {
  if (ready_raised) return;
  ready_raised = true;
  app application{app_handle(self)};
  for (const auto& config_window : config.windows) {
    // A window of the context loads nothing of its own: there are no local assets to show.
    auto blank = url::parse("about:blank");
    auto made = window_builder(application, config_window.label, std::move(*blank)).title(config_window.title).build();
    if (!made) fatal("Failed to setup app: error encountered while creating windows: " + made.error().text);
  }
  if (setup) {
    auto done = setup(application);
    if (!done) fatal("Failed to setup app: error encountered during setup hook: " + done.error().text);
  }
  raise(ready_event{});
}

bool app_state::close_requested(window_id window) {
  std::string label;
  for (const auto& [name, id] : windows_by_label)
    if (id == window) label = name;
  close_requested_event request{.label = std::move(label), .veto = {}};
  raise(request);
  return !request.veto.read_once();
}

std::optional<int> app_state::window_destroyed(window_id window) {
  bool removed = false;
  for (auto it = windows_by_label.begin(); it != windows_by_label.end(); ++it) {
    if (it->second == window) {
      windows_by_label.erase(it);
      removed = true;
      break;
    }
  }
  if (!removed || !windows_by_label.empty() || exit_code) return std::nullopt;
  exit_requested_event request{.code = std::nullopt, .veto = {}};
  raise(request);
  if (request.veto.read_once()) return std::nullopt;
  exit_code = request.code.value_or(0);
  return exit_code;
}

void app_state::quit() {
  if (!exit_code) exit_code = 0;
}

int app_state::raise_exit() {
  raise(exit_event{});
  return exit_code.value_or(0);
}

bool app_state::reopen(bool has_visible_windows) {
  raise(reopen_event{.has_visible_windows = has_visible_windows});
  return has_visible_windows;
}

void app_state::opened(std::vector<std::string> urls) { raise(opened_event{.urls = std::move(urls)}); }

bool app_state::continue_user_activity(bool web_browsing, std::optional<std::string> url) {
  if (!web_browsing || !url) return false;
  opened({std::move(*url)});
  return true;
}

}  // namespace detail
}  // namespace shell
