#include "shell/accessibility.h"

#include <string_view>

namespace shell {
namespace {

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n\f\v";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string with_name(std::string_view name, std::string_view what, std::string_view alone) {
  if (name.empty()) return std::string(alone);
  return std::string(name) + " " + std::string(what);
}

}  // namespace

accessible_names accessible_names_for(const context& ctx) {
  std::string_view product = trimmed(ctx.app.product_name);
  return {
      .application = product.empty() ? ctx.app.identifier : std::string(product),
      .web_view = with_name(product, "content", "Web content"),
      .menu_bar = "Application menu",
      .icon = with_name(product, "icon", "Application icon"),
  };
}

}  // namespace shell
