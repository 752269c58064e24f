#include "shell/startup_trace.h"

#ifdef TARNWICKET_TRACE_STARTUP
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace shell {
namespace {

double boot_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// When the kernel started this process, on the same clock (in its ticks,
// usually 10 ms): field 22 of /proc/self/stat, counted after the command name.
double exec_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto after_name = text.rfind(')');
  if (after_name == std::string::npos) return boot_clock_ms();
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return std::stod(field) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

void trace_startup(const char* mark) {
  static const double start = [] {
    double at = exec_ms();
    std::fprintf(stderr, "tarnwicket-trace %8.1f exec\n", 0.0);
    return at;
  }();
  std::fprintf(stderr, "tarnwicket-trace %8.1f %s\n", boot_clock_ms() - start, mark);
}

}  // namespace shell
#endif
