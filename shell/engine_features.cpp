#include "shell/engine_features.h"

namespace shell {

std::array<std::string, 2> key_value_setters(std::string_view key) {
  std::string capitalised(key);
  if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z')
    capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
  return {"set" + capitalised + ":", "_set" + capitalised + ":"};
}

std::vector<keyed_preference> settable_preferences(std::span<const keyed_preference> wanted,
                                                   const std::function<bool(std::string_view selector)>& answers) {
  std::vector<keyed_preference> settable;
  for (const keyed_preference& preference : wanted) {
    if (preference.key.empty()) continue;
    for (const std::string& setter : key_value_setters(preference.key)) {
      if (answers(setter)) {
        settable.push_back(preference);
        break;
      }
    }
  }
  return settable;
}

drag_answer decide_drag(bool shell_takes_file_drags, bool carries_files, bool engine_implements) {
  if (shell_takes_file_drags && carries_files) return drag_answer::take_file;
  return engine_implements ? drag_answer::pass_to_engine : drag_answer::refuse;
}

}  // namespace shell
