#include "shell/spelling.h"

#include <algorithm>

namespace shell {
namespace {

constexpr std::string_view c_locale_dictionary = "en_US";

bool is_c_locale(std::string_view tag) { return tag == "C" || tag == "POSIX"; }

}  // namespace

std::string_view dictionary_tag(std::string_view locale_name) {
  // language[_territory][.codeset][@modifier]
  return locale_name.substr(0, locale_name.find_first_of(".@"));
}

std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names,
                                            std::span<const std::string_view> dictionaries) {
  std::vector<std::string> languages;
  bool first = true;
  for (std::string_view name : locale_names) {
    std::string_view tag = dictionary_tag(name);
    if (tag.empty()) continue;
    bool chosen = first;
    first = false;
    if (is_c_locale(tag)) {
      if (!chosen) continue;
      tag = c_locale_dictionary;
    }
    if (std::ranges::find(dictionaries, tag) == dictionaries.end()) continue;
    if (std::ranges::find(languages, tag) != languages.end()) continue;
    languages.emplace_back(tag);
  }
  return languages;
}

}  // namespace shell
