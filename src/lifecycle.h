// The application's say over its own life: none. It ignores every event of
// the running application and vetoes nothing, so closing the window ends it
// and Quit ends it at once.
#pragma once

#include <source_location>

#include "shell/app.h"

// The run callback: ignores every event.
void on_run_event(const shell::run_event& event);

// Runs the application with the shell's default menu and activation. Does
// not return on a normal quit; a failure to build the application (event
// loop, menu) ends start-up with a fatal error raised at `where`, the entry point.
void run_application(shell::app_builder builder, shell::context context,
                     std::source_location where = std::source_location::current());
