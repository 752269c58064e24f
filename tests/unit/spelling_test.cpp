// The languages that spelling is checked in, from the user's locales and the
// dictionaries installed.
#include "shell/spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::string show(const std::vector<std::string>& languages) {
  if (languages.empty()) return "no spell checking";
  std::string shown = "checked in";
  for (const std::string& language : languages) shown += " " + language;
  return shown;
}

TEST(Spelling, DictionaryTagIsLanguageAndTerritory) {
  struct {
    std::string_view locale_name;
    std::string_view expected;
  } cases[] = {
      {"en_GB.UTF-8", "en_GB"},
      {"en_GB", "en_GB"},
      {"en.UTF-8", "en"},
      {"en", "en"},
      {"de_DE@euro", "de_DE"},
      {"sr_RS.UTF-8@latin", "sr_RS"},
      {"sr@latin", "sr"},
      {"C.UTF-8", "C"},
      {"POSIX", "POSIX"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shell::dictionary_tag(c.locale_name), c.expected) << "the tag of \"" << c.locale_name << "\"";
}

TEST(Spelling, TheUsersLanguagesThatHaveADictionaryInTheUsersOrder) {
  struct {
    const char* what;
    std::vector<std::string_view> locale_names;  // as g_get_language_names() gives them
    std::vector<std::string_view> dictionaries;
    std::vector<std::string> expected;
  } cases[] = {
      // The user's locales.
      {"LANG=en_GB.UTF-8, its dictionary installed",
       {"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"},
       {"en_GB", "en_US"},
       {"en_GB"}},
      {"a language's own dictionary, beside its territory's, each once",
       {"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"},
       {"en", "en_GB"},
       {"en_GB", "en"}},
      {"LANGUAGE=fr:de_AT: the user's order, not the dictionaries' nor the alphabet's",
       {"fr", "de_AT", "de", "C"},
       {"de_AT", "fr"},
       {"fr", "de_AT"}},
      {"the first language without a dictionary, the second with one",
       {"ga_IE.UTF-8", "ga_IE", "ga.UTF-8", "ga", "fr_FR", "fr", "C"},
       {"fr_FR", "en_US"},
       {"fr_FR"}},
      {"a modifier: the territory's dictionary",
       {"sr_RS.UTF-8@latin", "sr_RS@latin", "sr.UTF-8@latin", "sr@latin", "sr_RS.UTF-8", "sr_RS", "sr.UTF-8", "sr",
        "C"},
       {"sr_RS"},
       {"sr_RS"}},
      {"a locale with a modifier and no codeset",
       {"de_DE@euro", "de@euro", "de_DE", "de", "C"},
       {"de_DE"},
       {"de_DE"}},
      {"a locale named twice, with and without its codeset, checked once",
       {"pt_BR.UTF-8", "pt_BR", "pt_BR.UTF-8", "C"},
       {"pt_BR"},
       {"pt_BR"}},
      // Never a language the user did not choose.
      {"LANG=en_GB.UTF-8 with only American English: another variety, not the user's",
       {"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"},
       {"en_US"},
       {}},
      {"LANG=de_DE.UTF-8 with only American English: GLib's closing C is no choice of the user's",
       {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"},
       {"en_US"},
       {}},
      {"LANG=de_DE.UTF-8 with German and American English: German alone",
       {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"},
       {"de_DE", "en_US"},
       {"de_DE"}},
      // The C locale.
      {"LANG=C.UTF-8 with American English", {"C.UTF-8", "C", "C"}, {"de_DE", "en_US"}, {"en_US"}},
      {"LANG=C with American English", {"C"}, {"en_US"}, {"en_US"}},
      {"LC_ALL=POSIX with American English", {"POSIX"}, {"en_US"}, {"en_US"}},
      {"LANG=C.UTF-8 without American English", {"C.UTF-8", "C", "C"}, {"en_GB", "de_DE"}, {}},
      {"LANGUAGE=C:fr: the C locale chosen first", {"C", "fr", "C"}, {"fr", "en_US"}, {"en_US", "fr"}},
      // No dictionary at all, or no locale.
      {"no dictionary installed", {"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {}, {}},
      {"no dictionary installed, the C locale", {"C.UTF-8", "C", "C"}, {}, {}},
      {"no locale names", {}, {"en_US"}, {}},
  };
  for (const auto& c : cases) {
    auto got = shell::spelling_languages(c.locale_names, c.dictionaries);
    EXPECT_EQ(got, c.expected) << c.what << ": expected " << show(c.expected) << ", came " << show(got);
  }
}

}  // namespace
