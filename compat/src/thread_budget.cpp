#include "compat/src/thread_budget.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "compat/src/environment.h"
#include "compat_process.h"

namespace compat_threads {
namespace {

// glibc's stack for a thread started without attributes when the default cannot be read: the
// usual 8 MiB RLIMIT_STACK.
constexpr uint64_t kFallbackStackBytes = 8 * kMiB;

// The stack (and guard) of every thread started without attributes, as both runtimes start theirs.
uint64_t DefaultThreadStackBytes() {
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return kFallbackStackBytes;
  size_t stack = 0, guard = 0;
  pthread_attr_getstacksize(&attributes, &stack);
  pthread_attr_getguardsize(&attributes, &guard);
  pthread_attr_destroy(&attributes);
  return uint64_t(stack) + guard;
}

// The address-space limit, or 0 when there is none.
uint64_t AddressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

// The runtimes' own counts: Mesa starts a thread per processor, none on a single processor;
// PoCL a worker per processor.
unsigned DefaultCount(ThreadPool pool) {
  const unsigned processors = std::thread::hardware_concurrency();
  if (pool == Rasterizer) return processors > 1 ? processors : 0;
  return std::max(processors, 1u);
}

// The count the pool's runtime will start: its variable's, else its default. Mesa reads an
// empty LP_NUM_THREADS as unset; PoCL reads an empty or 0 POCL_MAX_PTHREAD_COUNT as its fewest.
unsigned CountOf(ThreadPool pool) {
  const char* value = std::getenv(kThreadPoolCosts[pool].variable);
  if (!value || (pool == Rasterizer && !*value)) return DefaultCount(pool);
  return std::max(unsigned(std::strtoul(value, nullptr, 10)), kThreadPoolCosts[pool].fewestCount);
}

// The threads of one unit of `pool`'s count, each with `extraBytes` besides its stack and its own.
uint64_t CountBytes(ThreadPool pool, uint64_t stackBytes, uint64_t extraBytes = 0) {
  const ThreadPoolCosts& c = kThreadPoolCosts[pool];
  return c.threadsPerCount * (stackBytes + c.threadOwnBytes + extraBytes);
}

// Whether `count` threads with the default stack can all be started at once now. They are
// started and ended.
bool ThreadsCanStart(unsigned count) {
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable released;
  bool done = false;
  bool started = true;
  try {
    for (unsigned i = 0; i < count; ++i)
      threads.emplace_back([&] {
        std::unique_lock<std::mutex> hold(lock);
        released.wait(hold, [&] { return done; });
      });
  } catch (const std::system_error&) {
    started = false;
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  released.notify_all();
  for (std::thread& t : threads) t.join();
  return started;
}

[[maybe_unused]] const bool kThreadCountsNamed = (NameThreadCountsUnderALimit(), true);

// Set by CompatMakesNoOpenClDevice.
std::atomic<bool> gNoOpenClDevice{false};

}  // namespace

void DivideThreads(uint64_t limitBytes, uint64_t usedBytes, uint64_t stackBytes,
                   PoolCount (&pools)[ThreadPoolCount]) {
  uint64_t taken = usedBytes, sharedCountBytes = 0;
  for (int p = 0; p < ThreadPoolCount; ++p) {
    if (pools[p].unused) continue;
    const ThreadPoolCosts& c = kThreadPoolCosts[p];
    taken += c.runtimeBytes + c.workBytes;
    const uint64_t countBytes = CountBytes(ThreadPool(p), stackBytes, kArenaMakingBytes);
    if (pools[p].stands)
      taken += pools[p].count * countBytes;
    else
      sharedCountBytes += countBytes;
  }
  const uint64_t shared =
      limitBytes > taken && sharedCountBytes > 0 ? (limitBytes - taken) / sharedCountBytes : 0;
  for (int p = 0; p < ThreadPoolCount; ++p) {
    if (pools[p].stands) continue;
    const unsigned most =
        pools[p].unused ? 0 : unsigned(std::min<uint64_t>(pools[p].defaultCount, shared));
    pools[p].count = std::max(most, kThreadPoolCosts[p].fewestCount);
  }
}

bool FewestFit(ThreadPool pool, uint64_t limitBytes, uint64_t usedBytes, uint64_t stackBytes) {
  const ThreadPoolCosts& c = kThreadPoolCosts[pool];
  const uint64_t fewest = c.fewestCount * CountBytes(pool, stackBytes);
  return usedBytes + c.runtimeBytes + c.workBytes + fewest <= limitBytes;
}

uint64_t AddressSpaceInUse() {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

void NameThreadCountsUnderALimit() {
  if (AddressSpaceLimit() == 0) return;
  CompatNameVariable(kThreadPoolCosts[Rasterizer].variable, "");
  CompatNameVariable(kThreadPoolCosts[OpenClWorkers].variable,
                     std::to_string(DefaultCount(OpenClWorkers)).c_str());
}

void DivideThreadBudget(uint64_t renderBytes) {
  static std::mutex lock;
  static bool divided = false;
  std::lock_guard<std::mutex> hold(lock);
  if (divided) return;
  divided = true;
  const uint64_t limit = AddressSpaceLimit();
  if (limit == 0) return;
  // A variable the user set, or one not named at load (a limit set since), keeps the count its
  // runtime will start.
  PoolCount pools[ThreadPoolCount];
  for (int p = 0; p < ThreadPoolCount; ++p)
    pools[p] = {DefaultCount(ThreadPool(p)),
                !NamedWhileSingleThreaded(kThreadPoolCosts[p].variable), CountOf(ThreadPool(p)),
                p == OpenClWorkers && gNoOpenClDevice};
  DivideThreads(limit, AddressSpaceInUse() + renderBytes, DefaultThreadStackBytes(), pools);
  for (int p = 0; p < ThreadPoolCount; ++p)
    if (!pools[p].stands)
      CompatReplaceNamedVariable(kThreadPoolCosts[p].variable,
                                 std::to_string(pools[p].count).c_str());
}

// When even the threads the division left room for cannot start (memory taken since), the
// driver would wait for them at the context's first flush and the render never ends: a context
// is then refused, as a driver short of memory refuses one.
bool RasterizerThreadsCanStart() {
  return ThreadsCanStart(CountOf(Rasterizer) * kThreadPoolCosts[Rasterizer].threadsPerCount);
}

}  // namespace compat_threads

extern "C" COMPAT_API unsigned CompatFitOpenClWorkers(uint64_t renderBytes) {
  using namespace compat_threads;
  DivideThreadBudget(renderBytes);
  const unsigned workers = CountOf(OpenClWorkers);
  const uint64_t limit = AddressSpaceLimit();
  if (limit == 0) return workers;
  // PoCL aborts where a worker does not start.
  const bool fits = FewestFit(OpenClWorkers, limit, AddressSpaceInUse(), DefaultThreadStackBytes());
  return fits && ThreadsCanStart(workers) ? workers : 0;
}

extern "C" COMPAT_API void CompatMakesNoOpenClDevice(void) {
  compat_threads::gNoOpenClDevice = true;
}
