// The parser's time grows linearly with its input, including the shapes that
// make a naive parser quadratic: dot segments that pop the path, "@" signs
// that re-percent-encode the credentials read so far, tabs removed from the
// middle, very long queries and hosts. Each shape runs from 1 KiB to 1 MiB and
// Google Benchmark fits the times to O(N); a low RMS against that fit is what
// shows the growth is linear.
//
//   build/<preset>/bench/url_linear
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/url.h"

namespace {

// `prefix`, then `unit` repeated until the input is `size` bytes, then `suffix`.
std::string repeated(std::string_view prefix, std::string_view unit, std::string_view suffix, std::size_t size) {
  std::string s{prefix};
  while (s.size() + unit.size() + suffix.size() <= size) s += unit;
  s += suffix;
  return s;
}

void parse_input(benchmark::State& state, std::string_view prefix, std::string_view unit, std::string_view suffix) {
  const std::string input = repeated(prefix, unit, suffix, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto u = url::parse(input);
    benchmark::DoNotOptimize(u);
  }
  state.SetComplexityN(static_cast<std::int64_t>(input.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

#define LINEAR_SHAPE(name, prefix, unit, suffix)                                                       \
  BENCHMARK_CAPTURE(parse_input, name, prefix, unit, suffix)                                           \
      ->RangeMultiplier(4)                                                                             \
      ->Range(1 << 10, 1 << 20)                                                                        \
      ->Complexity(benchmark::oN)

LINEAR_SHAPE(dot_dot_segments, "https://app.tarnwicket.pro/", "a/../", "auth");
LINEAR_SHAPE(only_dot_dot, "https://app.tarnwicket.pro/", "../", "auth");
LINEAR_SHAPE(encoded_dot_dot, "https://app.tarnwicket.pro/a/", "%2e%2e/", "auth");
LINEAR_SHAPE(single_dots, "https://app.tarnwicket.pro/", "./", "auth");
LINEAR_SHAPE(backslash_segments, "https://app.tarnwicket.pro", "\\seg", "");
LINEAR_SHAPE(long_query, "https://app.tarnwicket.pro/api/desktop/auth?", "step=browser&", "x=1");
LINEAR_SHAPE(long_fragment, "https://app.tarnwicket.pro/#", "a b<", "");
LINEAR_SHAPE(many_at_signs, "https://", "a@", "app.tarnwicket.pro/");
LINEAR_SHAPE(long_password, "https://user:", "p%40ss:", "@app.tarnwicket.pro/");
LINEAR_SHAPE(tabs_inside, "https://app.tarnwicket.pro/", "a\t", "");
LINEAR_SHAPE(spaces_encoded, "https://app.tarnwicket.pro/", " ", "end");
LINEAR_SHAPE(ipv6_like, "https://[", "1:", "]/");
LINEAR_SHAPE(long_host_labels, "https://", "abcdefghijklmnopqrstuvwxyz.", "pro/");
LINEAR_SHAPE(long_host_one_label, "https://", "a", ".pro/");
LINEAR_SHAPE(long_unicode_host, "https://", "\xc3\xa9t\xc3\xa9.", "pro/");
LINEAR_SHAPE(percent_encoded_host, "https://", "%61", ".pro/");
LINEAR_SHAPE(long_opaque_path, "mailto:", "a b", "");

}  // namespace

BENCHMARK_MAIN();
