#include "src/navigation.h"

#include "src/window.h"

// ---- URL predicates --------------------------------------------------------

namespace {

// The origin tests shared by the platform and the Google predicates. A
// credential counts only when it is not empty, which is how the parser keeps
// them: "https://:@host/" has neither.
bool is_secure_origin(const url::url_record& url, std::string_view host) {
  return url.hostname() == host && url.scheme() == secure_scheme && url.effective_port() == secure_port &&
         url.username().empty() && url.password().empty();
}

// The base64url alphabet; "=" padding is not part of a challenge.
bool is_challenge_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Names and values are compared decoded, so "st%65p" is "step" and a
// challenge may arrive percent-encoded; a "+" decodes to a space and fails.
// Both tests look at ASCII only, where a decoded byte is the code point.
bool decodes_to(std::string_view encoded, std::string_view expected) {
  url::form_component_bytes bytes(encoded);
  for (char c : expected) {
    if (bytes.next() != c) return false;
  }
  return !bytes.next();
}

bool decodes_to_challenge(std::string_view encoded) {
  url::form_component_bytes bytes(encoded);
  std::size_t length = 0;
  for (auto c = bytes.next(); c; c = bytes.next(), ++length) {
    if (!is_challenge_byte(*c)) return false;
  }
  return length == handoff_challenge_length;
}

}  // namespace

bool is_platform_navigation(const url::url_record& url) { return is_secure_origin(url, platform_host); }

// The path goes first in the next two: it is what tells most URLs apart,
// and the cheapest test.
bool is_google_authorization(const url::url_record& url) {
  return (url.pathname() == google_authorization_path || url.pathname() == google_legacy_authorization_path) &&
         is_secure_origin(url, google_accounts_host);
}

bool is_browser_handoff(const url::url_record& url) {
  if (url.pathname() != handoff_path || url.fragment() || !is_platform_navigation(url)) return false;
  std::string_view query = url.query().value_or("");
  const auto step = url::next_form_pair(query);
  if (!step || !decodes_to(step->name, handoff_step_name) || !decodes_to(step->value, handoff_step_value)) return false;
  const auto challenge = url::next_form_pair(query);
  if (!challenge || !decodes_to(challenge->name, handoff_challenge_name) || !decodes_to_challenge(challenge->value)) {
    return false;
  }
  return !url::next_form_pair(query);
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
