#include "src/context.h"

#include "icons/icon.h"
#include "shell/fatal.h"

shell::asset_table make_asset_table() { return {}; }

shell::context build_context(shell::asset_table assets) {
  shell::context ctx;
  ctx.app = {.product_name = product_name, .version = product_version, .identifier = product_identifier};
  // No windows of the context's own: the set-up hook makes the one window.
  ctx.windows = {};
  // Nothing is granted to web content, and nothing is put into its pages.
  ctx.security = {};
  ctx.global_script_object = false;
  ctx.tray_icon = false;
  ctx.build = {};
  ctx.bundle = {.icons = {"icons/icon.png", "icons/icon.icns"}, .copyright = std::nullopt, .publisher = std::nullopt};
  ctx.plugins = {};
  auto icon = icons::default_window_icon();
  ctx.default_window_icon = {.width = icon.width, .height = icon.height, .rgba = icon.rgba};
  ctx.assets = std::move(assets);
  auto version = shell::semver::parse(product_version);
  if (!version) shell::fatal("invalid version \"" + std::string(product_version) + "\": " + version.error().text);
  ctx.package = {.name = product_name,
                 .version = std::move(*version),
                 .authors = "",
                 .description = "",
                 .package_name = "tarnwicket-desktop"};
  ctx.access = {};
  return ctx;
}
