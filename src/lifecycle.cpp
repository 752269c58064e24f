#include "src/lifecycle.h"

#include "shell/fatal.h"

void on_run_event(const shell::run_event&) {}

void run_application(shell::app_builder builder, shell::context context, std::source_location where) {
  auto ran = std::move(builder).on_run(on_run_event).run(std::move(context));
  if (!ran) shell::fatal("could not start Tarnwicket Preview: " + ran.error().text, where);
}
