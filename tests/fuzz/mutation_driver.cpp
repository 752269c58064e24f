// A small, deterministic driver for the URL fuzz target, for builds without
// libFuzzer: it runs the WPT parser cases (input, then "\n" and the base) and
// a few navigation URLs, then the given number of mutants of them (byte
// changes, URL tokens, erased and repeated ranges, splices). Under
// AddressSanitizer and UndefinedBehaviorSanitizer this is the sanitizer smoke
// test of the regular test run.
//
//   url_fuzz_smoke [--iterations N] [--seed S] [--wpt urltestdata.json]
//   url_fuzz_smoke FILE...     replays saved inputs (e.g. crash files)
//   url_fuzz_smoke [--wpt urltestdata.json] --export DIR
//                              writes the seeds as files, a corpus for libFuzzer
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

const std::vector<std::string> navigation_seeds = {
    "https://app.tarnwicket.pro/",
    "https://app.tarnwicket.pro/api/desktop/auth",
    "https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_AbCd",
    "HTTPS://:@APP.TARNWICKET.PRO:443/api/desktop/./auth?&st%65p=browser&&challenge=%41bCdEfGhIjKlMnOpQrStUvWxYz0123456789-_AbCd&",
    "https://accounts.google.com/o/oauth2/v2/auth?client_id=1.apps.googleusercontent.com&redirect_uri=https%3A%2F%2Fapp."
    "tarnwicket.pro%2F&response_type=code&scope=openid%20email&code_challenge=x&code_challenge_method=S256#frag",
    "https://\xef\xbd\x81pp.tarnwicket.pro\xe3\x80\x82/o/oauth2/auth",
    "https://user:pass@[::ffff:127.0.0.1]:0443/\\api\\desktop\\%2e%2e/auth?step=browser&challenge=a+b#",
    "https://0x7f.0.0.01:8443/a/b/../../c?x=1&x=2",
    "../api/desktop/auth?step=browser\nhttps://app.tarnwicket.pro/settings/page?x#y",
    "//accounts.google.com\\o\\oauth2\\auth\nhttps://app.tarnwicket.pro/",
    "non-special://h\xc3\xa9st:99/p a t h?q u#f r\nfoo:opaque",
    "file:///C:/dir/../x?y#z",
    "blob:https://app.tarnwicket.pro/x",
};

const std::vector<std::string> tokens = {
    "/", "\\", ".", "..", "%2e", "%2E%2e", "%", "%41", "%zz", "%00", "%ff", "@", ":", "::", "?", "#", "&", "=", "+",
    "[", "]", "[::1]", ":443", ":0443", ":65536", "xn--", "xn--zca", "0x", "0x7f", "127.0.0.1", " ", "\t", "\r", "\n",
    std::string(1, '\0'), "\x1f", "\x7f", "\xc3\xa9", "\xc3\x9f", "\xc2\xad", "\xe2\x80\x8d", "\xe3\x80\x82", "\xef\xbd\x81",
    "\xef\xbf\xbd", "\xf0\x9f\x98\x80", "\xed\xa0\x80", "\xff", "https:", "http://", "file:", "//", "step=browser",
    "challenge=", "app.tarnwicket.pro", "accounts.google.com", "/o/oauth2/v2/auth", "/api/desktop/auth",
};

class mutator {
public:
  explicit mutator(std::uint64_t seed) : random_(seed) {}

  std::string mutate(const std::vector<std::string>& corpus) {
    std::string s = pick(corpus);
    std::size_t rounds = 1 + below(4);
    for (std::size_t i = 0; i < rounds; i++) step(s, corpus);
    return s;
  }

private:
  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  const std::string& pick(const std::vector<std::string>& items) { return items[below(items.size())]; }

  void step(std::string& s, const std::vector<std::string>& corpus) {
    std::size_t at = below(s.size() + 1);
    switch (below(8)) {
      case 0:
        if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1u << below(8));
        break;
      case 1:
        s.insert(at, 1, static_cast<char>(below(256)));
        break;
      case 2:
      case 3:
        s.insert(at, pick(tokens));
        break;
      case 4:
        s.erase(at, 1 + below(8));
        break;
      case 5: {
        std::string piece = s.substr(at, 1 + below(16));
        s.insert(at, piece);
        break;
      }
      case 6: {
        const std::string& other = pick(corpus);
        s = s.substr(0, at) + other.substr(below(other.size() + 1));
        break;
      }
      default:
        if (!s.empty()) s[below(s.size())] = pick(tokens).front();
        break;
    }
    if (s.size() > 4096) s.resize(4096);
  }

  std::mt19937_64 random_;
};

std::vector<std::string> wpt_seeds(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::vector<std::string> seeds;
  for (const auto& test : nlohmann::json::parse(in)) {
    if (!test.is_object()) continue;
    std::string seed = test.at("input").get<std::string>();
    if (test.contains("base") && test.at("base").is_string()) seed += "\n" + test.at("base").get<std::string>();
    seeds.push_back(std::move(seed));
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t iterations = 100000;
  std::uint64_t seed = 1;
  std::vector<std::string> corpus = navigation_seeds;
  std::vector<std::string> replay;
  std::string export_dir;
  for (int i = 1; i < argc; i++) {
    std::string_view arg = argv[i];
    if ((arg == "--iterations" || arg == "--seed" || arg == "--wpt" || arg == "--export") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--iterations") iterations = std::stoull(value);
      else if (arg == "--seed") seed = std::stoull(value);
      else if (arg == "--export") export_dir = value;
      else for (auto& s : wpt_seeds(value)) corpus.push_back(std::move(s));
    } else {
      replay.emplace_back(arg);
    }
  }

  if (!export_dir.empty()) {
    std::filesystem::create_directories(export_dir);
    for (std::size_t i = 0; i < corpus.size(); i++) {
      std::ofstream(std::filesystem::path(export_dir) / ("seed-" + std::to_string(i)), std::ios::binary) << corpus[i];
    }
    std::printf("wrote %zu seeds to %s\n", corpus.size(), export_dir.c_str());
    return 0;
  }

  if (!replay.empty()) {
    for (const auto& path : replay) {
      std::ifstream in(path, std::ios::binary);
      std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      run(data);
      std::printf("%s: no property violated\n", path.c_str());
    }
    return 0;
  }

  for (const auto& input : corpus) run(input);
  mutator m(seed);
  for (std::size_t i = 0; i < iterations; i++) run(m.mutate(corpus));
  std::printf("%zu seeds and %zu mutants: no sanitizer report and no property violated\n", corpus.size(), iterations);
  return 0;
}
