// The script bridge on WebKitGTK: the bridge script as a user script, its
// script-message channel with replies, and the application-asset scheme.
#include <string>

#include "shell/bridge.h"
#include "shell/gtk/gtk_platform.h"

namespace shell::gtk {
namespace {

std::string string_property(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return {};
  auto* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (value && jsc_value_is_string(value)) {
    gchar* chars = jsc_value_to_string(value);
    text = chars;
    g_free(chars);
  }
  if (value) g_object_unref(value);
  return text;
}

gboolean on_bridge_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                        gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  const char* uri = webkit_web_view_get_uri(ws->view.get());
  bridge_call call{.command = string_property(message, "cmd"),
                   .current_url = uri ? uri : "",
                   .window_label = ws->label,
                   .webview_label = ws->label};
  webkit_script_message_reply_return_error_message(reply, refuse_bridge_call(call).c_str());
  return TRUE;
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* native = static_cast<const gtk_platform*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  asset_response answer = answer_asset_request(path ? path : "", native->config().assets);
  if (answer.status != 200) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The table lives as long as the application: the stream can read it in place.
  auto* stream = g_memory_input_stream_new_from_data(answer.body.data(), static_cast<gssize>(answer.body.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(answer.body.size()), answer.mime_type.c_str());
  g_object_unref(stream);
}

}  // namespace

WebKitUserContentManager* new_bridge_content(window_state& ws) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  user_script script = bridge_user_script(ws.label, ws.label, this_system);
  WebKitUserScript* injected = webkit_user_script_new(
      script.source.c_str(),
      script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      script.at_document_start ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                               : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content, injected);
  webkit_user_script_unref(injected);

  std::string channel(bridge_channel_name);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(), nullptr);
  std::string signal = "script-message-with-reply-received::" + channel;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_bridge_call), &ws);
  return content;
}

void register_asset_scheme(gtk_platform& native) {
  std::string scheme(asset_scheme);
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), scheme.c_str(), on_asset_request, &native,
                                         nullptr);
}

}  // namespace shell::gtk
