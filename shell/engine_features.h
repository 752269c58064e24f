// What the shell asks of a web engine that some of its versions may lack.
// Nothing here may end the application at its first window: a preference the
// engine has no setter for is left as the engine has it, and a drag method the
// engine does not implement is answered by the shell.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// A preference that WebKit on macOS has without a public property, set by
// key-value coding.
struct keyed_preference {
  std::string_view key;
  bool value = false;
};

// Developer extras (the context menu's inspector entry) and picture in
// picture; full screen by key only where WebKit lacks its public property.
inline constexpr keyed_preference developer_extras{"developerExtrasEnabled", true};
inline constexpr keyed_preference picture_in_picture{"allowsPictureInPictureMediaPlayback", true};
inline constexpr keyed_preference full_screen{"fullScreenEnabled", true};

// The setters key-value coding looks for, in its order: set<Key>: and _set<Key>:.
std::array<std::string, 2> key_value_setters(std::string_view key);

// The preferences that may be set by key: those for which the object answers
// one of the setters. Setting a key that has none throws, which no caller
// could recover from.
std::vector<keyed_preference> settable_preferences(std::span<const keyed_preference> wanted,
                                                   const std::function<bool(std::string_view selector)>& answers);

// A drag over the web view. The shell takes file drags itself when its
// drag-and-drop handler is on; anything else goes to the engine's own drag
// handling, when the engine implements that drag method, and is refused when
// it does not.
enum class drag_answer { take_file, pass_to_engine, refuse };

drag_answer decide_drag(bool shell_takes_file_drags, bool carries_files, bool engine_implements);

}  // namespace shell
