// Prints the bridge script as the shell injects it, for the script's own tests:
//   print_bridge_script linux|macos WINDOW_LABEL WEBVIEW_LABEL
#include <cstdio>
#include <string_view>

#include "shell/bridge.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: print_bridge_script linux|macos WINDOW_LABEL WEBVIEW_LABEL\n", stderr);
    return 2;
  }
  auto system = std::string_view(argv[1]) == "macos" ? shell::host_system::macos : shell::host_system::linux;
  auto script = shell::bridge_user_script(argv[2], argv[3], system);
  std::fwrite(script.source.data(), 1, script.source.size(), stdout);
  return 0;
}
