#include "shell/web_view_policy.h"

#include "shell/ascii.h"
#include "shell/page_script.h"

#include <algorithm>
#include <cmath>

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

std::optional<logical_position> page_point(logical_position in_view, const view_geometry& view) {
  double from_top = view.flipped ? in_view.y : view.height - in_view.y;
  if (from_top < view.top_inset || from_top > view.height) return std::nullopt;
  return logical_position{in_view.x, from_top - view.top_inset};
}

double top_inset_above(const logical_rect& view_bounds, const logical_rect& layout, bool flipped) {
  double above = flipped ? layout.y - view_bounds.y : (view_bounds.y + view_bounds.height) - (layout.y + layout.height);
  return std::clamp(above, 0.0, view_bounds.height);
}

int dom_button(extra_mouse_button button) { return button == extra_mouse_button::back ? 3 : 4; }

std::string synthetic_mouse_event_script(const pointer_event& e) {
  // To a thousandth of a unit: WebKit cuts a mouse event's position to whole
  // units, and a position a hair below one must not become the one before.
  auto position = [](double v) { return std::round(v * 1000) / 1000; };
  json_object event;
  event.text("type", e.press ? "mousedown" : "mouseup")
      .number("button", dom_button(e.button))
      .number("x", position(e.x))
      .number("y", position(e.y))
      .boolean("shiftKey", e.shift)
      .boolean("ctrlKey", e.ctrl)
      .boolean("altKey", e.alt)
      .boolean("metaKey", e.meta);
  return script_call(page_scripts::synthetic_mouse_event, event);
}

history_move history_move_after(const pointer_event& event, bool page_cancelled) {
  if (event.press || page_cancelled) return history_move::none;
  return event.button == extra_mouse_button::back ? history_move::back : history_move::forward;
}

}  // namespace shell
