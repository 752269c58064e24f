// The script bridge: what the shell puts into every main-frame document, and
// how its native side answers the calls that come back through it. Both
// platforms inject the same script and give the same answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"

namespace shell {

enum class host_system { linux, macos };

#ifdef __APPLE__
inline constexpr host_system this_system = host_system::macos;
#else
inline constexpr host_system this_system = host_system::linux;
#endif

// Names a page can see.
inline constexpr std::string_view bridge_marker_name = "__TARNWICKET__";
inline constexpr std::string_view bridge_object_name = "__TARNWICKET_BRIDGE__";
// The script-message channel the bridge posts its calls to
// (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view bridge_channel_name = "tarnwicketBridge";
inline constexpr std::string_view drag_region_attribute = "data-tarnwicket-drag-region";
// Serves the application's embedded assets.
inline constexpr std::string_view asset_scheme = "tarnwicket-asset";

// A script the web view runs in its documents.
struct user_script {
  std::string source;
  bool main_frame_only = true;
  bool at_document_start = true;
};

// The bridge for a web view: in every document the view loads, whatever its
// origin, in the main frame only, before the page's own scripts.
user_script bridge_user_script(std::string_view window_label, std::string_view webview_label, host_system system);

// One call that came through the bridge.
struct bridge_call {
  std::string command;      // "<module>.<command>" for the shell's own commands
  std::string current_url;  // the web view's URL when the call arrived
  std::string window_label;
  std::string webview_label;
};

// The shell's own commands, by module; a page may call them only where the
// application grants them, and this shell's applications grant none.
struct own_command_module {
  std::string_view module;
  std::span<const std::string_view> commands;
};
std::span<const own_command_module> own_commands();

// The text the call's promise is rejected with. Every call is refused: the
// application registers no commands of its own and grants web content none
// of the shell's. Refusing takes no native action and keeps no state.
std::string refuse_bridge_call(const bridge_call& call);

// The answer of the asset scheme to a request for `path`.
struct asset_response {
  int status = 404;
  std::string mime_type;
  std::span<const std::uint8_t> body;
};
asset_response answer_asset_request(std::string_view path, const asset_table& assets);

}  // namespace shell
