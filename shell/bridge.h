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
// A reply of the channel that is an object with this one key carries a
// refusal: the script rejects the call with its text, as it does an error.
inline constexpr std::string_view bridge_refusal_key = "refused";
inline constexpr std::string_view drag_region_attribute = "data-tarnwicket-drag-region";
// Serves the application's embedded assets.
inline constexpr std::string_view asset_scheme = "tarnwicket-asset";

// What one call may carry through the channel. The script refuses a call
// beyond them at once, so a page's call never stalls the page (WebKit copies a
// message value by value, some microseconds each, on the page's thread) and
// never ends its web content process (a deeply nested value does).
struct bridge_limits {
  std::size_t name_units;   // UTF-16 code units of the command's name
  std::size_t depth;        // arrays and objects inside one another
  std::size_t values;       // every value in the arguments, containers included
  std::size_t text_units;   // UTF-16 code units of all strings and keys together
};
inline constexpr bridge_limits bridge_call_limits{.name_units = 1024, .depth = 32, .values = 4096, .text_units = 65536};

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

// A command name as the page gave it, from its UTF-16 code units, as UTF-8:
// an unpaired surrogate becomes U+FFFD, as converting to a USVString does;
// everything else, NUL included, is kept.
std::string command_name_from_utf16(std::u16string_view units);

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
