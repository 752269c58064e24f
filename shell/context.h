// The configuration record an application hands to the shell when it runs.
// It is built once, before the event loop starts, and only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/semver.h"

namespace shell {

struct identity {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain
};

struct package_info {
  std::string name;
  semver version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// A window the shell creates by itself at the ready event.
struct window_config {
  std::string label;
  std::string title;
};

struct security_settings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool asset_scheme_enabled = false;
  std::vector<std::string> asset_scheme_scope;
  bool isolated_bridge = false;
  std::map<std::string, std::string> extra_response_headers;
  std::vector<std::string> capabilities;
};

struct bundle_settings {
  std::vector<std::string> icons;  // used when packaging only
  std::optional<std::string> copyright;
  std::optional<std::string> publisher;
};

struct build_settings {
  std::optional<std::string> dev_server_url;
  std::optional<std::string> frontend_dir;
};

// Pixels stored in the program: 8-bit RGBA, rows from the top.
struct rgba_image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;

  std::size_t stride() const { return std::size_t{width} * 4; }
  // At least one pixel, and exactly the bytes its size calls for: what a
  // window or About icon is made from. Any other is left out.
  bool drawable() const { return width > 0 && height > 0 && rgba.size() == stride() * height; }
};

// Files a page may load from the shell's own scheme; content hashes for its CSP.
struct asset_table {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::map<std::string, std::vector<std::string>> content_hashes;
};

// Which native commands web content may call. Empty grants nothing.
struct access_table {
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::map<std::string, std::vector<std::string>> command_scopes;
  std::vector<std::string> global_scopes;
};

struct context {
  identity app;
  std::vector<window_config> windows;
  security_settings security;
  bool global_script_object = false;
  bool tray_icon = false;
  build_settings build;
  bundle_settings bundle;
  std::map<std::string, std::string> plugins;
  rgba_image default_window_icon;
  asset_table assets;
  package_info package;
  access_table access;
};

}  // namespace shell
