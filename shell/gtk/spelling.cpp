// Spelling checked as the user types: WebKitGTK's spell checker, given the
// user's languages that have an installed dictionary. WebKit checks with
// Enchant, so Enchant is asked which dictionaries there are.
#include <enchant.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/gtk_platform.h"
#include "shell/spelling.h"
#include "shell/startup_trace.h"

namespace shell::gtk {
namespace {

std::vector<std::string> installed_dictionaries() {
  std::unique_ptr<EnchantBroker, decltype(&enchant_broker_free)> broker(enchant_broker_init(), enchant_broker_free);
  std::vector<std::string> tags;
  if (!broker) return tags;
  enchant_broker_list_dicts(
      broker.get(),
      +[](const char* const tag, const char* const, const char* const, const char* const, void* data) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(tag);
      },
      &tags);
  return tags;
}

void set_spell_checking(WebKitWebContext* context) {
  std::vector<std::string_view> locale_names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name) locale_names.emplace_back(*name);
  std::vector<std::string> installed = installed_dictionaries();
  std::vector<std::string_view> dictionaries(installed.begin(), installed.end());
  std::vector<std::string> languages = spelling_languages(locale_names, dictionaries);
  // Without one of the user's languages WebKit's checker stays off: enabled
  // with no languages, it would check in a language of its own choosing.
  if (!languages.empty()) {
    std::vector<const gchar*> list;
    for (const std::string& language : languages) list.push_back(language.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
  }
  trace_startup("spelling set");
}

}  // namespace

void check_spelling(WebKitWebContext* context) {
  // WebKit loads each dictionary as it is given the languages, some 25 ms on
  // the main thread: once the first page has been asked for, not on the way
  // to it. WebKit hands the change to the web views it has made by then.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        set_spell_checking(WEBKIT_WEB_CONTEXT(data));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(context), g_object_unref);
}

}  // namespace shell::gtk
