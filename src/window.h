// The one window: label `main`, the platform's pages in a web view.
#pragma once

#include "shell/app.h"

inline constexpr const char* main_window_label = "main";
inline constexpr const char* main_window_title = "Tarnwicket Preview";
inline constexpr shell::logical_size main_window_size{1280.0, 860.0};
inline constexpr shell::logical_size main_window_min_size{900.0, 620.0};

// The set-up hook: makes the window `main` on the platform base URL with the
// navigation and new-window hooks attached before its first load.
shell::result<> setup_main_window(shell::app& application);
