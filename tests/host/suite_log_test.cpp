// The host's log of suite acquisitions stays bounded over a long render: every frame acquires
// and releases suites, and only the latest entries are kept.
#include <gtest/gtest.h>

#include <string>

#include "host/lib/host_app.h"
#include "host/lib/suite_registry.h"
#include "sdk/ae_suites.h"

namespace {

TEST(SuiteLogTest, KeepsOnlyTheLatestEntries) {
  host::ResetHost();
  SPBasicSuite* basic = host::BasicSuite();
  const void* suite = nullptr;
  // Three times as many calls as the log keeps, the last pair on another suite.
  for (size_t k = 0; k < host::kSuiteLogLimit * 3 / 2; ++k) {
    ASSERT_EQ(basic->AcquireSuite(kPFUtilitySuite, kPFUtilitySuiteVersion4, &suite), 0);
    basic->ReleaseSuite(kPFUtilitySuite, kPFUtilitySuiteVersion4);
  }
  ASSERT_EQ(basic->AcquireSuite(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &suite), 0);
  basic->ReleaseSuite(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1);

  const std::vector<std::string> log = host::SuiteLog();
  ASSERT_EQ(log.size(), host::kSuiteLogLimit);
  EXPECT_EQ(log[log.size() - 2], std::string("+") + kPFPixelFormatSuite);
  EXPECT_EQ(log.back(), std::string("-") + kPFPixelFormatSuite);
  EXPECT_EQ(log.front(), std::string("+") + kPFUtilitySuite);
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

}  // namespace
