// The drawing path chosen before the toolkit starts, from what the system
// reports about its GL.
#include "shell/render_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using shell::gl_report;
using shell::render_node;
using env = std::vector<std::pair<std::string, std::string>>;

const env software_defaults = {
    {"GSK_RENDERER", "cairo"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}, {"GDK_DEBUG", "gl-disable"}};

std::string show(const env& e) {
  if (e.empty()) return "nothing (the GL defaults)";
  std::string text;
  for (const auto& [name, value] : e) text += (text.empty() ? "" : " ") + name + "=" + value;
  return text;
}

// On Debian 12's GTK 4.8 unless a case says otherwise.
gl_report nodes(std::vector<render_node> list) {
  gl_report r;
  r.render_nodes = std::move(list);
  r.gtk_major = 4;
  r.gtk_minor = 8;
  return r;
}

template <class F>
gl_report with(gl_report r, F change) {
  change(r);
  return r;
}

TEST(RenderPath, ChosenFromTheDriverReport) {
  struct render_case {
    const char* what;
    gl_report report;
    env expected;
  };
  const render_node intel{"renderD128", "i915", true};
  const render_node amd{"renderD128", "amdgpu", true};
  const render_node nvidia{"renderD129", "nvidia", true};
  const render_node vgem{"renderD128", "vgem", true};
  const render_node virgl{"renderD128", "virtio_gpu", true};
  const render_node unknown{"renderD128", "", true};
  const render_node locked_intel{"renderD128", "i915", false};
  const render_case cases[] = {
      {"no render node at all (a VM or container without a GPU)", nodes({}), software_defaults},
      {"an Intel GPU", nodes({intel}), {}},
      {"an AMD GPU", nodes({amd}), {}},
      {"the proprietary NVIDIA driver", nodes({nvidia}), {}},
      {"a virtio GPU (virgl)", nodes({virgl}), {}},
      {"only vgem, a node without GL", nodes({vgem}), software_defaults},
      {"vgem beside a real GPU", nodes({vgem, nvidia}), {}},
      {"a node whose driver cannot be read", nodes({unknown}), {}},
      {"a GPU this user may not open", nodes({locked_intel}), software_defaults},
      {"the user forces Mesa into software", with(nodes({intel}), [](auto& r) { r.libgl_always_software = "1"; }),
       software_defaults},
      {"LIBGL_ALWAYS_SOFTWARE=true", with(nodes({intel}), [](auto& r) { r.libgl_always_software = "TRUE"; }),
       software_defaults},
      {"LIBGL_ALWAYS_SOFTWARE=0 leaves the GPU", with(nodes({intel}), [](auto& r) { r.libgl_always_software = "0"; }),
       {}},
      {"LIBGL_ALWAYS_SOFTWARE empty leaves the GPU",
       with(nodes({intel}), [](auto& r) { r.libgl_always_software = ""; }), {}},
      {"GALLIUM_DRIVER=llvmpipe", with(nodes({amd}), [](auto& r) { r.gallium_driver = "llvmpipe"; }),
       software_defaults},
      {"GALLIUM_DRIVER=softpipe", with(nodes({amd}), [](auto& r) { r.gallium_driver = "softpipe"; }),
       software_defaults},
      {"GALLIUM_DRIVER=zink is still the GPU", with(nodes({amd}), [](auto& r) { r.gallium_driver = "zink"; }), {}},
      // A GL renderer chosen by the user keeps GDK's GL.
      {"the user's GSK_RENDERER wins", with(nodes({}), [](auto& r) { r.gsk_renderer = "ngl"; }),
       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
      {"the user's GSK_RENDERER wins even when empty", with(nodes({}), [](auto& r) { r.gsk_renderer = ""; }),
       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
      {"the user's GSK_RENDERER=cairo still lets GDK go without GL",
       with(nodes({}), [](auto& r) { r.gsk_renderer = "cairo"; }),
       {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}, {"GDK_DEBUG", "gl-disable"}}},
      // WebKit's compositing draws through GDK's GL: kept where the user wants it.
      {"the user's WEBKIT_DISABLE_COMPOSITING_MODE=0 wins",
       with(nodes({}), [](auto& r) { r.webkit_disable_compositing_mode = "0"; }), {{"GSK_RENDERER", "cairo"}}},
      {"the user's WEBKIT_DISABLE_COMPOSITING_MODE=1 is kept",
       with(nodes({}), [](auto& r) { r.webkit_disable_compositing_mode = "1"; }),
       {{"GSK_RENDERER", "cairo"}, {"GDK_DEBUG", "gl-disable"}}},
      {"the user's WEBKIT_FORCE_COMPOSITING_MODE wins",
       with(nodes({}), [](auto& r) { r.webkit_force_compositing_mode = "1"; }), {{"GSK_RENDERER", "cairo"}}},
      {"the user's GDK_DEBUG wins", with(nodes({}), [](auto& r) { r.gdk_debug = "misc"; }),
       {{"GSK_RENDERER", "cairo"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
      {"all three set by the user", with(nodes({}), [](auto& r) {
         r.gsk_renderer = "gl";
         r.webkit_disable_compositing_mode = "1";
         r.gdk_debug = "";
       }),
       {}},
      // GTK 4.16 moved GDK's GL switch out of GDK_DEBUG.
      {"GTK 4.16 gets no GDK_DEBUG", with(nodes({}), [](auto& r) { r.gtk_minor = 16; }),
       {{"GSK_RENDERER", "cairo"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
      {"an unknown GTK gets no GDK_DEBUG", with(nodes({}), [](auto& r) { r.gtk_major = r.gtk_minor = 0; }),
       {{"GSK_RENDERER", "cairo"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}},
      {"on a GPU the user's GSK_RENDERER changes nothing of ours",
       with(nodes({intel}), [](auto& r) { r.gsk_renderer = "cairo"; }), {}},
  };
  for (const auto& c : cases) {
    auto choice = shell::choose_render_path(c.report);
    EXPECT_EQ(choice.environment, c.expected)
        << c.what << ": expected " << show(c.expected) << ", the choice set " << show(choice.environment);
  }
}

// A /dev/dri and /sys/class/drm of our own, laid out as the kernel lays them.
class GlReportReading : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("render-path-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(dev_dri());
    std::filesystem::create_directories(sys() / "drivers");
    std::filesystem::create_directories(sys() / "class_drm");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path dev_dri() const { return root_ / "dev_dri"; }
  std::filesystem::path sys() const { return root_ / "sys"; }

  // A node with its device bound to `driver` ("" for a device with no driver link).
  void add_node(const std::string& name, const std::string& driver) {
    std::ofstream(dev_dri() / name).put('\n');
    auto device = sys() / "devices" / name;
    std::filesystem::create_directories(device);
    if (!driver.empty()) {
      std::filesystem::create_directories(sys() / "drivers" / driver);
      std::filesystem::create_directory_symlink("../../drivers/" + driver, device / "driver");
    }
    std::filesystem::create_directories(sys() / "class_drm" / name);
    std::filesystem::create_directory_symlink(device, sys() / "class_drm" / name / "device");
  }

  gl_report read(const std::map<std::string, std::string>& variables = {}) {
    return shell::read_gl_report(dev_dri(), sys() / "class_drm", [&](const char* name) -> const char* {
      auto found = variables.find(name);
      return found == variables.end() ? nullptr : found->second.c_str();
    });
  }

  std::filesystem::path root_;
};

TEST_F(GlReportReading, FindsRenderNodesAndTheirDrivers) {
  add_node("renderD129", "amdgpu");
  add_node("renderD128", "vgem");
  add_node("card0", "amdgpu");  // a display node, not a render node
  add_node("renderD130", "");
  auto report = read();
  ASSERT_EQ(report.render_nodes.size(), 3u) << "expected the three render nodes, not the card node";
  EXPECT_EQ(report.render_nodes[0].name, "renderD128");
  EXPECT_EQ(report.render_nodes[0].driver, "vgem");
  EXPECT_EQ(report.render_nodes[1].driver, "amdgpu");
  EXPECT_EQ(report.render_nodes[2].driver, "") << "a device without a driver link has no known driver";
  EXPECT_EQ(shell::gl_kind_of(report), shell::gl_kind::hardware) << "amdgpu beside vgem is hardware GL";
}

TEST_F(GlReportReading, NoDeviceDirectoryIsSoftware) {
  std::filesystem::remove_all(dev_dri());
  auto report = read();
  EXPECT_TRUE(report.render_nodes.empty());
  EXPECT_EQ(shell::gl_kind_of(report), shell::gl_kind::software) << "a system without /dev/dri draws in software";
}

TEST_F(GlReportReading, ANodeThisUserCannotOpenIsNotUsable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any node";
  add_node("renderD128", "i915");
  std::filesystem::permissions(dev_dri() / "renderD128", std::filesystem::perms::none);
  auto report = read();
  ASSERT_EQ(report.render_nodes.size(), 1u);
  EXPECT_FALSE(report.render_nodes[0].usable) << "a node without read and write access was taken as usable";
}

TEST_F(GlReportReading, TakesTheUsersVariables) {
  add_node("renderD128", "i915");
  auto report = read({{"LIBGL_ALWAYS_SOFTWARE", "1"},
                      {"GALLIUM_DRIVER", "llvmpipe"},
                      {"GSK_RENDERER", ""},
                      {"WEBKIT_DISABLE_COMPOSITING_MODE", "0"},
                      {"WEBKIT_FORCE_COMPOSITING_MODE", "1"},
                      {"GDK_DEBUG", "misc"}});
  EXPECT_EQ(report.libgl_always_software, "1");
  EXPECT_EQ(report.gallium_driver, "llvmpipe");
  EXPECT_EQ(report.gsk_renderer, "") << "a variable set to nothing is still the user's";
  EXPECT_EQ(report.webkit_disable_compositing_mode, "0");
  EXPECT_EQ(report.webkit_force_compositing_mode, "1");
  EXPECT_EQ(report.gdk_debug, "misc");
  auto unset = read();
  EXPECT_FALSE(unset.gsk_renderer.has_value()) << "an unset GSK_RENDERER was read as set";
  EXPECT_FALSE(unset.libgl_always_software.has_value());
}

}  // namespace
