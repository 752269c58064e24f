#include "shell/decisions.h"

namespace shell {

navigation_verdict decide_navigation(const navigation_request& request, const navigation_hook& hook) {
  // Downloads are not the hook's business: the web view never saves one, so
  // such an action ends here.
  if (request.is_download) return navigation_verdict::cancel;
  if (!request.url) return navigation_verdict::cancel;
  auto parsed = url::parse(*request.url);
  // A URL that our parser rejects is one the web view cannot load either.
  if (!parsed) return navigation_verdict::proceed;
  if (!hook) return navigation_verdict::proceed;
  return hook(*parsed) ? navigation_verdict::proceed : navigation_verdict::cancel;
}

new_window_response decide_new_window(std::string_view url, const new_window_features& features,
                                      const new_window_hook& hook) {
  auto parsed = url::parse(url.empty() ? std::string_view("about:blank") : url);
  if (!parsed) return new_window_response::deny;
  if (!hook) return new_window_response::allow;
  return hook(std::move(*parsed), features);
}

new_window_response decide_navigation_to_new_window(std::optional<std::string_view> url,
                                                    const navigation_hook& on_navigation,
                                                    const new_window_hook& on_new_window) {
  if (decide_navigation({.url = url, .is_download = false}, on_navigation) == navigation_verdict::cancel)
    return new_window_response::deny;
  return decide_new_window(url.value_or(""), new_window_features{}, on_new_window);
}

}  // namespace shell
