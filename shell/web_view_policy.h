// What the shell's web view answers by itself, without asking the
// application: script dialogs, permission and authentication requests,
// responses it cannot show, and the extra buttons of a mouse. The platform
// translates each request into these values and carries out the answer.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Script dialogs show nothing: the page gets the answer at once.
enum class script_dialog_kind { alert, confirm, prompt, before_unload_confirm };

struct script_dialog_answer {
  bool confirmed = false;                  // confirm and before-unload
  std::optional<std::string> prompt_text;  // absent: the prompt answers null
};

script_dialog_answer answer_script_dialog(script_dialog_kind kind);

// A page's request for a permission.
struct permission_request {
  enum class kind {
    media_capture,  // getUserMedia: camera, microphone or both
    geolocation,
    notifications,
    pointer_lock,
    clipboard,
    device_info,
    website_data_access,
    media_key_system,
    other,
  } what = kind::other;
  // For media capture: which devices.
  bool audio = false;
  bool video = false;
  bool display = false;  // screen capture
};

enum class permission_answer { grant, deny };

permission_answer decide_permission(const permission_request& request);

// HTTP authentication and client-certificate challenges: the shell supplies no
// credentials and no certificate, so the server's own answer is shown.
enum class authentication_answer { continue_without_credentials };

authentication_answer decide_authentication();

// A response to a frame's navigation, as the web view reports it. Nothing
// ever becomes a download, whatever "Content-Disposition" says: what the web
// view can show loads as an ordinary page, and what it cannot show ends as a
// failed load that leaves the page as it was (what WebKit on macOS does with
// a response let through that it cannot show).
struct frame_response {
  std::string_view mime_type;    // as the web view settled it
  bool main_frame = true;
  bool engine_can_show = false;  // the web view shows this type by itself
};

// What the engine's own viewers do that the answer depends on.
struct engine_traits {
  // WebKitGTK's PDF viewer never finishes its document: the frame holding it
  // never completes, and neither does its page's load (no `load` event, and a
  // script navigation then replaces the history entry).
  bool pdf_viewer_finishes = true;
};

enum class response_answer {
  load,    // shown as an ordinary page
  refuse,  // the load fails; the frame keeps what it showed, or stays empty
};

response_answer decide_response(const frame_response& response, const engine_traits& engine);

// The types that WebKit shows with its PDF viewer (compared ignoring ASCII case).
bool is_pdf_mime_type(std::string_view mime_type);

// When the web content process ends unexpectedly, the shell reloads the page.
// A page that ends its own process as it loads would be reloaded in a hot
// loop, so crashes in a row back off: the first reloads at once, each further
// one waits twice as long as the one before (1 s, 2 s, 4 s, ... up to a
// minute), and a page that stays up for half a minute after its reload starts
// the count afresh. One per web view, on the main thread.
class crash_restarts {
public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds first_wait{1000};
  static constexpr std::chrono::milliseconds longest_wait{60000};
  static constexpr std::chrono::milliseconds stays_up{30000};

  // How long to wait before reloading after a crash at `now`.
  std::chrono::milliseconds after_crash(clock::time_point now);

private:
  int in_a_row_ = 0;
  clock::time_point reloaded_at_{};  // when the last reload was (or is to be) made
};

// The back and forward buttons of a mouse.
enum class extra_mouse_button { back, forward };

// The DOM button number a page's mouse event carries for the button.
int dom_button(extra_mouse_button button);

struct pointer_event {
  extra_mouse_button button = extra_mouse_button::back;
  bool press = true;  // press (mousedown) or release (mouseup)
  double x = 0;       // in the view, in logical units
  double y = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// A script that dispatches the event's synthetic mousedown or mouseup to the
// element under the pointer (the document element when there is none) and
// evaluates to true when the page did not cancel it.
std::string synthetic_mouse_event_script(const pointer_event& event);

// After a release the page did not cancel, the view goes back or forward.
enum class history_move { none, back, forward };
history_move history_move_after(const pointer_event& event, bool page_cancelled);

}  // namespace shell
