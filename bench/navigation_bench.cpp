// What the navigation policy costs the user-interface thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "shell/app_state.h"
#include "shell/decisions.h"
#include "src/navigation.h"

namespace {

// A platform that does nothing, so only the decision itself is measured.
class idle_platform final : public shell::platform {
public:
  bool on_main_thread() const override { return true; }
  void post_to_main_thread(std::function<void()>) override {}
  shell::result<shell::window_id> create_window(shell::window_spec) override { return 1; }
  shell::result<> navigate(shell::window_id, const url::url_record&) override { return {}; }
  std::optional<std::string> running_app_name() const override { return std::nullopt; }
  shell::result<> install_menu(const shell::app_menu&) override { return {}; }
};

struct running_app {
  std::shared_ptr<shell::detail::app_state> state = std::make_shared<shell::detail::app_state>();
  std::optional<shell::app_handle> handle;
  running_app() {
    state->native = std::make_unique<idle_platform>();
    state->setup = [this](shell::app& a) -> shell::result<> {
      handle = a.handle();
      return {};
    };
    state->raise_ready(state);
  }
};

const std::string handoff =
    "https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=abcdefghijABCDEFGHIJ0123456789-_abcdefghijk";

// One navigation decision as the web view puts it: parse of the request URL, then the hook.
void navigation_decision(benchmark::State& state, const char* request_url) {
  running_app app;
  shell::navigation_hook hook = navigation_hook(*app.handle, *url::parse(desktop_sign_in_url));
  for (auto _ : state) {
    auto verdict = shell::decide_navigation({request_url, false}, hook);
    benchmark::DoNotOptimize(verdict);
  }
}
BENCHMARK_CAPTURE(navigation_decision, platform_page, "https://app.tarnwicket.pro/posts/1234?tab=drafts");
BENCHMARK_CAPTURE(navigation_decision, off_origin_link, "https://elsewhere.example/article/5?utm_source=x");
BENCHMARK_CAPTURE(navigation_decision, google_sign_in,
                  "https://accounts.google.com/o/oauth2/v2/auth?client_id=1234567890-abcdefghijklmnop.apps."
                  "googleusercontent.com&redirect_uri=https%3A%2F%2Fapp.tarnwicket.pro%2Fapi%2Fauth%2Fcallback%"
                  "2Fgoogle&response_type=code&scope=openid%20email%20profile&state=abcdef0123456789");

// The hand-off as the new-window hook's caller sees it: the hook's tests and
// the start of a thread (one that ends at once, in place of the opener's).
void start_idle_thread(url::url_record u) {
  std::thread([u = std::move(u)] { benchmark::DoNotOptimize(u.href().size()); }).detach();
}

void new_window_hook_on_handoff(benchmark::State& state) {
  auto parsed = *url::parse(handoff);
  new_window_hook hook(start_idle_thread);
  // Each request comes after the window of the one before, so each opens.
  auto now = handoff_repeats::clock::now();
  for (auto _ : state) {
    now += handoff_repeats::window;
    auto answer = hook.answer(parsed, {}, now);
    benchmark::DoNotOptimize(answer);
  }
}

// A burst of requests for a hand-off that was just opened: no thread starts.
void new_window_hook_on_repeated_handoff(benchmark::State& state) {
  auto parsed = *url::parse(handoff);
  new_window_hook hook(start_idle_thread);
  auto now = handoff_repeats::clock::now();
  hook.answer(parsed, {}, now);
  for (auto _ : state) {
    auto answer = hook.answer(parsed, {}, now);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(new_window_hook_on_repeated_handoff);
BENCHMARK(new_window_hook_on_handoff);

}  // namespace

BENCHMARK_MAIN();
