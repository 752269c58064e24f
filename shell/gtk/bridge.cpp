// The script bridge on WebKitGTK: the bridge script as a user script, its
// script-message channel with replies, and the application-asset scheme.
#include <string>

#include "shell/bridge.h"
#include "shell/gtk/gtk_platform.h"

namespace shell::gtk {
namespace {

// The code units of a script string, read in its own context: GLib's
// accessors make UTF-8 strictly, stopping at a NUL or giving nothing at all
// for a lone surrogate.
std::u16string utf16_units(JSCValue* text) {
  auto units_of = adopt(jsc_context_evaluate(jsc_value_get_context(text), utf16_units_script.data(),
                                              static_cast<gssize>(utf16_units_script.size())));
  if (!units_of || !jsc_value_is_function(units_of.get())) return {};
  auto array = adopt(jsc_value_function_call(units_of.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
  if (!array || !jsc_value_is_typed_array(array.get())) return {};
  gsize length = 0;
  const auto* units = static_cast<const char16_t*>(jsc_value_typed_array_get_data(array.get(), &length));
  return units ? std::u16string(units, length) : std::u16string();
}

std::string command_name(JSCValue* message) {
  if (!message || !jsc_value_is_object(message)) return {};
  auto name = adopt(jsc_value_object_get_property(message, "cmd"));
  if (!name || !jsc_value_is_string(name.get())) return {};
  return command_name_from_utf16(utf16_units(name.get()));
}

gboolean on_bridge_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                        gpointer data) {
  auto* ws = static_cast<window_state*>(data);
  const char* uri = webkit_web_view_get_uri(ws->view.get());
  bridge_call call{.command = command_name(message),
                   .current_url = uri ? uri : "",
                   .window_label = ws->label,
                   .webview_label = ws->label};
  // The refusal goes back as a value the script turns into the rejection: an
  // error message would be cut at the first NUL of the name it quotes.
  std::string refusal = refuse_bridge_call(call);
  JSCContext* context = message ? jsc_value_get_context(message) : nullptr;
  if (!context) {
    webkit_script_message_reply_return_error_message(reply, refusal.c_str());
    return TRUE;
  }
  GBytes* bytes = g_bytes_new(refusal.data(), refusal.size());
  auto text = adopt(jsc_value_new_string_from_bytes(context, bytes));
  g_bytes_unref(bytes);
  auto answer = adopt(jsc_value_new_object(context, nullptr, nullptr));
  std::string key(bridge_refusal_key);
  jsc_value_object_set_property(answer.get(), key.c_str(), text.get());
  webkit_script_message_reply_return_value(reply, answer.get());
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
