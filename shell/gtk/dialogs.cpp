// What the web view would otherwise ask the user: script dialogs, permission
// and authentication requests, printing. Each goes to the portable answer.
#include "shell/gtk/gtk_platform.h"
#include "shell/web_view_policy.h"

namespace shell::gtk {
namespace {

script_dialog_kind dialog_kind(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: return script_dialog_kind::alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: return script_dialog_kind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: return script_dialog_kind::prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: return script_dialog_kind::before_unload_confirm;
  }
  return script_dialog_kind::alert;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  script_dialog_kind kind = dialog_kind(dialog);
  script_dialog_answer answer = answer_script_dialog(kind);
  if (kind == script_dialog_kind::confirm || kind == script_dialog_kind::before_unload_confirm)
    webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed);
  if (kind == script_dialog_kind::prompt && answer.prompt_text)
    webkit_script_dialog_prompt_set_text(dialog, answer.prompt_text->c_str());
  // Handled: WebKit shows nothing and the script goes on with the answer.
  return TRUE;
}

permission_request of(permission_request::kind what) {
  permission_request request;
  request.what = what;
  return request;
}

permission_request describe(WebKitPermissionRequest* request) {
  using kind = permission_request::kind;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    return {.what = kind::media_capture,
            .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
            .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
            .display = webkit_user_media_permission_is_for_display_device(media) != FALSE};
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return of(kind::geolocation);
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return of(kind::notifications);
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return of(kind::pointer_lock);
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return of(kind::clipboard);
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return of(kind::device_info);
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return of(kind::website_data_access);
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return of(kind::media_key_system);
  return of(kind::other);
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (decide_permission(describe(request)) == permission_answer::grant)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) {
  switch (decide_authentication()) {
    case authentication_answer::continue_without_credentials:
      webkit_authentication_request_authenticate(request, nullptr);
      break;
  }
  return TRUE;
}

// WebKitGTK would open a print dialog for a sub-frame's window.print (the
// main frame's goes through the bridge); a page never prints here.
gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

}  // namespace

void connect_dialogs(WebKitWebView* view, window_state& ws) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &ws);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), &ws);
  g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), &ws);
  g_signal_connect(view, "print", G_CALLBACK(on_print), &ws);
}

}  // namespace shell::gtk
