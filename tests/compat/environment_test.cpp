// Environment variables named while the process has one thread: a name takes only where the
// environment has none (the user's value is kept), and only what was named can be replaced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "compat_process.h"
#include "tests/compat/scoped_env.h"

namespace {

std::string ValueOf(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "(unset)";
}

TEST(NamedVariables, TheUsersValueIsNeitherNamedNorReplaced) {
  ScopedEnv user("KELDA_TEST_USERS_VARIABLE", "the user's");
  EXPECT_EQ(CompatNameVariable("KELDA_TEST_USERS_VARIABLE", "ours"), 0);
  EXPECT_EQ(CompatReplaceNamedVariable("KELDA_TEST_USERS_VARIABLE", "ours"), 0);
  EXPECT_EQ(ValueOf("KELDA_TEST_USERS_VARIABLE"), "the user's");
}

TEST(NamedVariables, OnlyANamedVariableIsReplaced) {
  ScopedEnv restore("KELDA_TEST_NAMED_VARIABLE", nullptr);
  EXPECT_EQ(CompatReplaceNamedVariable("KELDA_TEST_NAMED_VARIABLE", "2"), 0)
      << "not named: a replacement would add it";
  EXPECT_EQ(ValueOf("KELDA_TEST_NAMED_VARIABLE"), "(unset)");
  EXPECT_EQ(CompatNameVariable("KELDA_TEST_NAMED_VARIABLE", ""), 1);
  EXPECT_EQ(ValueOf("KELDA_TEST_NAMED_VARIABLE"), "");
  EXPECT_EQ(CompatReplaceNamedVariable("KELDA_TEST_NAMED_VARIABLE", "2"), 1);
  EXPECT_EQ(ValueOf("KELDA_TEST_NAMED_VARIABLE"), "2");
  EXPECT_EQ(CompatNameVariable("KELDA_TEST_NAMED_VARIABLE", "3"), 0) << "named already";
  EXPECT_EQ(ValueOf("KELDA_TEST_NAMED_VARIABLE"), "2");
}

// Adding a variable while other threads run is what naming avoids: a named variable that has
// been removed since stays removed.
TEST(NamedVariables, AReplacementNeverAddsAVariable) {
  ScopedEnv restore("KELDA_TEST_REMOVED_VARIABLE", nullptr);
  EXPECT_EQ(CompatNameVariable("KELDA_TEST_REMOVED_VARIABLE", "1"), 1);
  unsetenv("KELDA_TEST_REMOVED_VARIABLE");
  EXPECT_EQ(CompatReplaceNamedVariable("KELDA_TEST_REMOVED_VARIABLE", "2"), 0);
  EXPECT_EQ(ValueOf("KELDA_TEST_REMOVED_VARIABLE"), "(unset)");
}

}  // namespace
