// Mesa's llvmpipe rasterizes on LP_NUM_THREADS threads (one per processor unless the variable
// says otherwise) and runs compute work on a pool of as many more. When the address space is
// bounded and short, Mesa 22 waits forever for a rasterizer thread that could not start, or
// crashes in its compiled code when its threads' stacks and arenas took the room it needed. So
// under a limit the rasterizer gets only as many threads as the limit leaves room for, down to
// none (then it draws on the calling thread, slower but whole).
#include "compat/gl/rasterizer_threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace compat_gl {
namespace {

// Mesa's own default: a thread per processor, none on a single processor.
unsigned DriverDefaultThreads() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 1 ? processors : 0;
}

// The stack (and guard) every thread gets that is started without attributes, as Mesa's are.
uint64_t DefaultThreadStackBytes() {
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return 8ull << 20;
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

// The value the user gave LP_NUM_THREADS, or null; an empty one is this library's own, named at
// load.
const char* ThreadsChosenByUser() {
  const char* threads = std::getenv("LP_NUM_THREADS");
  return threads && *threads ? threads : nullptr;
}

// The count is only known at the first context, when other threads (a background update check's
// HTTP client among them) may be reading the environment, and adding a variable then can move the
// environment's array from under them. So under a limit the variable is named empty at load,
// while the process has one thread (Mesa reads an empty one as unset), and the first context only
// replaces its value, which leaves the array in place. A value already there, the user's, is
// kept.
[[maybe_unused]] const bool kThreadsNamed =
    AddressSpaceLimit() != 0 && setenv("LP_NUM_THREADS", "", 0) == 0;

}  // namespace

uint64_t AddressSpaceInUse() {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

unsigned RasterizerThreadsFor(uint64_t limitBytes, uint64_t usedBytes, unsigned processorThreads,
                              uint64_t stackBytes, const RasterizerCosts& costs) {
  const uint64_t fixed = usedBytes + costs.driverBytes + costs.scenesBytes;
  if (processorThreads == 0 || limitBytes <= fixed) return 0;
  const uint64_t perThread = 2 * (stackBytes + costs.arenaBytes);
  return unsigned(std::min<uint64_t>(processorThreads, (limitBytes - fixed) / perThread));
}

void FitRasterizerThreadsToAddressSpace() {
  const uint64_t limit = AddressSpaceLimit();
  if (ThreadsChosenByUser() || limit == 0) return;
  const unsigned threads = RasterizerThreadsFor(limit, AddressSpaceInUse(), DriverDefaultThreads(),
                                                DefaultThreadStackBytes());
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
}

// When even the threads the limit left room for cannot start (memory taken since), the driver
// would wait for them at the context's first flush and the render never ends: a context is then
// refused, as a driver short of memory refuses one. As many threads as the rasterizer starts are
// started here at once, each with the default stack that the driver's threads get, and ended.
bool RasterizerThreadsCanStart() {
  const char* chosen = ThreadsChosenByUser();
  const unsigned wanted = chosen ? unsigned(std::strtoul(chosen, nullptr, 10))
                                 : DriverDefaultThreads();
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable released;
  bool done = false;
  bool started = true;
  try {
    for (unsigned i = 0; i < wanted; ++i)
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

}  // namespace compat_gl
