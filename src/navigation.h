// The navigation policy: which URLs lie on the platform origin, which are
// Google's OAuth 2.0 authorization page, and which are the platform's browser
// hand-off page.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/app.h"
#include "src/browser_handoff.h"
#include "url/url.h"

// ---- Compiled-in constants -------------------------------------------------
// Hosts are written the way the URL parser serializes them (ASCII lower case),
// since the predicates compare byte for byte.

inline constexpr std::string_view secure_scheme = "https";
inline constexpr std::uint16_t secure_port = 443;
inline constexpr std::string_view platform_host = "app.tarnwicket.pro";
inline constexpr std::string_view google_accounts_host = "accounts.google.com";

// The window's first page, and where Google sign-in attempts are sent.
inline constexpr char platform_base_url[] = "https://app.tarnwicket.pro/";
inline constexpr char desktop_sign_in_url[] = "https://app.tarnwicket.pro/api/desktop/auth";

inline constexpr std::string_view google_authorization_path = "/o/oauth2/v2/auth";
inline constexpr std::string_view google_legacy_authorization_path = "/o/oauth2/auth";

// The hand-off page shares the desktop sign-in path; its query is exactly
// step=browser&challenge=<43 base64url characters>.
inline constexpr std::string_view handoff_path = "/api/desktop/auth";
inline constexpr std::string_view handoff_step_name = "step";
inline constexpr std::string_view handoff_step_value = "browser";
inline constexpr std::string_view handoff_challenge_name = "challenge";
inline constexpr std::size_t handoff_challenge_length = 43;

// ---- URL predicates --------------------------------------------------------
// Each compares the parser's normalized components with the constants above,
// exactly and case-sensitively, and answers false at the first test that fails.

// "https", the platform host, effective port 443, no credentials.
bool is_platform_navigation(const url::url_record& url);

// "https", the Google accounts host, effective port 443, no credentials, and
// one of the two authorization paths; query and fragment are not looked at.
bool is_google_authorization(const url::url_record& url);

// A platform URL on the hand-off path, without a fragment, whose query pairs
// are exactly step=browser then challenge=<43 base64url characters>.
bool is_browser_handoff(const url::url_record& url);

// ---- Hooks -----------------------------------------------------------------
// What the main window attaches.

// Decides every navigation of the main window: only the platform origin is
// browsed, and a Google sign-in attempt sends the window to the desktop
// sign-in page instead.
class navigation_hook {
public:
  navigation_hook(shell::app_handle app, url::url_record desktop_sign_in)
      : app_(std::move(app)), desktop_sign_in_(std::move(desktop_sign_in)) {}

  bool operator()(const url::url_record& u) const;

private:
  shell::app_handle app_;
  url::url_record desktop_sign_in_;
};

// The main-thread task a Google sign-in attempt makes: the window `main`, if
// there is one, loads `desktop_sign_in`. Failures are dropped.
void send_main_window_to(const shell::app_handle& app, const url::url_record& desktop_sign_in);

// Decides every request for a new window: none ever opens, and the hand-off
// URL goes to the system browser through `open`, once for a burst of
// requests for the same URL (see handoff_repeats).
class new_window_hook {
public:
  explicit new_window_hook(void (*open)(url::url_record) = open_in_browser) : open_(open) {}

  shell::new_window_response operator()(url::url_record u, const shell::new_window_features& features) {
    return answer(std::move(u), features, handoff_repeats::clock::now());
  }
  shell::new_window_response answer(url::url_record u, const shell::new_window_features& features,
                                    handoff_repeats::clock::time_point now);

private:
  void (*open_)(url::url_record);
  handoff_repeats repeats_;
};
