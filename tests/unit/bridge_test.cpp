// The script bridge: what every call through it is answered, and how its
// script is put into pages.
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "page_script_call.h"

namespace {

shell::bridge_call call_of(std::string command) {
  return {.command = std::move(command),
          .current_url = "https://app.tarnwicket.pro/",
          .window_label = "main",
          .webview_label = "main"};
}

std::string not_allowed(const std::string& command) {
  return "Command " + command + " is not allowed: web content in window `main` is granted no permission for it";
}

TEST(Bridge, NamesThatAreNoCommandAreNotFound) {
  // A module's name alone, a wrong case or an unknown command of a known
  // module is no command of the shell's.
  for (std::string name : {"no_such_command", "", "window", "window.", ".close", "Window.close", "window.Close",
                           "window.close.now", "windowclose", "window close", "plugin:window|close"}) {
    EXPECT_EQ(shell::refuse_bridge_call(call_of(name)), "Command " + name + " not found") << "calling " << name;
  }
}

TEST(Bridge, EveryOwnCommandIsNotAllowed) {
  std::size_t modules = 0;
  for (const auto& module : shell::own_commands()) {
    ++modules;
    ASSERT_FALSE(module.commands.empty()) << module.module;
    for (std::string_view command : module.commands) {
      std::string name = std::string(module.module) + "." + std::string(command);
      EXPECT_EQ(shell::refuse_bridge_call(call_of(name)), not_allowed(name)) << "calling " << name;
    }
  }
  EXPECT_EQ(modules, 7u);
}

TEST(Bridge, CommandsTheScriptItselfCallsAreOwnCommands) {
  // The script's own behaviours (print, the inspector shortcut, drag regions,
  // events, paths) must meet "not allowed", never "not found".
  for (std::string name : {"webview.print", "webview.toggle_inspector", "window.start_dragging",
                           "window.toggle_maximize", "event.listen", "event.unlisten", "event.emit",
                           "path.resolve_directory", "path.join", "path.normalize", "path.dirname", "path.basename"}) {
    EXPECT_EQ(shell::refuse_bridge_call(call_of(name)), not_allowed(name)) << "calling " << name;
    EXPECT_NE(shell::bridge_user_script("main", "main", shell::host_system::linux).source.find("'" + name + "'"),
              std::string::npos)
        << name << " is not called by the script";
  }
}

TEST(Bridge, RefusalsNameTheCommandExactlyAsThePageGaveIt) {
  // The page's name arrives as UTF-16 code units; the refusal quotes all of
  // it, with each unpaired surrogate as U+FFFD (a USVString's conversion).
  struct name_case {
    std::u16string units;
    std::string refusal;
  };
  const std::vector<name_case> cases{
      {u"plain", "Command plain not found"},
      {std::u16string(u"a\0b", 3), std::string("Command a\0b not found", 21)},
      {std::u16string(u"window.close\0x", 14), std::string("Command window.close\0x not found", 32)},
      {std::u16string(u"\0", 1), std::string("Command \0 not found", 19)},
      {u"\xDC00" u"first", "Command \uFFFDfirst not found"},
      {u"last\xD800", "Command last\uFFFD not found"},
      {u"\xDC00\xD800", "Command \uFFFD\uFFFD not found"},  // a low before a high is no pair
      {u"\xD800\xD800\xDC00", "Command \uFFFD\U00010000 not found"},
      {u"caf\u00E9 \u2603 \U0001F600", "Command caf\u00E9 \u2603 \U0001F600 not found"},
  };
  for (const auto& c : cases) {
    auto name = shell::command_name_from_utf16(c.units);
    EXPECT_EQ(shell::refuse_bridge_call(call_of(name)), c.refusal)
        << "a name of " << c.units.size() << " code units, made into " << name;
  }
  // A name that merely begins with an own command is no command.
  EXPECT_EQ(shell::refuse_bridge_call(call_of(shell::command_name_from_utf16(std::u16string(u"window.close\0", 13)))),
            std::string("Command window.close\0 not found", 31));
}

TEST(Bridge, OwnCommandNamesFitTheScriptsNameLimit) {
  // The script refuses a longer name itself as "not found": that is the
  // native answer only while no command of the shell's is that long.
  for (const auto& module : shell::own_commands())
    for (std::string_view command : module.commands)
      EXPECT_LE(module.module.size() + 1 + command.size(), shell::bridge_call_limits.name_units)
          << module.module << "." << command;
}

TEST(Bridge, RepeatedCallsGetTheSameAnswerWhateverThePage) {
  auto first = shell::refuse_bridge_call(call_of("window.close"));
  auto elsewhere = call_of("window.close");
  elsewhere.current_url = "https://elsewhere.example/";
  EXPECT_EQ(shell::refuse_bridge_call(call_of("window.close")), first);
  EXPECT_EQ(shell::refuse_bridge_call(elsewhere), first);
}

TEST(BridgeScript, RunsInTheMainFrameOnlyBeforeThePagesScripts) {
  for (auto system : {shell::host_system::linux, shell::host_system::macos}) {
    auto script = shell::bridge_user_script("main", "main", system);
    EXPECT_TRUE(script.main_frame_only);
    EXPECT_TRUE(script.at_document_start);
    EXPECT_NE(script.source.find("\"__TARNWICKET__\""), std::string::npos);
    EXPECT_NE(script.source.find("\"__TARNWICKET_BRIDGE__\""), std::string::npos);
    EXPECT_NE(script.source.find("\"tarnwicketBridge\""), std::string::npos);
    EXPECT_NE(script.source.find("\"data-tarnwicket-drag-region\""), std::string::npos);
  }
}

TEST(BridgeScript, IsTheFileCalledWithTheSettingsItsOwnTestsUse) {
  // The script's tests in Node call shell/bridge.js with these settings; a
  // change on either side that the other does not follow fails here.
  std::ifstream file(std::string(TARNWICKET_SOURCE_DIR) + "/tests/bridge/shell_settings.json");
  const auto tested = nlohmann::json::parse(file, nullptr, false);
  ASSERT_TRUE(tested.is_object()) << "tests/bridge/shell_settings.json is not a JSON object";
  for (auto [system, name] : {std::pair{shell::host_system::linux, "linux"}, {shell::host_system::macos, "macos"}}) {
    auto source = shell::bridge_user_script("main", "main", system).source;
    auto settings = page_script_argument(source, "shell/bridge.js");
    ASSERT_FALSE(settings.is_discarded()) << name << ": the injected script is not shell/bridge.js called with JSON";
    EXPECT_EQ(settings, tested.value(name, nlohmann::json()))
        << name << ": the shell passes " << settings.dump() << ", which tests/bridge/shell_settings.json should hold";
  }
}

TEST(BridgeScript, InspectorShortcutFollowsTheSystem) {
  auto modifiers = [](shell::host_system system) {
    auto source = shell::bridge_user_script("main", "main", system).source;
    return page_script_argument(source, "shell/bridge.js").value("inspectorModifiers", nlohmann::json());
  };
  EXPECT_EQ(modifiers(shell::host_system::linux),
            nlohmann::json::parse(R"({"ctrlKey": true, "shiftKey": true, "altKey": false, "metaKey": false})"));
  EXPECT_EQ(modifiers(shell::host_system::macos),
            nlohmann::json::parse(R"({"ctrlKey": false, "shiftKey": false, "altKey": true, "metaKey": true})"));
}

TEST(BridgeScript, LabelsAreQuotedAsScriptStrings) {
  struct label_case {
    std::string label;
    std::string literal;
  };
  std::vector<label_case> cases{
      {"main", "\"main\""},
      {"a\"b", "\"a\\\"b\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nbreak", "\"line\\nbreak\""},
      {"</script><b>", "\"\\u003c/script>\\u003cb>\""},
      {"sep\u2028arator\u2029", "\"sep\\u2028arator\\u2029\""},
      {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},
  };
  for (const auto& c : cases) {
    auto source = shell::bridge_user_script(c.label, "view", shell::host_system::linux).source;
    EXPECT_NE(source.find("\"windowLabel\":" + c.literal + ","), std::string::npos)
        << "label " << c.label << " was not written as " << c.literal;
    auto settings = page_script_argument(source, "shell/bridge.js");
    EXPECT_EQ(settings.value("windowLabel", ""), c.label) << "label " << c.label << " came to the page otherwise";
    EXPECT_EQ(settings.value("webviewLabel", ""), "view");
  }
}

TEST(AssetScheme, ServesOnlyWhatTheTableHolds) {
  shell::asset_table empty;
  EXPECT_EQ(shell::answer_asset_request("/index.html", empty).status, 404);
  EXPECT_EQ(shell::answer_asset_request("/", empty).status, 404);

  shell::asset_table one;
  one.files["/app.js"] = {'1', ';'};
  auto found = shell::answer_asset_request("/app.js", one);
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.mime_type, "text/javascript");
  EXPECT_EQ(std::string(found.body.begin(), found.body.end()), "1;");
  EXPECT_EQ(shell::answer_asset_request("/app.js/", one).status, 404);
  EXPECT_EQ(shell::answer_asset_request("/APP.js", one).status, 404);
}

}  // namespace
