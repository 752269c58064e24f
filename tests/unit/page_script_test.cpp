#include "shell/page_script.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <string>

namespace {

std::string number_member(double value) { return shell::json_object().number("x", value).str(); }

// Numbers as JSON: the fewest digits that read back as the same value.
TEST(JsonNumber, ShortestTextThatReadsBackAsTheValue) {
  struct number_case {
    double value;
    const char* json;
  };
  const number_case cases[] = {
      {12.5, R"({"x":12.5})"},
      {40, R"({"x":40})"},
      {-0.5, R"({"x":-0.5})"},
      {-0.0, R"({"x":0})"},
      {1e15, R"({"x":1e+15})"},
      {123456789012345, R"({"x":123456789012345})"},
      {0.1, R"({"x":0.1})"},
      {1.0 / 3, R"({"x":0.3333333333333333})"},
      {123456789.125, R"({"x":123456789.125})"},
      {249.999, R"({"x":249.999})"},
      {1e21, R"({"x":1e+21})"},
      {1e-7, R"({"x":1e-07})"},
      {std::numeric_limits<double>::max(), R"({"x":1.7976931348623157e+308})"},
      {std::numeric_limits<double>::denorm_min(), R"({"x":5e-324})"},
      {1e-310, R"({"x":1e-310})"},
      {std::numeric_limits<double>::quiet_NaN(), R"({"x":null})"},
      {std::numeric_limits<double>::infinity(), R"({"x":null})"},
      {-std::numeric_limits<double>::infinity(), R"({"x":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_member(c.value), c.json) << "for the value " << c.value;
}

// A decimal comma, as a German desktop has it.
struct decimal_comma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// GTK sets the C locale from the user's settings, and a program may set the
// C++ one: a number the page reads stays JSON under either.
TEST(JsonNumber, SameTextWhateverTheLocale) {
  const std::string before = number_member(1234567.25);
  ASSERT_EQ(before, R"({"x":1234567.25})");

  const std::locale global = std::locale::global(std::locale(std::locale::classic(), new decimal_comma));
  const std::string under_cpp_locale = number_member(1234567.25);
  std::locale::global(global);
  EXPECT_EQ(under_cpp_locale, before) << "with a decimal comma in the C++ global locale";

  const std::string c_locale = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"}) {
    if (!std::setlocale(LC_NUMERIC, name)) continue;
    EXPECT_EQ(number_member(1234567.25), before) << "with LC_NUMERIC " << name;
  }
  std::setlocale(LC_NUMERIC, c_locale.c_str());
}

}  // namespace
