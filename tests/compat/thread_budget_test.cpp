// How the address space that a limit leaves is divided between the software rasterizer's threads
// and the OpenCL runtime's workers: each count read as its runtime reads it, the rule, and that
// it is applied only where the process is bounded, changes only the variables named at load and
// the user's counts that do not fit, and never adds a variable.
#include "compat/src/thread_budget.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "compat_process.h"
#include "tests/compat/scoped_env.h"

namespace {

using namespace compat_threads;

constexpr int kRefused = -1;

// Read off Mesa 22.3 and PoCL 3.1 here: the threads each started with the value set, on a
// machine of 4 processors unless the row says otherwise.
TEST(ThreadBudget, ReadsACountAsItsRuntimeDoes) {
  const struct {
    ThreadPool pool;
    const char* value;  // null: unset
    int count;          // or kRefused
    unsigned processors = 4;
  } cases[] = {
      {Rasterizer, nullptr, 4},
      {Rasterizer, nullptr, 0, 1},    // Mesa starts no thread on one processor
      {Rasterizer, nullptr, 32, 64},  // nor more than 32
      {Rasterizer, "", 4},            // a value without a number is unset
      {Rasterizer, "abc", 4},
      {Rasterizer, "-1", 32},         // 4294967295, held at its most
      {Rasterizer, "0", 0},
      {Rasterizer, "1", 1},
      {Rasterizer, "40", 32},
      {Rasterizer, "99999999999", 32},
      {Rasterizer, " 3", 3},
      {Rasterizer, "3abc", 3},
      {Rasterizer, "0x10", 16},
      {Rasterizer, "010", 8},
      {Rasterizer, "4294967297", 1},  // modulo 2^32
      {OpenClWorkers, nullptr, 4},
      {OpenClWorkers, nullptr, 1, 1},
      {OpenClWorkers, nullptr, 64, 64},
      {OpenClWorkers, "", kRefused},  // PoCL would start one worker for it
      {OpenClWorkers, "abc", kRefused},
      {OpenClWorkers, "-1", kRefused},  // PoCL crashes
      {OpenClWorkers, "0", 1},
      {OpenClWorkers, "1", 1},
      {OpenClWorkers, "40", 40},
      {OpenClWorkers, "99999999999", kRefused},  // past INT_MAX: PoCL crashes
      {OpenClWorkers, "2147483647", 2147483647},
      {OpenClWorkers, "2147483648", kRefused},
      {OpenClWorkers, " 3", 3},
      {OpenClWorkers, "3 ", 3},
      {OpenClWorkers, "3abc", kRefused},
      {OpenClWorkers, "0x10", kRefused},
      {OpenClWorkers, "+3", 3},  // atoi's sign
      {OpenClWorkers, " +3 ", 3},
      {OpenClWorkers, "+0", 1},
      {OpenClWorkers, "+2147483647", 2147483647},
      {OpenClWorkers, "+2147483648", kRefused},
      {OpenClWorkers, "+", kRefused},
      {OpenClWorkers, "++3", kRefused},
      {OpenClWorkers, "+ 3", kRefused},
      {OpenClWorkers, "-0", kRefused},
  };
  for (const auto& c : cases) {
    const std::optional<unsigned> count = CountOf(c.pool, c.value, c.processors);
    const std::string name = std::string(kThreadPoolRules[c.pool].variable) + "=" +
                             (c.value ? "\"" + std::string(c.value) + "\"" : "unset") + " on " +
                             std::to_string(c.processors) + " processors";
    if (c.count == kRefused)
      EXPECT_FALSE(count) << name;
    else
      EXPECT_EQ(count, std::optional<unsigned>(unsigned(c.count))) << name;
  }
}

// With the measured costs: the two runtimes and their work take 448 + 384 = 832 MiB; a count
// takes 2 x (stack + 64 + 32 MiB) of the rasterizer and stack + 68 + 32 MiB of PoCL, 316 MiB
// together with 8 MiB stacks.
TEST(ThreadBudget, GivesBothTheSameCountOfWhatTheLimitLeaves) {
  constexpr auto kOwn = PoolState::Divided;
  constexpr auto kAsked = PoolState::Asked;
  constexpr auto kFixed = PoolState::Fixed;
  constexpr auto kNone = PoolState::Unused;
  const struct {
    const char* name;
    uint64_t limit, used, stack;
    PoolCount pools[ThreadPoolCount];  // the runtimes' own counts, or those asked or fixed
    unsigned counts[ThreadPoolCount];
  } cases[] = {
      {"neither runtime fits: the fewest each", 500, 200, 8, {{kOwn, 8}, {kOwn, 8}}, {0, 1}},
      {"the runtimes, no count beside them: 1126 - 1032 = 94", 1126, 200, 8,
       {{kOwn, 8}, {kOwn, 8}}, {0, 1}},
      {"one each: 1434 - 1032 = 402", 1434, 200, 8, {{kOwn, 8}, {kOwn, 8}}, {1, 1}},
      {"three each: 1016 / 316", 2048, 200, 8, {{kOwn, 8}, {kOwn, 8}}, {3, 3}},
      {"what the process holds counts: 316 / 316", 2048, 900, 8, {{kOwn, 8}, {kOwn, 8}}, {1, 1}},
      {"four each: 1528 / 316", 2560, 200, 8, {{kOwn, 8}, {kOwn, 8}}, {4, 4}},
      {"smaller stacks, more threads: 1528 / 298", 2560, 200, 2, {{kOwn, 8}, {kOwn, 8}}, {5, 5}},
      {"never more than the runtime's own", 64 << 10, 200, 8, {{kOwn, 8}, {kOwn, 6}}, {8, 6}},
      {"one processor: Mesa starts no thread", 64 << 10, 200, 8, {{kOwn, 0}, {kOwn, 1}}, {0, 1}},
      {"the user's threads come first: (1016 - 2 x 208) / 108", 2048, 200, 8,
       {{kAsked, 2}, {kOwn, 8}}, {2, 5}},
      {"the user's workers come first: (1016 - 4 x 108) / 208", 2048, 200, 8,
       {{kOwn, 8}, {kAsked, 4}}, {2, 4}},
      {"both asked, and room for both: 1016 - 3 x 208 - 2 x 108 = 176", 2048, 200, 8,
       {{kAsked, 3}, {kAsked, 2}}, {3, 2}},
      {"threads asked that do not fit are divided as the runtime's own", 2048, 200, 8,
       {{kAsked, 16}, {kOwn, 8}}, {3, 3}},
      {"asked, fitting only without PoCL's worker: divided, (1900 - 1032) / 316", 1900, 200, 8,
       {{kAsked, 4}, {kOwn, 8}}, {2, 2}},
      {"workers asked that do not fit: divided, never more than asked", 2048, 200, 8,
       {{kOwn, 8}, {kAsked, 64}}, {3, 3}},
      {"both asked, one fits: divided, each at most what was asked", 2048, 200, 8,
       {{kAsked, 2}, {kAsked, 64}}, {2, 3}},
      {"asked, and no room at all: the fewest each", 500, 200, 8, {{kAsked, 3}, {kAsked, 2}},
       {0, 1}},
      {"a count the process cannot change is held first: (1016 - 4 x 208) / 108", 2048, 200, 8,
       {{kFixed, 4}, {kOwn, 8}}, {4, 1}},
      {"and stands where nothing fits", 500, 200, 8, {{kFixed, 4}, {kOwn, 8}}, {4, 1}},
      {"no OpenCL device: the rasterizer takes it all, 1434 - 648 = 786 / 208", 1434, 200, 8,
       {{kOwn, 8}, {kNone, 0}}, {3, 1}},
      {"no OpenCL device: the user's threads that fit stand", 1434, 200, 8,
       {{kAsked, 3}, {kNone, 0}}, {3, 1}},
      {"no OpenCL device: the user's threads that do not fit get the rest", 1434, 200, 8,
       {{kAsked, 4}, {kNone, 0}}, {3, 1}},
      // 2^30 workers of 16 GiB each (ulimit -s): 2^64 bytes, which a uint64_t wraps to 0.
      {"a count of 16 EiB does not fit: 64504 / (2 x 16380 + 16384)", 64 << 10, 200, 16284,
       {{kOwn, 8}, {kAsked, 1u << 30}}, {1, 1}},
      {"nor does it as a count the process cannot change", 64 << 10, 200, 16284,
       {{kOwn, 8}, {kFixed, 1u << 30}}, {0, 1u << 30}},
  };
  for (const auto& c : cases) {
    PoolCount pools[ThreadPoolCount] = {c.pools[0], c.pools[1]};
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

// In a child: a limit of `roomBytes` beyond what the child has mapped, unless 0.
void BoundAddressSpace(uint64_t roomBytes) {
  if (roomBytes == 0) return;
  const rlim_t limit = rlim_t(AddressSpaceInUse() + roomBytes);
  const rlimit bound{limit, limit};
  if (setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(101);
}

// The probe ends with an answer where not even its list of threads can be had.
TEST(ThreadBudgetDeathTest, AProbeWithoutMemoryForItsThreadsSaysNo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process where memory runs out";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        BoundAddressSpace(64 * kMiB);
        std::fprintf(stderr, "start=%d\n", ThreadsCanStart(1u << 30));
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "start=0");
}

const char* Shown(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "unset";
}

// In a child: a limit on the address space unless `room` is 0, the library's naming at load
// where `limitAtLoad`, then the rasterizer's division and PoCL's fit; prints both variables, the
// workers PoCL is given and the fit's answer.
void DivideAndExit(uint64_t room, bool limitAtLoad) {
  BoundAddressSpace(room);
  if (limitAtLoad) NameThreadCountsUnderALimit();
  DivideThreadBudget(0);
  unsigned workers = 0;
  const CompatOpenClFit fit = CompatFitOpenClWorkers(0, &workers);
  std::fprintf(stderr, "LP_NUM_THREADS=%s POCL_MAX_PTHREAD_COUNT=%s workers=%u fit=%d\n",
               Shown("LP_NUM_THREADS"), Shown("POCL_MAX_PTHREAD_COUNT"), workers, int(fit));
  std::_Exit(0);
}

// The counts shown follow from each runtime's own count on this machine, at most `n`.
std::string AtMost(unsigned n, ThreadPool pool) {
  return std::to_string(std::min(n, OwnCount(pool)));
}

TEST(ThreadBudgetDeathTest, SetsOnlyTheVariablesNamedAtLoadAndLowersTheUsersThatDoNotFit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string workers = std::to_string(OwnCount(OpenClWorkers));
  const std::string fits = " fit=" + std::to_string(CompatOpenClFits);
  const struct {
    const char* name;
    uint64_t roomMiB;  // 0: no limit
    bool limitAtLoad;
    const char* userThreads;  // LP_NUM_THREADS, or null
    const char* userWorkers;  // POCL_MAX_PTHREAD_COUNT, or null
    std::string shows;
    const char* says = nullptr;  // the note that comes first, or null where none may
  } cases[] = {
      {"no limit: the runtimes' own counts", 0, false, nullptr, nullptr,
       "LP_NUM_THREADS=unset POCL_MAX_PTHREAD_COUNT=unset workers=" + workers + fits},
      {"no limit: the user's counts stand", 0, false, "40", "3",
       "LP_NUM_THREADS=40 POCL_MAX_PTHREAD_COUNT=3 workers=3" + fits},
      {"a limit set after load: nothing named, so nothing added", 16 << 10, false, nullptr,
       nullptr, "LP_NUM_THREADS=unset POCL_MAX_PTHREAD_COUNT=unset workers=" + workers + fits},
      {"room for the runtimes only: the rasterizer draws on the calling thread", 900, true,
       nullptr, nullptr, "LP_NUM_THREADS=0 POCL_MAX_PTHREAD_COUNT=1 workers=1" + fits},
      {"room for two each: 832 + 2 x 316 and some", 1614, true, nullptr, nullptr,
       "LP_NUM_THREADS=" + AtMost(2, Rasterizer) + " POCL_MAX_PTHREAD_COUNT=" +
           AtMost(2, OpenClWorkers) + " workers=" + AtMost(2, OpenClWorkers) + fits},
      {"the user's threads stand, the workers take the rest: (478 - 208) / 108", 1310, true, "1",
       nullptr, "LP_NUM_THREADS=1 POCL_MAX_PTHREAD_COUNT=" + AtMost(2, OpenClWorkers) +
                    " workers=" + AtMost(2, OpenClWorkers) + fits},
      {"the user's workers stand: 832 + 3 x 108", 1200, true, nullptr, "3",
       "LP_NUM_THREADS=0 POCL_MAX_PTHREAD_COUNT=3 workers=3" + fits},
      {"the user's threads that do not fit: two each, said", 1614, true, "-1", nullptr,
       "LP_NUM_THREADS=2 POCL_MAX_PTHREAD_COUNT=" + AtMost(2, OpenClWorkers),
       "LP_NUM_THREADS=-1: the address-space limit leaves room for 2, not 32; using 2"},
      {"the user's workers that do not fit: one, said", 900, true, nullptr, "3",
       "LP_NUM_THREADS=0 POCL_MAX_PTHREAD_COUNT=1 workers=1" + fits,
       "POCL_MAX_PTHREAD_COUNT=3: the address-space limit leaves room for 1, not 3; using 1"},
      {"no room for PoCL's runtime and a worker: no device", 400, true, nullptr, nullptr,
       "LP_NUM_THREADS=0 POCL_MAX_PTHREAD_COUNT=1 workers=1 fit=" +
           std::to_string(CompatOpenClNoRoom)},
      {"workers PoCL would crash on: refused, and kept out of the division", 900, true, nullptr,
       "-1", "LP_NUM_THREADS=" + AtMost(2, Rasterizer) +
                 " POCL_MAX_PTHREAD_COUNT=-1 workers=0 fit=" +
                 std::to_string(CompatOpenClCountRefused)},
      {"and refused without a limit", 0, false, nullptr, "abc",
       "LP_NUM_THREADS=unset POCL_MAX_PTHREAD_COUNT=abc workers=0 fit=" +
           std::to_string(CompatOpenClCountRefused)},
  };
  for (const auto& c : cases) {
    ScopedEnv threads("LP_NUM_THREADS", c.userThreads);
    ScopedEnv workers("POCL_MAX_PTHREAD_COUNT", c.userWorkers);
    // From the start of the child's output: its note, where one is due, and nothing before.
    const std::string note =
        c.says ? std::string(program_invocation_short_name) + ": " + c.says + "\n" : "";
    EXPECT_EXIT(DivideAndExit(c.roomMiB * kMiB, c.limitAtLoad), testing::ExitedWithCode(0),
                "^" + note + c.shows)
        << c.name;
  }
}

// 512 mappings are kept for PoCL's runtime, and each worker takes three.
TEST(ThreadBudget, GivesPoclTheWorkersTheMapLimitHolds) {
  const struct {
    unsigned long limit, inUse;
    unsigned workers;
  } cases[] = {
      {65530, 1000, 21339},  // the kernel's default: (65530 - 1512) / 3
      {65530, 65018, 0},     // room for the runtime alone
      {65530, 65017, 0},     // the runtime and a mapping: two short of a worker
      {65530, 65015, 1},
      {65530, 70000, 0},     // more in use than the limit
      {1048576, 1000, 349021},
      {2147483642, 1000, 715827376},
      {ULONG_MAX, 0, INT_MAX},
      {0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OpenClWorkersTheMapLimitHolds(c.limit, c.inUse), c.workers)
        << c.limit << " mappings, " << c.inUse << " in use";
}

// Filling the mappings up to this many takes well under a second; some systems allow millions.
constexpr unsigned long kMapsFilledQuickly = 1ul << 17;

// In a child: takes all mappings but those of PoCL's runtime and about a hundred workers, in
// single pages whose protections alternate so that no two merge, then fits PoCL's workers and
// prints how many it is given and the fit's answer.
void LeaveMapsForAHundredWorkersAndFit() {
  const unsigned long kept = kOpenClRuntimeMaps + kMapsPerOpenClWorker * 100;
  for (unsigned long i = MapsInUse(), limit = MapLimit(); i + kept < limit; ++i) {
    const int protection = i % 2 ? PROT_READ : PROT_NONE;
    if (mmap(nullptr, 4096, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED)
      std::_Exit(102);
  }
  unsigned workers = 0;
  const CompatOpenClFit fit = CompatFitOpenClWorkers(0, &workers);
  std::fprintf(stderr, "workers=%u fit=%d\n", workers, int(fit));
  std::_Exit(workers >= 90 && workers < 1000 ? 0 : 103);
}

// PoCL aborts where a worker's mappings cannot be made: workers asked beyond what the kernel's
// map limit holds are lowered, and that is said.
TEST(ThreadBudgetDeathTest, WorkersBeyondTheMapLimitAreLowered) {
  if (MapLimit() > kMapsFilledQuickly)
    GTEST_SKIP() << "the kernel allows " << MapLimit() << " mappings, too many to fill in a test";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScopedEnv workers("POCL_MAX_PTHREAD_COUNT", "1000");
  EXPECT_EXIT(LeaveMapsForAHundredWorkersAndFit(), testing::ExitedWithCode(0),
              "POCL_MAX_PTHREAD_COUNT=1000: the map limit \\(vm.max_map_count\\) leaves room "
              "for [0-9]+, not 1000; using [0-9]+\n.*fit=" + std::to_string(CompatOpenClFits));
}

}  // namespace
