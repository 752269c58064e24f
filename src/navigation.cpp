#include "src/navigation.h"

#include "src/window.h"

#include <algorithm>

// ---- URL predicates --------------------------------------------------------

namespace {

// The origin tests shared by the platform and the Google predicates. A
// credential counts only when it is not empty, which is how the parser keeps
// them: "https://:@host/" has neither.
bool is_secure_origin(const url::url_record& url, std::string_view host) {
  return url.scheme() == secure_scheme && url.hostname() == host && url.effective_port() == secure_port &&
         url.username().empty() && url.password().empty();
}

// The base64url alphabet; "=" padding is not part of a challenge.
bool is_challenge_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool is_platform_navigation(const url::url_record& url) { return is_secure_origin(url, platform_host); }

bool is_google_authorization(const url::url_record& url) {
  return is_secure_origin(url, google_accounts_host) &&
         (url.pathname() == google_authorization_path || url.pathname() == google_legacy_authorization_path);
}

bool is_browser_handoff(const url::url_record& url) {
  if (!is_platform_navigation(url) || url.pathname() != handoff_path || url.fragment()) return false;
  // Names and values are compared decoded, so "st%65p" is "step" and a
  // challenge may arrive percent-encoded; a "+" decodes to a space and fails.
  const std::vector<url::query_pair> pairs = url::parse_form_urlencoded(url.query().value_or(""));
  if (pairs.empty() || pairs[0].name != handoff_step_name || pairs[0].value != handoff_step_value) return false;
  if (pairs.size() < 2 || pairs[1].name != handoff_challenge_name) return false;
  const std::string& challenge = pairs[1].value;
  if (challenge.size() != handoff_challenge_length) return false;
  if (!std::all_of(challenge.begin(), challenge.end(), is_challenge_byte)) return false;
  return pairs.size() == 2;
}

// ---- Hooks -----------------------------------------------------------------

bool navigation_hook::operator()(const url::url_record& u) const {
  if (is_google_authorization(u)) {
    // On the main thread the task runs before this call returns, so the window
    // is already on its way to the desktop sign-in page when we cancel.
    [[maybe_unused]] auto queued =
        app_.run_on_main_thread([app = app_, sign_in = desktop_sign_in_] { send_main_window_to(app, sign_in); });
  }
  return is_platform_navigation(u);
}

void send_main_window_to(const shell::app_handle& app, const url::url_record& desktop_sign_in) {
  auto window = app.get_window(main_window_label);
  if (!window) return;
  [[maybe_unused]] auto navigated = window->navigate(desktop_sign_in);
}

shell::new_window_response new_window_hook::answer(url::url_record u, const shell::new_window_features&,
                                                   handoff_repeats::clock::time_point now) {
  if (is_browser_handoff(u) && repeats_.opens(u.href(), now)) open_(std::move(u));
  return shell::new_window_response::deny;
}
