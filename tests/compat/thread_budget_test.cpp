// How the address space that a limit leaves is divided between the software rasterizer's threads
// and the OpenCL runtime's workers: the rule, and that it is applied only where the process is
// bounded, only to the variables named at load, and never over the user's choice.
#include "compat/src/thread_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "compat_process.h"
#include "tests/compat/scoped_env.h"

namespace {

using namespace compat_threads;

// With the measured costs: the two runtimes and their work take 448 + 384 = 832 MiB; a count
// takes 2 x (stack + 64 + 32 MiB) of the rasterizer and stack + 68 + 32 MiB of PoCL, 316 MiB
// together with 8 MiB stacks.
TEST(ThreadBudget, GivesBothTheSameCountOfWhatTheLimitLeaves) {
  constexpr int kOwn = -1;   // the division's to choose
  constexpr int kNone = -2;  // a runtime the process will not start
  const struct {
    const char* name;
    uint64_t limit, used, stack;
    unsigned defaults[ThreadPoolCount];
    int chosen[ThreadPoolCount];
    unsigned counts[ThreadPoolCount];
  } cases[] = {
      {"neither runtime fits: the fewest each", 500, 200, 8, {8, 8}, {kOwn, kOwn}, {0, 1}},
      {"the runtimes, no count beside them: 1126 - 1032 = 94", 1126, 200, 8, {8, 8},
       {kOwn, kOwn}, {0, 1}},
      {"one each: 1434 - 1032 = 402", 1434, 200, 8, {8, 8}, {kOwn, kOwn}, {1, 1}},
      {"three each: 1016 / 316", 2048, 200, 8, {8, 8}, {kOwn, kOwn}, {3, 3}},
      {"what the process holds counts: 316 / 316", 2048, 900, 8, {8, 8}, {kOwn, kOwn}, {1, 1}},
      {"four each: 1528 / 316", 2560, 200, 8, {8, 8}, {kOwn, kOwn}, {4, 4}},
      {"smaller stacks, more threads: 1528 / 298", 2560, 200, 2, {8, 8}, {kOwn, kOwn}, {5, 5}},
      {"never more than the runtime's own", 64 << 10, 200, 8, {8, 6}, {kOwn, kOwn}, {8, 6}},
      {"one processor: Mesa starts no thread", 64 << 10, 200, 8, {0, 1}, {kOwn, kOwn}, {0, 1}},
      {"the user's threads come first: (1016 - 2 x 208) / 108", 2048, 200, 8, {8, 8}, {2, kOwn},
       {2, 5}},
      {"the user's workers come first: (1016 - 4 x 108) / 208", 2048, 200, 8, {8, 8}, {kOwn, 4},
       {2, 4}},
      {"both chosen: they stand, however little room", 500, 200, 8, {8, 8}, {3, 2}, {3, 2}},
      {"no OpenCL device: the rasterizer takes it all, 1434 - 648 = 786 / 208", 1434, 200, 8,
       {8, 8}, {kOwn, kNone}, {3, 1}},
  };
  for (const auto& c : cases) {
    PoolCount pools[ThreadPoolCount];
    for (int p = 0; p < ThreadPoolCount; ++p)
      pools[p] = {c.defaults[p], c.chosen[p] >= 0, unsigned(std::max(c.chosen[p], 0)),
                  c.chosen[p] == kNone};
    DivideThreads(c.limit * kMiB, c.used * kMiB, c.stack * kMiB, pools);
    EXPECT_EQ(pools[Rasterizer].count, c.counts[Rasterizer]) << c.name;
    EXPECT_EQ(pools[OpenClWorkers].count, c.counts[OpenClWorkers]) << c.name;
  }
}

// PoCL's device is made only where its runtime, a kernel build and one worker fit: 200 + 256 +
// 128 + 8 + 68 = 660 MiB.
TEST(ThreadBudget, OpenClWorkersNeedTheirRuntimeAndOneWorker) {
  EXPECT_TRUE(FewestFit(OpenClWorkers, 660 * kMiB, 200 * kMiB, 8 * kMiB));
  EXPECT_FALSE(FewestFit(OpenClWorkers, 659 * kMiB, 200 * kMiB, 8 * kMiB));
  EXPECT_TRUE(FewestFit(Rasterizer, 648 * kMiB, 200 * kMiB, 8 * kMiB)) << "no thread needed";
}

const char* Shown(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "unset";
}

// In a child: a limit on the address space unless `room` is 0 (`room` beyond what the child has
// mapped), the library's naming at load where `limitAtLoad`, then the rasterizer's division and
// PoCL's fit; prints both variables and the workers PoCL may start (0: no device).
void DivideAndExit(uint64_t room, bool limitAtLoad) {
  if (room != 0) {
    const rlim_t limit = rlim_t(AddressSpaceInUse() + room);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(101);
  }
  if (limitAtLoad) NameThreadCountsUnderALimit();
  DivideThreadBudget(0);
  const unsigned workers = CompatFitOpenClWorkers(0);
  std::fprintf(stderr, "LP_NUM_THREADS=%s POCL_MAX_PTHREAD_COUNT=%s workers=%u\n",
               Shown("LP_NUM_THREADS"), Shown("POCL_MAX_PTHREAD_COUNT"), workers);
  std::_Exit(0);
}

TEST(ThreadBudgetDeathTest, SetsOnlyTheVariablesNamedAtLoadAndNeverTheUsers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string processors = std::to_string(std::max(std::thread::hardware_concurrency(), 1u));
  const struct {
    const char* name;
    uint64_t roomMiB;  // 0: no limit
    bool limitAtLoad;
    const char* userThreads;  // LP_NUM_THREADS, or null
    const char* userWorkers;  // POCL_MAX_PTHREAD_COUNT, or null
    std::string shows;
  } cases[] = {
      {"no limit: the runtimes' own counts", 0, false, nullptr, nullptr,
       "LP_NUM_THREADS=unset POCL_MAX_PTHREAD_COUNT=unset workers=" + processors},
      {"a limit set after load: nothing named, so nothing added", 900, false, nullptr, nullptr,
       "LP_NUM_THREADS=unset POCL_MAX_PTHREAD_COUNT=unset workers=" + processors},
      {"room for the runtimes only: the rasterizer draws on the calling thread", 900, true,
       nullptr, nullptr, "LP_NUM_THREADS=0 POCL_MAX_PTHREAD_COUNT=1 workers=1"},
      {"room for two each: 832 + 2 x 316 and some", 1614, true, nullptr, nullptr,
       "LP_NUM_THREADS=2 POCL_MAX_PTHREAD_COUNT=2 workers=2"},
      {"the user's threads stand, the workers take the rest: (478 - 208) / 108", 1310, true, "1",
       nullptr, "LP_NUM_THREADS=1 POCL_MAX_PTHREAD_COUNT=2 workers=2"},
      {"the user's workers stand", 900, true, nullptr, "3",
       "LP_NUM_THREADS=0 POCL_MAX_PTHREAD_COUNT=3 workers=3"},
      {"no room for PoCL's runtime and a worker: no device", 400, true, nullptr, nullptr,
       "LP_NUM_THREADS=0 POCL_MAX_PTHREAD_COUNT=1 workers=0"},
  };
  for (const auto& c : cases) {
    ScopedEnv threads("LP_NUM_THREADS", c.userThreads);
    ScopedEnv workers("POCL_MAX_PTHREAD_COUNT", c.userWorkers);
    EXPECT_EXIT(DivideAndExit(c.roomMiB * kMiB, c.limitAtLoad), testing::ExitedWithCode(0),
                c.shows)
        << c.name;
  }
}

}  // namespace
