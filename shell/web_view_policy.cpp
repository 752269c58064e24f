#include "shell/web_view_policy.h"

#include "shell/ascii.h"

#include <algorithm>
#include <cstdio>

namespace shell {

script_dialog_answer answer_script_dialog(script_dialog_kind kind) {
  switch (kind) {
    case script_dialog_kind::alert:
    case script_dialog_kind::confirm:
    case script_dialog_kind::prompt:
      return {};
    case script_dialog_kind::before_unload_confirm:
      // Leaving the page is never held up by a question nobody sees.
      return {.confirmed = true, .prompt_text = std::nullopt};
  }
  return {};
}

permission_answer decide_permission(const permission_request& request) {
  if (request.what == permission_request::kind::media_capture && !request.display &&
      (request.audio || request.video))
    return permission_answer::grant;
  return permission_answer::deny;
}

authentication_answer decide_authentication() { return authentication_answer::continue_without_credentials; }

bool is_pdf_mime_type(std::string_view mime_type) {
  return ascii_iequals(mime_type, "application/pdf") || ascii_iequals(mime_type, "text/pdf");
}

response_answer decide_response(const frame_response& response, const engine_traits& engine) {
  if (!response.engine_can_show) return response_answer::refuse;
  // A sub-frame's PDF would hold up its page's load forever; the frame stays
  // empty instead. A whole page of PDF holds up nothing and is shown.
  if (!response.main_frame && !engine.pdf_viewer_finishes && is_pdf_mime_type(response.mime_type))
    return response_answer::refuse;
  return response_answer::load;
}

std::chrono::milliseconds crash_restarts::after_crash(clock::time_point now) {
  if (in_a_row_ == 0 || now - reloaded_at_ >= stays_up) in_a_row_ = 0;
  ++in_a_row_;
  std::chrono::milliseconds wait{0};
  if (in_a_row_ > 1) {
    wait = first_wait;
    for (int n = 2; n < in_a_row_ && wait < longest_wait; ++n) wait *= 2;
    wait = std::min(wait, longest_wait);
  }
  reloaded_at_ = now + wait;
  return wait;
}

int dom_button(extra_mouse_button button) { return button == extra_mouse_button::back ? 3 : 4; }

std::string synthetic_mouse_event_script(const pointer_event& e) {
  char script[640];
  std::snprintf(script, sizeof script,
                "(() => {"
                " const x = %.3f, y = %.3f;"
                " const target = document.elementFromPoint(x, y) || document.documentElement;"
                " if (!target) return true;"
                " return target.dispatchEvent(new MouseEvent('%s', {bubbles: true, cancelable: true, composed: true,"
                " view: window, button: %d, buttons: 0, clientX: x, clientY: y, screenX: x, screenY: y,"
                " shiftKey: %s, ctrlKey: %s, altKey: %s, metaKey: %s}));"
                "})()",
                e.x, e.y, e.press ? "mousedown" : "mouseup", dom_button(e.button), e.shift ? "true" : "false",
                e.ctrl ? "true" : "false", e.alt ? "true" : "false", e.meta ? "true" : "false");
  return script;
}

history_move history_move_after(const pointer_event& event, bool page_cancelled) {
  if (event.press || page_cancelled) return history_move::none;
  return event.button == extra_mouse_button::back ? history_move::back : history_move::forward;
}

}  // namespace shell
