// Faults the check of the macOS app's C++ must refuse, one per NEWER_<case>:
// calls that a Mac at the deployment target does not have. Each is otherwise
// correct code that builds and runs on Linux.
#include <charconv>
#include <format>
#include <string>

#if defined(NEWER_to_chars)
std::string shortest(double value) {
  char digits[32];
  auto written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}
#endif

#if defined(NEWER_format)
// No floating point in sight: std::format itself carries the formatter of
// every argument type, floating point among them.
std::string label(int count) { return std::format("{} windows", count); }
#endif

#if defined(NEWER_unguarded)
// As Apple's headers mark a function that came with macOS 13.
extern "C" int tarnwicket_newer_call() __attribute__((availability(macos, introduced = 13.0)));
int call_it() { return tarnwicket_newer_call(); }
#endif
