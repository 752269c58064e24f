// The navigation decision on the URLs the window meets: one parse and the
// three predicates per URL, over bench/navigation_corpus.txt, over its URLs
// with ASCII hosts and over those with non-ASCII hosts.
//
//   build/<preset>/bench/navigation_decision [--corpus FILE] [benchmark flags]
//
// `per_url` is the figure to read: the CPU time of one decision, averaged over
// the set. bench/compare_navigation.py builds this program against an older
// parser as well and runs the two side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "src/navigation.h"
#include "url/url.h"

namespace {

struct corpus {
  std::vector<std::string> all;
  std::vector<std::string> ascii_hosts;
  std::vector<std::string> non_ascii_hosts;
};

// The bytes between "//" and the end of the authority, with any credentials
// and "%XX" escapes undone: enough to tell whether a host is ASCII without
// asking the parser under measurement.
std::string written_host(std::string_view input) {
  const std::size_t slashes = input.find("//");
  if (slashes == std::string_view::npos) return {};
  std::string_view authority = input.substr(slashes + 2);
  authority = authority.substr(0, authority.find_first_of("/\\?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string host;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '%' && i + 2 < authority.size()) {
      host += static_cast<char>(std::strtol(std::string(authority.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      host += authority[i];
    }
  }
  return host;
}

bool has_non_ascii_host(std::string_view input) {
  for (char c : written_host(input)) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

corpus read_corpus(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  corpus c;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    (has_non_ascii_host(line) ? c.non_ascii_hosts : c.ascii_hosts).push_back(line);
    c.all.push_back(line);
  }
  return c;
}

struct decision {
  bool platform;
  bool google;
  bool handoff;
};

void decide_all(benchmark::State& state, const std::vector<std::string>* urls) {
  for (auto _ : state) {
    for (const auto& input : *urls) {
      auto u = url::parse(input);
      if (u) {
        decision d{is_platform_navigation(*u), is_google_authorization(*u), is_browser_handoff(*u)};
        benchmark::DoNotOptimize(d);
      }
      benchmark::DoNotOptimize(u);
    }
  }
  const auto count = static_cast<double>(urls->size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls->size()));
  state.counters["urls"] = count;
  state.counters["per_url"] =
      benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = TARNWICKET_BENCH_DIR "/navigation_corpus.txt";
  // "--corpus FILE" is ours; the rest goes to Google Benchmark.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      path = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  static const corpus urls = read_corpus(path);
  benchmark::RegisterBenchmark("decision/all", decide_all, &urls.all);
  benchmark::RegisterBenchmark("decision/ascii_hosts", decide_all, &urls.ascii_hosts);
  benchmark::RegisterBenchmark("decision/non_ascii_hosts", decide_all, &urls.non_ascii_hosts);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
