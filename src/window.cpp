#include "src/window.h"

#include "src/navigation.h"

namespace {

shell::result<url::url_record> parse_fixed(const char* text) {
  auto parsed = url::parse(text);
  if (!parsed) return shell::fail(std::string(parsed.error().message()));
  return std::move(*parsed);
}

}  // namespace

shell::result<> setup_main_window(shell::app& application) {
  shell::app_handle handle = application.handle();
  auto sign_in = parse_fixed(desktop_sign_in_url);
  if (!sign_in) return std::unexpected(sign_in.error());
  auto base = parse_fixed(platform_base_url);
  if (!base) return std::unexpected(base.error());

  auto window = shell::window_builder(application, main_window_label, std::move(*base))
                    .title(main_window_title)
                    .content_size(main_window_size.width, main_window_size.height)
                    .min_content_size(main_window_min_size.width, main_window_min_size.height)
                    .disable_drag_drop_handler()
                    .on_navigation(navigation_hook(std::move(handle), std::move(*sign_in)))
                    .on_new_window(new_window_hook())
                    .build();
  if (!window) return std::unexpected(window.error());
  return {};
}
