#include "shell/fatal.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "shell/thread.h"

namespace {

TEST(FatalError, ReportNamesThreadAndPlaceThenMessageOnItsOwnLine) {
  auto where = std::source_location::current();
  std::string report = shell::fatal_report("main", "could not start Tarnwicket Preview: no display", where);
  std::string place = std::string(where.file_name()) + ":" + std::to_string(where.line());
  EXPECT_EQ(report, "fatal error in thread 'main' at " + place + ":\ncould not start Tarnwicket Preview: no display\n");
}

TEST(FatalErrorDeathTest, OnTheMainThreadEndsTheProcessWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(shell::fatal("could not start Tarnwicket Preview: boom"), testing::ExitedWithCode(101),
              "fatal error in thread 'main' at .*fatal_test.cpp:[0-9]+:\ncould not start Tarnwicket Preview: boom\n");
}

TEST(NamedThread, ReturnsTheBodysResultAndCarriesItsName) {
  auto thread = shell::spawn_named_thread("build-context", 8 * 1024 * 1024, [] { return shell::current_thread_name(); });
  ASSERT_TRUE(thread);
  auto name = std::move(*thread).join();
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "build-context");
}

TEST(NamedThread, FatalErrorOnTheThreadEndsOnlyThatThread) {
  testing::internal::CaptureStderr();
  auto thread = shell::spawn_named_thread("build-context", 8 * 1024 * 1024, []() -> int { shell::fatal("broken"); });
  ASSERT_TRUE(thread);
  auto joined = std::move(*thread).join();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(joined) << "a thread ended by a fatal error must not give a result";
  EXPECT_NE(err.find("fatal error in thread 'build-context' at "), std::string::npos) << err;
  EXPECT_NE(err.find(":\nbroken\n"), std::string::npos) << err;
}

TEST(NamedThread, RefusedStackSizeIsReportedAsAnOsError) {
  // A stack smaller than the system minimum is refused with EINVAL.
  auto thread = shell::spawn_named_thread("tiny", 1, [] { return 0; });
  ASSERT_FALSE(thread);
  EXPECT_EQ(thread.error(), EINVAL);
  EXPECT_EQ(shell::os_error_text(EINVAL), "Invalid argument (os error 22)");
}

}  // namespace
