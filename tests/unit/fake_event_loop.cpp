// Stands in for the platform's event loop, so that running an application
// can be tested without a display: it builds the application and stops.
#include "fake_platform.h"

namespace shell::detail {

result<> run_event_loop(std::shared_ptr<app_state> state) {
  auto native = std::make_unique<testing_support::fake_platform>();
  if (testing_support::configure_event_loop) testing_support::configure_event_loop(*native);
  state->native = std::move(native);
  return state->install_application_menu();
}

}  // namespace shell::detail
