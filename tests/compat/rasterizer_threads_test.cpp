// How many threads the software rasterizer is given under an address-space limit: the rule, and
// that it is applied only where the process is bounded and the user has not chosen.
#include "compat/gl/rasterizer_threads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>

#include "tests/compat/scoped_env.h"
#include "tests/support/byte_units.h"

namespace {

using compat_gl::RasterizerThreadsFor;

// With the measured costs: the driver without threads takes 256 MiB and its first threads' scenes
// 192 MiB; each thread a 64 MiB arena and its stack, two threads for each that LP_NUM_THREADS
// counts.
TEST(RasterizerThreads, AreWhatTheLimitLeavesRoomFor) {
  const struct {
    const char* name;
    uint64_t limit, used, stack;
    unsigned processors, threads;
  } cases[] = {
      {"the driver alone does not fit", 400, 193, 8, 8, 0},
      {"room for the driver, not for a thread", 700, 193, 8, 8, 0},
      {"just one: 900 - 193 - 448 = 259, one pair 144", 900, 193, 8, 8, 1},
      {"five", 1400, 193, 8, 8, 5},
      {"what the process holds counts", 1400, 900, 8, 8, 0},
      {"smaller stacks, more threads: 409 / 132", 1050, 193, 2, 8, 3},
      {"same with 8 MiB stacks: 409 / 144", 1050, 193, 8, 8, 2},
      {"never more than the processors", 64 << 10, 193, 8, 8, 8},
      {"one processor: Mesa starts none", 64 << 10, 193, 8, 0, 0},
      {"a limit below what is used", 100, 193, 8, 8, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RasterizerThreadsFor(c.limit * kMiB, c.used * kMiB, c.processors, c.stack * kMiB),
              c.threads)
        << c.name;
}

// In a child: optionally a limit on the address space, then the fit; the child's exit code is
// the LP_NUM_THREADS it leaves (100 when unset, 102 when empty).
void FitAndExit(rlim_t limit) {
  if (limit != RLIM_INFINITY) {
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(101);
  }
  compat_gl::FitRasterizerThreadsToAddressSpace();
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::_Exit(!threads ? 100 : !*threads ? 102 : std::atoi(threads));
}

// A limit `bytes` above the address space this process has mapped now.
rlim_t InUsePlus(uint64_t bytes) { return rlim_t(compat_gl::AddressSpaceInUse() + bytes); }

TEST(RasterizerThreadsDeathTest, AreSetOnlyUnderALimitAndNeverOverTheUsersChoice) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    ScopedEnv unset("LP_NUM_THREADS", nullptr);
    EXPECT_EXIT(FitAndExit(RLIM_INFINITY), testing::ExitedWithCode(100), "")
        << "no limit: Mesa's own default";
    EXPECT_EXIT(FitAndExit(InUsePlus(300 * kMiB)), testing::ExitedWithCode(0), "")
        << "room for the driver only: it draws on the calling thread";
  }
  {
    ScopedEnv named("LP_NUM_THREADS", "");
    EXPECT_EXIT(FitAndExit(InUsePlus(300 * kMiB)), testing::ExitedWithCode(0), "")
        << "the empty name given at load is the library's own, and takes the count";
  }
  ScopedEnv chosen("LP_NUM_THREADS", "5");
  EXPECT_EXIT(FitAndExit(InUsePlus(300 * kMiB)), testing::ExitedWithCode(5), "")
      << "the user's choice stands";
}

}  // namespace
