// The shell's interface to an application: build it, run it, make its windows
// and reach them again from anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/context.h"
#include "shell/error.h"
#include "shell/hooks.h"
#include "shell/lifecycle.h"
#include "shell/menu.h"
#include "url/url.h"

namespace shell {

using window_id = std::uint64_t;

// Everything the window builder collected, as the platform receives it.
struct window_spec {
  std::string label;
  url::url_record first_page;  // an external page, loaded exactly as parsed
  std::string title;
  logical_size content_size{800, 600};
  std::optional<logical_size> min_content_size;
  std::optional<logical_size> max_content_size;
  bool drag_drop_handler = true;
  rgba_image icon;  // the context's default window icon unless the window names one
  navigation_hook on_navigation;
  new_window_hook on_new_window;
};

// What each platform provides: one per running application, used on the main
// thread only, except where a method says otherwise.
class platform {
public:
  virtual ~platform() = default;
  // Any thread.
  virtual bool on_main_thread() const = 0;
  // Any thread: queues the task to the event loop.
  virtual void post_to_main_thread(std::function<void()> task) = 0;
  virtual result<window_id> create_window(window_spec spec) = 0;
  virtual result<> navigate(window_id window, const url::url_record& url) = 0;
  // The name the system runs the application under, as menus show it.
  virtual std::optional<std::string> running_app_name() const = 0;
  // Makes `menu` the application's menu, whole or not at all.
  virtual result<> install_menu(const app_menu& menu) = 0;
};

namespace detail {
struct app_state;
}

class window_handle;

// A cheap-to-copy handle to the running application.
class app_handle {
public:
  // Runs `task` on the main thread: at once when called there, queued otherwise.
  result<> run_on_main_thread(std::function<void()> task) const;
  std::optional<window_handle> get_window(std::string_view label) const;

private:
  friend class app;
  friend class window_builder;
  friend class window_handle;
  friend struct detail::app_state;
  explicit app_handle(std::shared_ptr<detail::app_state> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::app_state> state_;
};

// A reference to a window; dropping it does not close the window.
class window_handle {
public:
  std::string_view label() const { return label_; }
  // Starts loading `url` in the window's web view as a new top-level navigation.
  result<> navigate(const url::url_record& url) const;

private:
  friend class app_handle;
  friend class window_builder;
  window_handle(app_handle app, window_id id, std::string label) : app_(std::move(app)), id_(id), label_(std::move(label)) {}
  app_handle app_;
  window_id id_;
  std::string label_;
};

// The application being set up, as the set-up hook receives it.
class app {
public:
  app_handle handle() const { return handle_; }
  const context& config() const;

private:
  friend class app_builder;
  friend struct detail::app_state;
  explicit app(app_handle handle) : handle_(std::move(handle)) {}
  app_handle handle_;
};

class window_builder {
public:
  // `first_page` is an external URL, loaded as it stands.
  window_builder(const app& application, std::string label, url::url_record first_page);

  window_builder& title(std::string text) &;
  window_builder& content_size(double width, double height) &;
  window_builder& min_content_size(double width, double height) &;
  window_builder& disable_drag_drop_handler() &;
  window_builder& on_navigation(navigation_hook hook) &;
  window_builder& on_new_window(new_window_hook hook) &;

  window_builder&& title(std::string text) && { return std::move(title(std::move(text))); }
  window_builder&& content_size(double w, double h) && { return std::move(content_size(w, h)); }
  window_builder&& min_content_size(double w, double h) && { return std::move(min_content_size(w, h)); }
  window_builder&& disable_drag_drop_handler() && { return std::move(disable_drag_drop_handler()); }
  window_builder&& on_navigation(navigation_hook hook) && { return std::move(on_navigation(std::move(hook))); }
  window_builder&& on_new_window(new_window_hook hook) && { return std::move(on_new_window(std::move(hook))); }

  // Makes the window, shows it and starts loading its first page. On failure
  // nothing of the window is left behind.
  result<window_handle> build() &&;

private:
  app_handle app_;
  window_spec spec_;
};

using setup_hook = std::function<result<>(app&)>;

// How the platform is made; each platform folder provides one.
using platform_factory = std::function<result<std::unique_ptr<platform>>(detail::app_state&)>;

class app_builder {
public:
  // The shell's defaults: default menu, activate at launch, no set-up work.
  static app_builder with_defaults();

  app_builder&& setup(setup_hook hook) &&;
  // Off: the shell installs no menu of its own.
  app_builder&& enable_default_menu(bool on) &&;
  // Sees every event of the running application; it may veto close and exit requests.
  app_builder&& on_run(run_callback callback) &&;

  // Builds the application and runs its event loop. Returns only when
  // building fails before the loop starts; otherwise the process ends inside
  // the loop with the loop's exit code.
  result<> run(context ctx) &&;

  bool default_menu() const { return default_menu_; }
  bool activate_at_launch() const { return activate_at_launch_; }

private:
  app_builder() = default;
  setup_hook setup_;
  run_callback on_run_;
  bool default_menu_ = true;
  bool activate_at_launch_ = true;
};

}  // namespace shell
