#include "src/context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>

namespace {

TEST(ApplicationContext, IdentityAndPackageInformation) {
  shell::context ctx = build_context(make_asset_table());
  EXPECT_EQ(ctx.app.product_name, "Tarnwicket Preview");
  EXPECT_EQ(ctx.app.version, "0.1.0");
  EXPECT_EQ(ctx.app.identifier, "pro.tarnwicket.desktop.preview");
  EXPECT_EQ(ctx.package.name, "Tarnwicket Preview");
  EXPECT_EQ(ctx.package.version.to_string(), "0.1.0");
  EXPECT_EQ(ctx.package.version, (shell::semver{.major = 0, .minor = 1, .patch = 0, .pre = "", .build = ""}));
  EXPECT_EQ(ctx.package.authors, "");
  EXPECT_EQ(ctx.package.description, "");
  EXPECT_EQ(ctx.package.package_name, "tarnwicket-desktop");
}

TEST(ApplicationContext, ListsNoWindowsAndGrantsNothing) {
  shell::context ctx = build_context(make_asset_table());
  EXPECT_TRUE(ctx.windows.empty()) << "the set-up hook makes the only window";
  EXPECT_FALSE(ctx.security.content_security_policy);
  EXPECT_FALSE(ctx.security.dev_content_security_policy);
  EXPECT_FALSE(ctx.security.freeze_prototype);
  EXPECT_FALSE(ctx.security.asset_scheme_enabled);
  EXPECT_TRUE(ctx.security.asset_scheme_scope.empty());
  EXPECT_FALSE(ctx.security.isolated_bridge);
  EXPECT_TRUE(ctx.security.extra_response_headers.empty());
  EXPECT_TRUE(ctx.security.capabilities.empty());
  EXPECT_FALSE(ctx.global_script_object);
  EXPECT_FALSE(ctx.tray_icon);
  EXPECT_FALSE(ctx.build.dev_server_url);
  EXPECT_FALSE(ctx.build.frontend_dir);
  EXPECT_TRUE(ctx.plugins.empty());
  EXPECT_TRUE(ctx.access.allowed_commands.empty());
  EXPECT_TRUE(ctx.access.denied_commands.empty());
  EXPECT_TRUE(ctx.access.command_scopes.empty());
  EXPECT_TRUE(ctx.access.global_scopes.empty());
  EXPECT_TRUE(ctx.assets.files.empty());
  EXPECT_TRUE(ctx.assets.content_hashes.empty());
}

TEST(ApplicationContext, PackagingAndIcon) {
  shell::context ctx = build_context(make_asset_table());
  EXPECT_EQ(ctx.bundle.icons, (std::vector<std::string>{"icons/icon.png", "icons/icon.icns"}));
  EXPECT_FALSE(ctx.bundle.copyright);
  EXPECT_FALSE(ctx.bundle.publisher);
  EXPECT_EQ(ctx.default_window_icon.width, 512u);
  EXPECT_EQ(ctx.default_window_icon.height, 512u);
  EXPECT_EQ(ctx.default_window_icon.rgba.size(), 1'048'576u);
  EXPECT_TRUE(ctx.default_window_icon.drawable());
}

TEST(RgbaImage, OnlyWholeImagesAreDrawn) {
  const std::uint8_t pixels[2 * 3 * 4] = {};
  struct image_case {
    const char* what;
    shell::rgba_image image;
    bool drawable;
  };
  const image_case cases[] = {
      {"2 x 3 with its 24 bytes", {2, 3, pixels}, true},
      {"1 x 1", {1, 1, std::span(pixels, 4)}, true},
      {"a byte short", {2, 3, std::span(pixels, 23)}, false},
      {"no width", {0, 3, std::span(pixels, 0)}, false},
      {"no height", {2, 0, std::span(pixels, 0)}, false},
      {"no image at all", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.image.drawable(), c.drawable) << c.what;
}

}  // namespace
