#include "shell/bridge.h"

#include <array>
#include <string>

#include "shell/page_script.h"

namespace shell {
namespace {

// The refusal of a name that is no command: "Command <name> not found".
constexpr std::string_view refusal_opening = "Command ";
constexpr std::string_view not_found_ending = " not found";

// What the bridge script needs of the shell.
json_object bridge_settings(std::string_view window_label, std::string_view webview_label, host_system system) {
  // The inspector's shortcut: Command+Option+I on macOS, Ctrl+Shift+I elsewhere.
  const bool mac = system == host_system::macos;
  json_object inspector_modifiers;
  inspector_modifiers.boolean("ctrlKey", !mac).boolean("shiftKey", !mac).boolean("altKey", mac).boolean("metaKey", mac);
  json_object limits;
  limits.number("nameUnits", bridge_call_limits.name_units)
      .number("depth", bridge_call_limits.depth)
      .number("values", bridge_call_limits.values)
      .number("textUnits", bridge_call_limits.text_units);
  json_object not_found;
  not_found.text("before", refusal_opening).text("after", not_found_ending);
  json_object settings;
  settings.text("channel", bridge_channel_name)
      .text("marker", bridge_marker_name)
      .text("bridge", bridge_object_name)
      .text("windowLabel", window_label)
      .text("webviewLabel", webview_label)
      .text("refusalKey", bridge_refusal_key)
      .object("limits", limits)
      .object("notFound", not_found)
      .object("inspectorModifiers", inspector_modifiers)
      .text("dragAttribute", drag_region_attribute);
  return settings;
}

constexpr std::array<std::string_view, 4> app_commands{"name", "version", "identifier", "hide"};
constexpr std::array<std::string_view, 4> event_commands{"listen", "unlisten", "emit", "emit_to"};
constexpr std::array<std::string_view, 3> image_commands{"from_bytes", "from_path", "size"};
constexpr std::array<std::string_view, 6> menu_commands{"new", "append", "remove", "popup", "set_as_app_menu",
                                                        "set_as_window_menu"};
constexpr std::array<std::string_view, 8> path_commands{"resolve_directory", "resolve", "normalize", "join",
                                                        "dirname", "basename", "extname", "is_absolute"};
constexpr std::array<std::string_view, 7> webview_commands{"print", "toggle_inspector", "navigate", "set_zoom",
                                                           "reload", "set_focus", "close"};
constexpr std::array<std::string_view, 14> window_commands{
    "start_dragging", "toggle_maximize", "minimize", "maximize",  "unmaximize", "close",          "show",
    "hide",           "set_title",       "set_size", "center",    "set_focus",  "set_fullscreen", "request_attention"};

constexpr std::array<own_command_module, 7> own_command_table{{
    {"app", app_commands},
    {"event", event_commands},
    {"image", image_commands},
    {"menu", menu_commands},
    {"path", path_commands},
    {"webview", webview_commands},
    {"window", window_commands},
}};

bool is_own_command(std::string_view command) {
  auto dot = command.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view module = command.substr(0, dot), name = command.substr(dot + 1);
  for (const auto& m : own_command_table) {
    if (m.module != module) continue;
    for (std::string_view c : m.commands)
      if (c == name) return true;
  }
  return false;
}

struct mime_by_extension {
  std::string_view extension;
  std::string_view mime_type;
};
constexpr std::array<mime_by_extension, 12> mime_types{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".ico", "image/x-icon"},
    {".wasm", "application/wasm"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain"},
}};

}  // namespace

user_script bridge_user_script(std::string_view window_label, std::string_view webview_label, host_system system) {
  return {.source = script_call(page_scripts::bridge, bridge_settings(window_label, webview_label, system)),
          .main_frame_only = true,
          .at_document_start = true};
}

std::span<const own_command_module> own_commands() { return own_command_table; }

std::string refuse_bridge_call(const bridge_call& call) {
  if (is_own_command(call.command))
    return std::string(refusal_opening) + call.command + " is not allowed: web content in window `" +
           call.window_label + "` is granted no permission for it";
  return std::string(refusal_opening) + call.command + std::string(not_found_ending);
}

std::string command_name_from_utf16(std::u16string_view units) {
  // A USVString's conversion: a surrogate pair is one code point, an unpaired
  // surrogate becomes U+FFFD. Lengths are given, so a NUL is kept like any
  // other character.
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      const bool paired = c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
      c = paired ? 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00) : 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

asset_response answer_asset_request(std::string_view path, const asset_table& assets) {
  auto found = assets.files.find(std::string(path));
  if (found == assets.files.end()) return {};
  std::string_view mime = "application/octet-stream";
  for (const auto& [extension, type] : mime_types)
    if (path.ends_with(extension)) mime = type;
  return {.status = 200, .mime_type = std::string(mime), .body = found->second};
}

}  // namespace shell
