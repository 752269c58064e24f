// What the shell asks of a web engine that may lack it: preferences set by
// key, and drag methods passed on to the engine.
#include "shell/engine_features.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using shell::keyed_preference;

TEST(KeyedPreferences, SettersAreThoseKeyValueCodingLooksFor) {
  struct setter_case {
    std::string_view key;
    std::array<std::string, 2> setters;
  };
  const setter_case cases[] = {
      {"developerExtrasEnabled", {"setDeveloperExtrasEnabled:", "_setDeveloperExtrasEnabled:"}},
      {"fullScreenEnabled", {"setFullScreenEnabled:", "_setFullScreenEnabled:"}},
      {"URL", {"setURL:", "_setURL:"}},
      {"x", {"setX:", "_setX:"}},
  };
  for (const setter_case& c : cases) EXPECT_EQ(shell::key_value_setters(c.key), c.setters) << c.key;
}

std::vector<std::string_view> keys(const std::vector<keyed_preference>& preferences) {
  std::vector<std::string_view> found;
  for (const keyed_preference& p : preferences) found.push_back(p.key);
  return found;
}

// A preferences object is what it answers: a WebKit without a setter for a key
// must leave that preference alone rather than have key-value coding throw.
TEST(KeyedPreferences, OnlyThoseTheObjectHasASetterForAreSet) {
  const keyed_preference wanted[] = {shell::developer_extras, shell::picture_in_picture, shell::full_screen};
  struct object_case {
    const char* what;
    std::set<std::string, std::less<>> answers;
    std::vector<std::string_view> set;
  };
  const object_case cases[] = {
      {"WebKit's private setters",
       {"_setDeveloperExtrasEnabled:", "_setAllowsPictureInPictureMediaPlayback:", "_setFullScreenEnabled:"},
       {"developerExtrasEnabled", "allowsPictureInPictureMediaPlayback", "fullScreenEnabled"}},
      {"public setters",
       {"setDeveloperExtrasEnabled:", "setAllowsPictureInPictureMediaPlayback:", "setFullScreenEnabled:"},
       {"developerExtrasEnabled", "allowsPictureInPictureMediaPlayback", "fullScreenEnabled"}},
      {"no setter for full screen",
       {"_setDeveloperExtrasEnabled:", "_setAllowsPictureInPictureMediaPlayback:", "fullScreenEnabled"},
       {"developerExtrasEnabled", "allowsPictureInPictureMediaPlayback"}},
      {"a getter is no setter", {"developerExtrasEnabled", "isDeveloperExtrasEnabled"}, {}},
      {"no setter at all", {}, {}},
  };
  for (const object_case& c : cases) {
    auto answers = [&](std::string_view selector) { return c.answers.contains(selector); };
    EXPECT_EQ(keys(shell::settable_preferences(wanted, answers)), c.set) << c.what;
  }
}

TEST(Drags, FilesGoToTheShellOtherDragsToTheEngineWhenItHasTheMethod) {
  using enum shell::drag_answer;
  struct drag_case {
    bool shell_takes_file_drags;
    bool carries_files;
    bool engine_implements;
    shell::drag_answer expected;
  };
  const drag_case cases[] = {
      {true, true, true, take_file},        {true, true, false, take_file},
      {true, false, true, pass_to_engine},  {true, false, false, refuse},
      {false, true, true, pass_to_engine},  {false, true, false, refuse},
      {false, false, true, pass_to_engine}, {false, false, false, refuse},
  };
  for (const drag_case& c : cases)
    EXPECT_EQ(shell::decide_drag(c.shell_takes_file_drags, c.carries_files, c.engine_implements), c.expected)
        << "handler " << c.shell_takes_file_drags << ", files " << c.carries_files << ", engine implements "
        << c.engine_implements;
}

}  // namespace
