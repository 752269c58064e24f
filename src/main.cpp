// Tarnwicket Preview: the hosted platform in one native window.
#include <cstdio>
#include <cstdlib>

#include "shell/app.h"
#include "shell/fatal.h"
#include "shell/startup_trace.h"
#include "shell/thread.h"
#include "src/context.h"
#include "src/lifecycle.h"
#include "src/window.h"

namespace {
constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;
}

int main() {
  shell::trace_startup("main");
  auto builder = shell::app_builder::with_defaults().setup(setup_main_window);
  auto assets = make_asset_table();

  auto thread = shell::spawn_named_thread("build-context", context_thread_stack,
                                          [assets = std::move(assets)]() mutable { return build_context(std::move(assets)); });
  if (!thread) shell::fatal("unable to create thread with 8MiB stack: " + shell::os_error_text(thread.error()));
  auto context = std::move(*thread).join();
  if (!context) {
    std::fputs("building the application context failed\n", stderr);
    std::_Exit(101);
  }
  shell::trace_startup("context built");

  run_application(std::move(builder), std::move(*context));
}
