// Kept apart from app.cpp: running needs a platform, and only the program links one.
#include "shell/app.h"
#include "shell/app_state.h"

namespace shell {

app_builder app_builder::with_defaults() { return app_builder(); }

app_builder&& app_builder::setup(setup_hook hook) && {
  setup_ = std::move(hook);
  return std::move(*this);
}

app_builder&& app_builder::enable_default_menu(bool on) && {
  default_menu_ = on;
  return std::move(*this);
}

app_builder&& app_builder::on_run(run_callback callback) && {
  on_run_ = std::move(callback);
  return std::move(*this);
}

result<> app_builder::run(context ctx) && {
  auto state = std::make_shared<detail::app_state>();
  state->config = std::move(ctx);
  state->setup = std::move(setup_);
  state->on_run = std::move(on_run_);
  state->default_menu = default_menu_;
  state->activation.activate_at_launch = activate_at_launch_;
  return detail::run_event_loop(std::move(state));
}

}  // namespace shell
