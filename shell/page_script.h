// The JavaScript the shell runs in pages. Each script is a file of its own
// beside the shell's sources, compiled in byte for byte, and is one function
// expression: the shell calls it with a JSON object of what it needs, so no
// value of the shell's is ever written into a script's text.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace shell {

namespace page_scripts {
extern const std::string_view bridge;                 // shell/bridge.js
extern const std::string_view synthetic_mouse_event;  // shell/synthetic_mouse_event.js
}  // namespace page_scripts

// A JSON string for `text`; also inert inside HTML ("<" is escaped) and in
// script parsers that end a line at U+2028 or U+2029.
std::string json_string(std::string_view text);

// A JSON object, written member by member in the order given.
class json_object {
 public:
  json_object& text(std::string_view key, std::string_view value) { return member(key, json_string(value)); }
  json_object& number(std::string_view key, std::integral auto value) { return member(key, std::to_string(value)); }
  // A number that is not finite has no JSON form and is written as null.
  json_object& number(std::string_view key, double value);
  json_object& boolean(std::string_view key, bool value) { return member(key, value ? "true" : "false"); }
  json_object& object(std::string_view key, const json_object& value) { return member(key, value.str()); }
  std::string str() const { return "{" + members_ + "}"; }

 private:
  json_object& member(std::string_view key, std::string_view value);
  std::string members_;
};

// The source that calls the function expression `script` with `argument`.
std::string script_call(std::string_view script, const json_object& argument);

}  // namespace shell
