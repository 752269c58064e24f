// Reading a page script's call as the shell makes it: the script file from the
// source tree, called with a JSON argument.
#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

// A file of the source tree, e.g. "shell/bridge.js", as its bytes.
inline std::string source_file(std::string_view path) {
  std::ifstream in(std::string(TARNWICKET_SOURCE_DIR) + "/" + std::string(path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The argument `call` passes to the script in the file `script`; discarded
// (is_discarded()) unless `call` is that file, byte for byte, called with JSON.
inline nlohmann::json page_script_argument(std::string_view call, std::string_view script) {
  const std::string opening = "(" + source_file(script) + ")(";
  constexpr std::string_view closing = ");";
  if (opening.size() == 2 || !call.starts_with(opening) || !call.ends_with(closing) ||
      call.size() < opening.size() + closing.size())
    return nlohmann::json::parse("", nullptr, false);
  return nlohmann::json::parse(call.substr(opening.size(), call.size() - opening.size() - closing.size()), nullptr,
                               false);
}
