// Which way the window and the page are drawn: through the GL driver, or in
// software without it. Decided once, before the toolkit starts, from what the
// system reports about its GL; a choice the user made for the toolkit or the
// web engine is left as it is.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

// One DRM render node, the device a GL driver draws through.
struct render_node {
  std::string name;    // "renderD128"
  std::string driver;  // the kernel driver bound to its device ("i915", "amdgpu", "vgem"); empty when unknown
  bool usable = true;  // this process may open it for reading and writing
};

// What the system reports before anything is drawn. A variable is nullopt
// when it is not set at all.
struct gl_report {
  std::vector<render_node> render_nodes;
  // Mesa's own switches, set by the user.
  std::optional<std::string> libgl_always_software;
  std::optional<std::string> gallium_driver;
  // The user's own choices for GTK and WebKit.
  std::optional<std::string> gsk_renderer;
  std::optional<std::string> webkit_disable_compositing_mode;
  std::optional<std::string> webkit_force_compositing_mode;
  std::optional<std::string> gdk_debug;
  // The GTK the program runs with (0.0 when unknown): GDK's switch for its
  // own GL is not the same in every version.
  unsigned gtk_major = 0;
  unsigned gtk_minor = 0;
};

enum class gl_kind { hardware, software };

struct render_choice {
  gl_kind gl = gl_kind::hardware;
  // Variables to set before the toolkit starts, in order; empty keeps every
  // default.
  std::vector<std::pair<std::string, std::string>> environment;
};

// Whether GL here runs on real hardware. Only a certain software report
// counts as software: where in doubt, the GL path stays.
gl_kind gl_kind_of(const gl_report& report);

// On software GL, GTK's cairo renderer and WebKit's non-composited path, each
// unless the user has set that variable (or forced compositing) already; and
// where both are in force, GDK without GL of its own, unless the user has set
// GDK_DEBUG.
render_choice choose_render_path(const gl_report& report);

// Reads the render nodes under `dev_dri` (their drivers from `sys_class_drm`)
// and the variables through `getenv`. Cheap: no GL is loaded. The GTK version
// is the caller's to fill in.
gl_report read_gl_report(const std::filesystem::path& dev_dri, const std::filesystem::path& sys_class_drm,
                         const std::function<const char*(const char*)>& getenv);

// The same for this process and this system.
gl_report read_gl_report();

}  // namespace shell
