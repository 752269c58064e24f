#include "src/browser_handoff.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "shell/lifecycle.h"

namespace {

namespace fs = std::filesystem;

// A stand-in opener that writes each argument on a line of its own to `log`.
struct fake_opener {
  fs::path dir;
  fs::path script;
  fs::path log;

  explicit fake_opener(int exit_status) {
    char pattern[] = "/tmp/tarnwicket-opener-XXXXXX";
    dir = mkdtemp(pattern);
    script = dir / "opener";
    log = dir / "arguments";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << log.string()
                          << "'\nexit " << exit_status << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  ~fake_opener() { fs::remove_all(dir); }

  std::string arguments() const {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

url::url_record parsed(const char* text) {
  auto u = url::parse(text);
  EXPECT_TRUE(u) << text;
  return *u;
}

constexpr const char* challenge = "abcdefghijABCDEFGHIJ0123456789-_abcdefghij";

TEST(UrlOpener, GetsTheNormalisedUrlAsItsOnlyArgument) {
  fake_opener opener(0);
  std::string written = std::string("HTTPS://APP.TARNWICKET.PRO:443/api/desktop/auth?step=browser&challenge=") + challenge;
  testing::internal::CaptureStderr();
  run_url_opener(opener.script.c_str(), parsed(written.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(opener.arguments(),
            std::string("https://app.tarnwicket.pro/api/desktop/auth?step=browser&challenge=") + challenge + "\n");
}

TEST(UrlOpener, NonZeroExitIsNotReported) {
  fake_opener opener(1);
  testing::internal::CaptureStderr();
  run_url_opener(opener.script.c_str(), parsed("https://app.tarnwicket.pro/"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(opener.arguments(), "https://app.tarnwicket.pro/\n") << "the opener must have run";
}

TEST(UrlOpener, AnOpenerThatCannotStartGivesExactlyOneLine) {
  fake_opener opener(0);
  fs::permissions(opener.script, fs::perms::owner_read | fs::perms::owner_write);  // not executable
  struct {
    std::string path;
    const char* line;
  } cases[] = {
      {(opener.dir / "missing").string(),
       "Could not open Tarnwicket sign-in in the browser: No such file or directory (os error 2)\n"},
      {opener.script.string(), "Could not open Tarnwicket sign-in in the browser: Permission denied (os error 13)\n"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    run_url_opener(c.path.c_str(), parsed("https://app.tarnwicket.pro/"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.path;
  }
}

// The shell ignores or handles the quit signals, and a thread may block
// signals: an ignored signal outlives exec, and so does the mask. The opener
// must start as any program does.
TEST(UrlOpener, StartsWithDefaultSignalActionsAndNothingBlocked) {
  fake_opener opener(0);
  // What the opener's own process says of its signals, read before it does
  // anything else. (Not a shell: dash unblocks every signal as it starts.)
  fs::path status = opener.dir / "status";
  std::ofstream(opener.script) << "#!/usr/bin/python3\nimport shutil\nshutil.copy('/proc/self/status', '"
                               << status.string() << "')\n";
  fs::permissions(opener.script, fs::perms::owner_all);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before[std::size(shell::quit_signals)] = {};
  for (std::size_t i = 0; i < std::size(shell::quit_signals); ++i)
    sigaction(shell::quit_signals[i], &ignore, &before[i]);
  sigset_t blocked, mask_before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &mask_before);

  run_url_opener(opener.script.c_str(), parsed("https://app.tarnwicket.pro/"));

  pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
  for (std::size_t i = 0; i < std::size(shell::quit_signals); ++i)
    sigaction(shell::quit_signals[i], &before[i], nullptr);

  std::ifstream in(status);
  std::string line;
  std::map<std::string, unsigned long long> masks;
  while (std::getline(in, line))
    if (line.starts_with("SigBlk:") || line.starts_with("SigIgn:"))
      masks[line.substr(0, 6)] = std::stoull(line.substr(7), nullptr, 16);
  ASSERT_EQ(masks.size(), 2U) << "the opener did not run";
  EXPECT_EQ(masks["SigBlk"], 0U) << "the opener started with signals blocked";
  for (int number : shell::quit_signals)
    EXPECT_EQ(masks["SigIgn"] & (1ULL << (number - 1)), 0U) << "the opener started ignoring " << strsignal(number);
}

// A descriptor left open without close-on-exec (by us or by a library) must
// not live on in the opener, nor in the browser it starts; the standard
// streams go through as the program has them.
TEST(UrlOpener, StartsWithTheStandardStreamsAlone) {
  fake_opener opener(0);
  int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(leaked, 0);
  fs::path seen = opener.dir / "descriptors";
  std::ofstream(opener.script) << "#!/usr/bin/python3\nimport os\nstates = []\n"
                               << "for fd in (0, 1, 2, " << leaked << "):\n"
                               << "    try:\n        os.fstat(fd)\n        states.append(f'{fd} open\\n')\n"
                               << "    except OSError:\n        states.append(f'{fd} closed\\n')\n"
                               << "open('" << seen.string() << "', 'w').write(''.join(states))\n";
  fs::permissions(opener.script, fs::perms::owner_all);

  run_url_opener(opener.script.c_str(), parsed("https://app.tarnwicket.pro/"));
  ::close(leaked);

  std::string expected;
  for (int stream : {0, 1, 2})
    expected += std::to_string(stream) + (::fcntl(stream, F_GETFD) != -1 ? " open\n" : " closed\n");
  expected += std::to_string(leaked) + " closed\n";
  std::ifstream in(seen);
  std::string states((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(states.empty()) << "the opener did not run";
  EXPECT_EQ(states, expected) << "the opener's descriptors (a leaked one must be closed)";
}

}  // namespace
