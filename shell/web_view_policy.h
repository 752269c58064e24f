// What the shell's web view answers by itself, without asking the
// application: script dialogs, permission and authentication requests,
// responses it cannot show, and the extra buttons of a mouse. The platform
// translates each request into these values and carries out the answer.
#pragma once

#include <optional>
#include <string>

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

// A response that the web view cannot show, or that the server sends as an
// attachment, is still an ordinary load: nothing ever becomes a download.
enum class response_answer { load };

response_answer decide_response();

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
