// What a navigation costs the policy: parsing a URL and asking all three
// predicates of it, per URL, on the WPT parser cases and on the URLs the
// window really meets.
//
//   build/<preset>/bench/url_classify [--benchmark_filter=...]
//
// `per_url` is the figure to read (in seconds, "n" for nanoseconds): the CPU
// time of one parse plus the three predicates, averaged over the set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/navigation.h"
#include "url/url.h"

namespace {

struct test_url {
  std::string input;
  std::optional<url::url_record> base;
};

std::vector<test_url> wpt_urls() {
  const char* path = TARNWICKET_WPT_DIR "/urltestdata.json";
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  std::vector<test_url> urls;
  for (const auto& test : nlohmann::json::parse(in)) {
    if (!test.is_object()) continue;
    test_url t{test.at("input").get<std::string>(), std::nullopt};
    if (test.contains("base") && test.at("base").is_string()) {
      auto base = url::parse(test.at("base").get<std::string>());
      if (!base) continue;  // cases about an invalid base measure nothing of ours
      t.base = *base;
    }
    urls.push_back(std::move(t));
  }
  return urls;
}

const std::string challenge = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

// What the window meets: its own pages, the sign-in hand-off, Google's
// authorization request, and links off the origin.
const std::vector<std::string> navigation_urls = {
    "https://app.tarnwicket.pro/",
    "https://app.tarnwicket.pro/compose/new",
    "https://app.tarnwicket.pro/posts/8812345/edit?draft=1#media",
    "https://app.tarnwicket.pro/api/desktop/auth",
    "https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=" + challenge,
    "https://accounts.google.com/o/oauth2/v2/auth?client_id=284756019283-q0d2k7vn1s8fj3l2mrl5b0v7h6c9x1z4"
    ".apps.googleusercontent.com&redirect_uri=https%3A%2F%2Fapp.tarnwicket.pro%2Fapi%2Fauth%2Fcallback%2Fgoogle"
    "&response_type=code&scope=openid%20email%20profile%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fuserinfo.profile"
    "&state=eyJyZXR1cm5UbyI6Ii9jb21wb3NlL25ldyIsIm5vbmNlIjoiN2YzYzQxIn0&code_challenge=" + challenge +
    "&code_challenge_method=S256&access_type=offline&prompt=select_account%20consent&include_granted_scopes=true",
    "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s",
    "https://twitter.com/intent/tweet?text=Hello%20world&url=https%3A%2F%2Fexample.com%2F",
    "http://app.tarnwicket.pro/",
    "mailto:support@tarnwicket.pro?subject=Help",
};

struct classification {
  bool platform;
  bool google;
  bool handoff;
};

classification classify(const url::url_record& u) {
  return {is_platform_navigation(u), is_google_authorization(u), is_browser_handoff(u)};
}

void per_url(benchmark::State& state, std::size_t urls) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls));
  state.counters["per_url"] = benchmark::Counter(static_cast<double>(urls), benchmark::Counter::kIsIterationInvariantRate |
                                                                               benchmark::Counter::kInvert);
}

void wpt_parse_and_classify(benchmark::State& state) {
  const auto urls = wpt_urls();
  for (auto _ : state) {
    for (const auto& t : urls) {
      auto u = url::parse(t.input, t.base ? &*t.base : nullptr);
      if (u) benchmark::DoNotOptimize(classify(*u));
      benchmark::DoNotOptimize(u);
    }
  }
  per_url(state, urls.size());
}
BENCHMARK(wpt_parse_and_classify);

void navigation_parse_and_classify(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& input : navigation_urls) {
      auto u = url::parse(input);
      if (u) benchmark::DoNotOptimize(classify(*u));
      benchmark::DoNotOptimize(u);
    }
  }
  per_url(state, navigation_urls.size());
}
BENCHMARK(navigation_parse_and_classify);

// One URL at a time, to see what each kind costs.
void one_url(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    auto u = url::parse(input);
    if (u) benchmark::DoNotOptimize(classify(*u));
    benchmark::DoNotOptimize(u);
  }
  per_url(state, 1);
}
BENCHMARK_CAPTURE(one_url, platform_page, navigation_urls[1]);
BENCHMARK_CAPTURE(one_url, handoff, navigation_urls[4]);
BENCHMARK_CAPTURE(one_url, google_authorization, navigation_urls[5]);
BENCHMARK_CAPTURE(one_url, off_origin, navigation_urls[7]);

// The predicates alone, on URLs parsed beforehand.
void navigation_classify_only(benchmark::State& state) {
  std::vector<url::url_record> parsed;
  for (const auto& input : navigation_urls) {
    if (auto u = url::parse(input)) parsed.push_back(*u);
  }
  for (auto _ : state) {
    for (const auto& u : parsed) benchmark::DoNotOptimize(classify(u));
  }
  per_url(state, parsed.size());
}
BENCHMARK(navigation_classify_only);

}  // namespace

BENCHMARK_MAIN();
