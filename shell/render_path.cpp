#include "shell/render_path.h"

#include "shell/ascii.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace shell {
namespace {

// Kernel drivers whose render node has no GL of its own behind it: Mesa draws
// in software there (vgem is a memory-only node, the rest drive displays).
constexpr std::array<std::string_view, 14> no_gl_drivers = {
    "vgem", "vkms", "simpledrm", "ofdrm", "qxl", "bochs-drm", "bochs", "cirrus", "cirrus-qemu", "udl",
    "hyperv_drm", "ast", "mgag200", "gud"};

// Mesa's software drivers, as GALLIUM_DRIVER names them.
constexpr std::array<std::string_view, 3> software_gallium_drivers = {"llvmpipe", "softpipe", "swr"};

// Mesa's reading of a boolean variable: "1", "true", "y", "yes" are on.
bool mesa_true(const std::optional<std::string>& value) {
  if (!value) return false;
  for (std::string_view on : {"1", "true", "y", "yes"})
    if (ascii_iequals(*value, on)) return true;
  return false;
}

bool has_gl(const render_node& node) {
  if (!node.usable) return false;
  return std::ranges::find(no_gl_drivers, std::string_view(node.driver)) == no_gl_drivers.end();
}

std::optional<std::string> variable(const std::function<const char*(const char*)>& getenv, const char* name) {
  const char* value = getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

gl_kind gl_kind_of(const gl_report& report) {
  if (mesa_true(report.libgl_always_software)) return gl_kind::software;
  if (report.gallium_driver &&
      std::ranges::find(software_gallium_drivers, std::string_view(*report.gallium_driver)) !=
          software_gallium_drivers.end())
    return gl_kind::software;
  return std::ranges::any_of(report.render_nodes, has_gl) ? gl_kind::hardware : gl_kind::software;
}

render_choice choose_render_path(const gl_report& report) {
  render_choice choice{.gl = gl_kind_of(report), .environment = {}};
  if (choice.gl == gl_kind::hardware) return choice;
  // GTK's GL renderer on software GL costs a second or so and a hundred MiB at
  // start; cairo draws the same window without it.
  if (!report.gsk_renderer) choice.environment.emplace_back("GSK_RENDERER", "cairo");
  // WebKit's compositing on software GL costs as much again in its web
  // process; a user who forced compositing keeps it.
  if (!report.webkit_disable_compositing_mode && !report.webkit_force_compositing_mode)
    choice.environment.emplace_back("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
  // With cairo drawing the window and WebKit not compositing, nothing uses
  // GDK's GL, yet GDK sets it up on llvmpipe when it opens the display (0.1 s
  // here). Its switch is GDK_DEBUG=gl-disable up to GTK 4.14; later versions
  // moved it, and are left as they are.
  bool cairo = !report.gsk_renderer || *report.gsk_renderer == "cairo";
  bool composited = report.webkit_disable_compositing_mode
                        ? report.webkit_disable_compositing_mode->empty() || *report.webkit_disable_compositing_mode == "0"
                        : report.webkit_force_compositing_mode.has_value();
  bool gdk_debug_switch = report.gtk_major == 4 && report.gtk_minor < 16;
  if (cairo && !composited && !report.gdk_debug && gdk_debug_switch)
    choice.environment.emplace_back("GDK_DEBUG", "gl-disable");
  return choice;
}

gl_report read_gl_report(const std::filesystem::path& dev_dri, const std::filesystem::path& sys_class_drm,
                         const std::function<const char*(const char*)>& getenv) {
  namespace fs = std::filesystem;
  gl_report report;
  std::error_code ec;
  for (fs::directory_iterator it(dev_dri, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with("renderD")) continue;
    render_node node{.name = name, .driver = {}, .usable = ::access(it->path().c_str(), R_OK | W_OK) == 0};
    std::error_code link_ec;
    fs::path driver = fs::read_symlink(sys_class_drm / name / "device" / "driver", link_ec);
    if (!link_ec) node.driver = driver.filename().string();
    report.render_nodes.push_back(std::move(node));
  }
  std::ranges::sort(report.render_nodes, {}, &render_node::name);
  report.libgl_always_software = variable(getenv, "LIBGL_ALWAYS_SOFTWARE");
  report.gallium_driver = variable(getenv, "GALLIUM_DRIVER");
  report.gsk_renderer = variable(getenv, "GSK_RENDERER");
  report.webkit_disable_compositing_mode = variable(getenv, "WEBKIT_DISABLE_COMPOSITING_MODE");
  report.webkit_force_compositing_mode = variable(getenv, "WEBKIT_FORCE_COMPOSITING_MODE");
  report.gdk_debug = variable(getenv, "GDK_DEBUG");
  return report;
}

gl_report read_gl_report() {
  return read_gl_report("/dev/dri", "/sys/class/drm", [](const char* name) { return std::getenv(name); });
}

}  // namespace shell
