// What the shell's web view answers by itself, without asking the
// application: script dialogs, permission and authentication requests,
// responses it cannot show, and the extra buttons of a mouse. The platform
// translates each request into these values and carries out the answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/window_geometry.h"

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

// The back and forward buttons of a mouse.
enum class extra_mouse_button { back, forward };

// The DOM button number a page's mouse event carries for the button.
int dom_button(extra_mouse_button button);

struct pointer_event {
  extra_mouse_button button = extra_mouse_button::back;
  bool press = true;  // press (mousedown) or release (mouseup)
  double x = 0;       // on the page (page_point), in logical units
  double y = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// A web view as a pointer's position is read against it: its height, whether
// its y counts down from its top (flipped) or up from its bottom, and the
// inset the engine keeps at its top, above the page. WebKit on macOS puts the
// page below a title bar that the view extends under; elsewhere there is none.
struct view_geometry {
  double height = 0;
  bool flipped = true;
  double top_inset = 0;
};

// Where a point in the view lies on the page, counted from the page's top
// left as a page's mouse events count; nothing when the point lies in the
// inset above the page, or below the view.
std::optional<logical_position> page_point(logical_position in_view, const view_geometry& view);

// The inset above the page when the engine keeps the page inside `layout`
// (the part of the window no title bar covers), both in the view's own
// coordinates: the part of the view above the layout's top edge, from none
// to the whole view.
double top_inset_above(const logical_rect& view_bounds, const logical_rect& layout, bool flipped);

// A script that dispatches the event's synthetic mousedown or mouseup to the
// element under the pointer (the document element when there is none) and
// evaluates to true when the page did not cancel it.
std::string synthetic_mouse_event_script(const pointer_event& event);

// After a release the page did not cancel, the view goes back or forward.
enum class history_move { none, back, forward };
history_move history_move_after(const pointer_event& event, bool page_cancelled);

}  // namespace shell
