// How the shell puts a web view's requests to the application's hooks. The
// platform code translates the web view's event into these values, calls the
// procedure, and carries out the verdict; it decides nothing itself.
#pragma once

#include <optional>
#include <string_view>

#include "shell/hooks.h"

namespace shell {

enum class navigation_verdict { proceed, cancel };

struct navigation_request {
  // The request's URL as the web view gives it; absent when it carries none.
  std::optional<std::string_view> url;
  // The action is to end in a download; the web view's download handling decides it.
  bool is_download = false;
};

// An absent hook lets every navigation proceed.
navigation_verdict decide_navigation(const navigation_request& request, const navigation_hook& hook);

// `url` is the requested page's URL as the web view gives it (possibly empty).
// An absent hook allows every new window.
new_window_response decide_new_window(std::string_view url, const new_window_features& features,
                                      const new_window_hook& hook);

// A link or form aimed at a new window, where the web view asks only once:
// it is first a navigation with no target frame, and only if that proceeds a
// request for a new window.
new_window_response decide_navigation_to_new_window(std::optional<std::string_view> url,
                                                    const navigation_hook& on_navigation,
                                                    const new_window_hook& on_new_window);

}  // namespace shell
