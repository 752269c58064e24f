#include "shell/accessibility.h"

#include <gtest/gtest.h>

#include <string>

#include "src/context.h"

namespace {

TEST(AccessibleNames, TheApplicationIsAnnouncedByItsProductName) {
  shell::context ctx = build_context(make_asset_table());
  shell::accessible_names names = shell::accessible_names_for(ctx);
  EXPECT_EQ(names.application, "Tarnwicket Preview");
  EXPECT_EQ(names.web_view, "Tarnwicket Preview content");
  EXPECT_EQ(names.menu_bar, "Application menu");
  EXPECT_EQ(names.icon, "Tarnwicket Preview icon");
}

TEST(AccessibleNames, FollowTheProductNameTrimmedAndStandWithoutIt) {
  struct named_case {
    std::string product_name;
    std::string application, web_view, icon;
  };
  const named_case cases[] = {
      {"Tarnwicket Preview", "Tarnwicket Preview", "Tarnwicket Preview content", "Tarnwicket Preview icon"},
      {" \tOther App\n", "Other App", "Other App content", "Other App icon"},
      {"R&D_Tool", "R&D_Tool", "R&D_Tool content", "R&D_Tool icon"},
      // No product name: the bus still lists the application by something it can be told by.
      {"", "pro.example.app", "Web content", "Application icon"},
      {"   ", "pro.example.app", "Web content", "Application icon"},
  };
  for (const named_case& c : cases) {
    shell::context ctx;
    ctx.app = {.product_name = c.product_name, .version = "1.0.0", .identifier = "pro.example.app"};
    shell::accessible_names names = shell::accessible_names_for(ctx);
    EXPECT_EQ(names.application, c.application) << "application named for product name \"" << c.product_name << '"';
    EXPECT_EQ(names.web_view, c.web_view) << "web view named for product name \"" << c.product_name << '"';
    EXPECT_EQ(names.icon, c.icon) << "icon named for product name \"" << c.product_name << '"';
    EXPECT_EQ(names.menu_bar, "Application menu");
  }
}

}  // namespace
