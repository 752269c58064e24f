// The Web Platform Tests' URL conformance data, run the way the WPT harness
// runs it in a browser: urltestdata.json through the URL constructor,
// toascii.json and IdnaTestV2.json through "https://" + input + "/x".
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "url/url.h"

namespace {

using nlohmann::json;

// The data holds lone surrogates (\ud800 and the like), which a browser turns
// into U+FFFD when the string reaches the URL parser; they are turned into
// \ufffd here, since a C++ string of UTF-8 cannot hold them.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto escape_at = [&](std::size_t i) -> long {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    return std::stol(text.substr(i + 2, 4), nullptr, 16);
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    if (text[i + 1] != 'u') {
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    const long unit = escape_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long next = escape_at(i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 12;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) out += "\\ufffd";
    else out.append(text, i, 6);
    i += 6;
  }
  return out;
}

json load(const std::string& name) {
  const std::string path = std::string(TARNWICKET_WPT_DATA_DIR) + "/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "cannot read the WPT data file " << path;
    return json::array();
  }
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(replace_lone_surrogates(text.str()));
}

std::string describe(const json& test) {
  std::string text = "input " + test["input"].dump();
  if (test.contains("base") && !test["base"].is_null()) text += " with base " + test["base"].dump();
  return text;
}

TEST(WptUrlTestData, EveryCaseParsesAsExpected) {
  const json tests = load("urltestdata.json");
  for (const json& test : tests) {
    if (!test.is_object()) continue;  // a comment
    const std::string input = test["input"];
    std::optional<url::url_record> base;
    bool base_failed = false;
    if (!test["base"].is_null()) {
      auto parsed_base = url::parse(test["base"].get<std::string>());
      if (parsed_base) base = std::move(*parsed_base);
      else base_failed = true;
    }
    const auto result = base_failed ? std::unexpected(url::parse_error("invalid base"))
                                    : url::parse(input, base ? &*base : nullptr);
    if (test.value("failure", false)) {
      EXPECT_FALSE(result.has_value()) << describe(test) << ": expected failure, got " << result->href();
      continue;
    }
    if (!result) {
      ADD_FAILURE() << describe(test) << ": expected " << test["href"] << ", got failure ("
                    << result.error().message() << ")";
      continue;
    }
    const std::pair<const char*, std::string_view> components[] = {
        {"href", result->href()},         {"protocol", result->protocol()}, {"username", result->username()},
        {"password", result->password()}, {"host", result->host()},         {"hostname", result->hostname()},
        {"port", result->port()},         {"pathname", result->pathname()}, {"search", result->search()},
        {"hash", result->hash()},
    };
    for (const auto& [name, actual] : components) {
      EXPECT_EQ(test[name].get<std::string>(), actual) << describe(test) << ": " << name;
    }
  }
}

// Host cases: the host must come out as `output`, or the URL must fail.
void expect_hosts(const json& tests, const std::set<std::string>& not_expressible) {
  for (const json& test : tests) {
    if (!test.is_object()) continue;
    const std::string input = test["input"];
    if (not_expressible.contains(input)) continue;
    const auto result = url::parse("https://" + input + "/x");
    if (test["output"].is_null()) {
      EXPECT_FALSE(result.has_value()) << "ToASCII(" << test["input"] << "): expected failure, got " << result->host();
      continue;
    }
    const std::string output = test["output"];
    if (!result) {
      ADD_FAILURE() << "ToASCII(" << test["input"] << "): expected " << output << ", got failure ("
                    << result.error().message() << ")";
      continue;
    }
    EXPECT_EQ(output, result->host()) << "ToASCII(" << test["input"] << ")";
    EXPECT_EQ(output, result->hostname()) << "ToASCII(" << test["input"] << ")";
    EXPECT_EQ("/x", result->pathname()) << "ToASCII(" << test["input"] << ")";
    EXPECT_EQ("https://" + output + "/x", result->href()) << "ToASCII(" << test["input"] << ")";
  }
}

TEST(WptToAscii, EveryHostComesOutAsExpected) { expect_hosts(load("toascii.json"), {}); }

TEST(WptIdnaTestV2, EveryHostComesOutAsExpected) {
  // An empty host cannot be written into a URL: "https:///x" has host "x".
  expect_hosts(load("IdnaTestV2.json"), {""});
}

}  // namespace
