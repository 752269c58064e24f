// Spelling checked as the user types, in the user's own languages. Linux
// names the languages itself: the user's locales, as the system orders them,
// each checked where a dictionary for it is installed. macOS leaves the
// choice to its own spell checker, which follows the user's languages.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The spell checker's tag for a locale name: the language and territory,
// without the codeset or the modifier ("en_GB.UTF-8" is "en_GB",
// "sr_RS.UTF-8@latin" is "sr_RS", "C.UTF-8" is "C").
std::string_view dictionary_tag(std::string_view locale_name);

// The languages to check spelling in: the user's locale names, most wanted
// first as the system lists them (GLib's g_get_language_names()), reduced to
// dictionary tags, each once, in that order, and kept only where one of
// `dictionaries` (the installed dictionaries' tags) is exactly that tag.
// Another variety of a language is another language: an en_GB user is not
// checked against en_US. The C (or POSIX) locale is American English, where
// that dictionary is installed, but only when the user chose it, that is,
// when it leads the list: GLib ends every list with C. Empty when none of the
// user's languages has a dictionary: spelling is then not checked at all.
std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names,
                                            std::span<const std::string_view> dictionaries);

}  // namespace shell
