#include "shell/bridge.h"

#include <array>
#include <cstdio>
#include <string>

namespace shell {
namespace {

// The bridge as pages meet it. Placeholders in @...@ are filled in per web
// view. Calls go to the script-message channel, whose reply settles the
// promise; a refusal arrives as an error or as a refusal value, and the
// promise is rejected with its text alone. A call the channel could not carry
// (or that would hold the page up while WebKit copies it) never reaches it
// with its arguments: everything a call sends is checked here first.
constexpr std::string_view bridge_source = R"js((() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers &&
      window.webkit.messageHandlers[@CHANNEL@];
  const windowLabel = @WINDOW_LABEL@;
  const webviewLabel = @WEBVIEW_LABEL@;

  function reason(error) {
    return error && typeof error.message === 'string' ? error.message : String(error);
  }

  function isRefusal(answer) {
    return answer !== null && typeof answer === 'object' && typeof answer[@REFUSAL_KEY@] === 'string' &&
        Object.keys(answer).length === 1;
  }

  const limits = {nameUnits: @NAME_UNITS@, depth: @DEPTH@, values: @VALUES@, textUnits: @TEXT_UNITS@};

  // Lone surrogates become U+FFFD, as the shell's own refusals have them.
  function wellFormed(text) {
    if (!/[\ud800-\udfff]/.test(text)) return text;
    let out = '';
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.length &&
          (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
        out += text[i] + text[i + 1];
        i++;
      } else {
        out += unit >= 0xd800 && unit <= 0xdfff ? '\ufffd' : text[i];
      }
    }
    return out;
  }

  // A copy of the arguments in what the channel carries (null, undefined,
  // booleans, numbers, strings, arrays and plain objects) within the limits,
  // or null when they hold anything else or too much. The copy is what is
  // sent, so a getter cannot hand over something other than what was checked.
  function carried(args) {
    let values = 0;
    let units = 0;
    const refused = {};
    const text = (value) => {
      units += value.length;
      if (units > limits.textUnits) throw refused;
      return value;
    };
    const copy = (value, depth) => {
      if (++values > limits.values) throw refused;
      switch (typeof value) {
        case 'string': return text(value);
        case 'number': case 'boolean': case 'undefined': return value;
        case 'object': if (value === null) return null; break;
        default: throw refused;  // functions, symbols, big integers
      }
      if (depth >= limits.depth) throw refused;
      if (Array.isArray(value)) {
        const out = [];
        for (let i = 0, length = value.length; i < length; i++) out.push(copy(value[i], depth + 1));
        return out;
      }
      // A plain object's prototype is an Object.prototype, of this page or of
      // another frame's; dates, maps, typed arrays, nodes, windows and class
      // instances are not data the channel carries.
      const prototype = Object.getPrototypeOf(value);
      if (prototype !== null && Object.getPrototypeOf(prototype) !== null) throw refused;
      const out = {};
      for (const key of Object.keys(value)) {
        Object.defineProperty(out, text(key), {value: copy(value[key], depth + 1), enumerable: true,
                                               writable: true, configurable: true});
      }
      return out;
    };
    try {
      return {value: copy(args, 0)};
    } catch (e) {
      return null;  // too much, not data, or the page's own getter threw
    }
  }

  function call(command, args) {
    if (!channel) return Promise.reject('the desktop shell is not reachable');
    try {
      const name = typeof command === 'string' ? command : String(command);
      // No command of the shell's has a name this long.
      if (name.length > limits.nameUnits) {
        return Promise.reject(@NOT_FOUND_BEFORE@ + wellFormed(name) + @NOT_FOUND_AFTER@);
      }
      const checked = carried(args === undefined ? {} : args);
      // Arguments the channel cannot carry stay behind; the name alone decides the refusal.
      const message = checked ? {cmd: name, args: checked.value} : {cmd: name};
      return Promise.resolve(channel.postMessage(message)).then(
          (answer) => isRefusal(answer) ? Promise.reject(answer[@REFUSAL_KEY@]) : answer,
          (e) => Promise.reject(reason(e)));
    } catch (e) {
      return Promise.reject(reason(e));
    }
  }

  // Calls the page does not wait for still settle; their refusals are not the page's concern.
  function callQuietly(command, args) {
    call(command, args).catch(() => {});
  }

  const listeners = new Map();
  let nextListener = 1;
  const event = Object.freeze({
    listen(name, handler) {
      const id = nextListener++;
      listeners.set(id, {name: String(name), handler});
      return call('event.listen', {event: String(name), id, window: windowLabel})
          .then(() => () => event.unlisten(id), (e) => { listeners.delete(id); return Promise.reject(e); });
    },
    unlisten(id) {
      listeners.delete(id);
      return call('event.unlisten', {id});
    },
    emit(name, payload) {
      return call('event.emit', {event: String(name), payload});
    },
  });

  const path = Object.freeze({
    sep: '/',
    delimiter: ':',
    resolveDirectory(name) { return call('path.resolve_directory', {directory: String(name)}); },
    join(...parts) { return call('path.join', {paths: parts.map(String)}); },
    normalize(p) { return call('path.normalize', {path: String(p)}); },
    dirname(p) { return call('path.dirname', {path: String(p)}); },
    basename(p) { return call('path.basename', {path: String(p)}); },
  });

  Object.defineProperty(window, @MARKER@, {value: true, writable: false, configurable: false, enumerable: false});
  Object.defineProperty(window, @BRIDGE@, {
    value: Object.freeze({call, windowLabel, webviewLabel, event, path}),
    writable: false, configurable: false, enumerable: false,
  });

  window.print = function print() { return call('webview.print', {}); };

  addEventListener('keydown', (e) => {
    if (e.code !== 'KeyI' || !(@INSPECTOR_MODIFIERS@)) return;
    // The shortcut is the bridge's: the web view does not act on it by itself.
    e.preventDefault();
    callQuietly('webview.toggle_inspector', {});
  }, true);

  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute(@DRAG_ATTRIBUTE@)) return;
    e.preventDefault();
    e.stopPropagation();
    callQuietly('window.start_dragging', {});
  });
  document.addEventListener('dblclick', (e) => {
    if (!(e.target instanceof Element) || !e.target.hasAttribute(@DRAG_ATTRIBUTE@)) return;
    callQuietly('window.toggle_maximize', {});
  });
})();
)js";

// The refusal of a name that is no command: "Command <name> not found".
constexpr std::string_view refusal_opening = "Command ";
constexpr std::string_view not_found_ending = " not found";

// A JavaScript string literal for `text`.
std::string js_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  // U+2028 and U+2029 end a line in older script parsers; "<" keeps the text inert if ever inlined in HTML.
  for (std::string_view separator : {"\u2028", "\u2029"}) {
    for (auto at = out.find(separator); at != std::string::npos; at = out.find(separator, at))
      out.replace(at, separator.size(), separator == "\u2028" ? "\\u2028" : "\\u2029");
  }
  for (auto at = out.find('<'); at != std::string::npos; at = out.find('<', at)) out.replace(at, 1, "\\x3c");
  out += '"';
  return out;
}

// The inspector's shortcut: Command+Option+I on macOS, Ctrl+Shift+I elsewhere.
std::string_view inspector_modifiers(host_system system) {
  return system == host_system::macos ? "e.metaKey && e.altKey && !e.ctrlKey && !e.shiftKey"
                                      : "e.ctrlKey && e.shiftKey && !e.altKey && !e.metaKey";
}

void fill(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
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
  std::string source(bridge_source);
  fill(source, "@CHANNEL@", js_string(bridge_channel_name));
  fill(source, "@WINDOW_LABEL@", js_string(window_label));
  fill(source, "@WEBVIEW_LABEL@", js_string(webview_label));
  fill(source, "@MARKER@", js_string(bridge_marker_name));
  fill(source, "@BRIDGE@", js_string(bridge_object_name));
  fill(source, "@DRAG_ATTRIBUTE@", js_string(drag_region_attribute));
  fill(source, "@INSPECTOR_MODIFIERS@", inspector_modifiers(system));
  fill(source, "@REFUSAL_KEY@", js_string(bridge_refusal_key));
  fill(source, "@NAME_UNITS@", std::to_string(bridge_call_limits.name_units));
  fill(source, "@DEPTH@", std::to_string(bridge_call_limits.depth));
  fill(source, "@VALUES@", std::to_string(bridge_call_limits.values));
  fill(source, "@TEXT_UNITS@", std::to_string(bridge_call_limits.text_units));
  fill(source, "@NOT_FOUND_BEFORE@", js_string(refusal_opening));
  fill(source, "@NOT_FOUND_AFTER@", js_string(not_found_ending));
  return {.source = std::move(source), .main_frame_only = true, .at_document_start = true};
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
