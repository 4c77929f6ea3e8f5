#include "compat/src/thread_budget.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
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

// The first number in a file of /proc, or `otherwise` where it holds none.
unsigned long FirstNumberIn(const char* path, unsigned long otherwise) {
  unsigned long number = otherwise;
  if (FILE* file = std::fopen(path, "r")) {
    if (std::fscanf(file, "%lu", &number) != 1) number = otherwise;
    std::fclose(file);
  }
  return number;
}

// The address-space limit, or 0 when there is none.
uint64_t AddressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

unsigned ProcessorsOfKind(Processors kind) {
  if (kind == Processors::Online) return unsigned(std::max(get_nprocs(), 0));
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return 1;
  return unsigned(CPU_COUNT(&allowed));
}

// Mesa's reading: strtol's long, converted to the unsigned it keeps its count in.
std::optional<unsigned> ReadMesaNumber(const char* value) {
  char* end = nullptr;
  const long number = std::strtol(value, &end, 0);
  if (end == value) return std::nullopt;
  return unsigned(number);
}

std::optional<unsigned> ReadWholeNumber(const char* value, unsigned most) {
  while (std::isspace(static_cast<unsigned char>(*value))) ++value;
  if (*value == '+') ++value;
  const char* digits = value;
  uint64_t number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*value)); ++value) {
    number = number * 10 + unsigned(*value - '0');
    if (number > most) return std::nullopt;
  }
  if (value == digits) return std::nullopt;
  while (std::isspace(static_cast<unsigned char>(*value))) ++value;
  if (*value) return std::nullopt;
  return unsigned(number);
}

// Byte sums held at the most a uint64_t holds, which no limit reaches: a count near INT_MAX with
// stacks of gigabytes (ulimit -s) must not wrap round to a sum that fits.
uint64_t Plus(uint64_t a, uint64_t b) {
  uint64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}
uint64_t Times(uint64_t a, uint64_t b) {
  uint64_t product;
  return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// The threads of one unit of `pool`'s count, each with `extraBytes` besides its stack and its own.
uint64_t CountBytes(ThreadPool pool, uint64_t stackBytes, uint64_t extraBytes = 0) {
  const ThreadPoolRules& r = kThreadPoolRules[pool];
  return Times(r.threadsPerCount, Plus(Plus(stackBytes, r.threadOwnBytes), extraBytes));
}

// The count the pool's runtime will start now; none where its variable is refused.
std::optional<unsigned> CountNow(ThreadPool pool) {
  return CountOf(pool, std::getenv(kThreadPoolRules[pool].variable),
                 ProcessorsOfKind(kThreadPoolRules[pool].processors));
}

// Lowers the count the user set in `pool`'s variable, which asks for `asked`, to `count`, and
// says so, naming the `limit` that leaves no room for more.
void LowerUsersCount(ThreadPool pool, unsigned asked, unsigned count, const char* limit) {
  const char* variable = kThreadPoolRules[pool].variable;
  const char* value = std::getenv(variable);
  const std::string set = value ? value : "";
  if (ReplaceVariable(variable, std::to_string(count).c_str()))
    std::fprintf(stderr, "%s: %s=%s: %s leaves room for %u, not %u; using %u\n",
                 program_invocation_short_name, variable, set.c_str(), limit, count, asked, count);
}

[[maybe_unused]] const bool kThreadCountsNamed = (NameThreadCountsUnderALimit(), true);

// Set by CompatMakesNoOpenClDevice.
std::atomic<bool> gNoOpenClDevice{false};

}  // namespace

std::optional<unsigned> CountOf(ThreadPool pool, const char* value, unsigned processors) {
  const ThreadPoolRules& r = kThreadPoolRules[pool];
  const unsigned own = processors > 1 ? std::min(processors, r.mostCount) : r.oneProcessorCount;
  if (!value) return own;
  std::optional<unsigned> read;
  switch (r.text) {
    case CountText::MesaNumber:
      read = ReadMesaNumber(value);
      if (!read) return own;
      break;
    case CountText::WholeNumber:
      read = ReadWholeNumber(value, r.mostCount);
      if (!read) return std::nullopt;
      break;
  }
  return std::clamp(*read, r.fewestCount, r.mostCount);
}

void DivideThreads(uint64_t limitBytes, uint64_t usedBytes, uint64_t stackBytes,
                   PoolCount (&pools)[ThreadPoolCount]) {
  uint64_t taken = usedBytes, askedBytes = 0, fewestBytes = 0;
  uint64_t askedCountBytes = 0, dividedCountBytes = 0;  // a count of each pool to divide
  for (int p = 0; p < ThreadPoolCount; ++p) {
    const ThreadPoolRules& r = kThreadPoolRules[p];
    const uint64_t countBytes = CountBytes(ThreadPool(p), stackBytes, kArenaMakingBytes);
    switch (pools[p].state) {
      case PoolState::Unused: continue;
      case PoolState::Fixed: taken = Plus(taken, Times(pools[p].count, countBytes)); break;
      case PoolState::Asked:
        askedBytes = Plus(askedBytes, Times(pools[p].count, countBytes));
        askedCountBytes = Plus(askedCountBytes, countBytes);
        break;
      case PoolState::Divided:
        fewestBytes = Plus(fewestBytes, Times(r.fewestCount, countBytes));
        dividedCountBytes = Plus(dividedCountBytes, countBytes);
        break;
    }
    taken = Plus(taken, Plus(r.runtimeBytes, r.workBytes));
  }
  const bool askedStand = Plus(taken, Plus(askedBytes, fewestBytes)) <= limitBytes;
  if (askedStand) taken = Plus(taken, askedBytes);
  const uint64_t sharedCountBytes = Plus(dividedCountBytes, askedStand ? 0 : askedCountBytes);
  const uint64_t shared =
      limitBytes > taken && sharedCountBytes > 0 ? (limitBytes - taken) / sharedCountBytes : 0;
  for (int p = 0; p < ThreadPoolCount; ++p) {
    const unsigned fewest = kThreadPoolRules[p].fewestCount;
    switch (pools[p].state) {
      case PoolState::Unused: pools[p].count = fewest; break;
      case PoolState::Fixed: break;
      case PoolState::Asked:
        if (askedStand) break;
        [[fallthrough]];
      case PoolState::Divided:
        pools[p].count = std::max(unsigned(std::min<uint64_t>(pools[p].count, shared)), fewest);
        break;
    }
  }
}

bool FewestFit(ThreadPool pool, uint64_t limitBytes, uint64_t usedBytes, uint64_t stackBytes) {
  const ThreadPoolRules& r = kThreadPoolRules[pool];
  const uint64_t fewest = Times(r.fewestCount, CountBytes(pool, stackBytes));
  return Plus(Plus(usedBytes, Plus(r.runtimeBytes, r.workBytes)), fewest) <= limitBytes;
}

uint64_t AddressSpaceInUse() {
  return uint64_t(FirstNumberIn("/proc/self/statm", 0)) * uint64_t(sysconf(_SC_PAGESIZE));
}

unsigned long MapLimit() { return FirstNumberIn("/proc/sys/vm/max_map_count", 65530); }

unsigned long MapsInUse() {
  unsigned long lines = 0;
  if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
    for (int c; (c = std::fgetc(maps)) != EOF;) lines += c == '\n';
    std::fclose(maps);
  }
  return lines;
}

unsigned OpenClWorkersTheMapLimitHolds(unsigned long mapLimit, unsigned long mapsInUse) {
  const unsigned long free = mapLimit > mapsInUse ? mapLimit - mapsInUse : 0;
  if (free <= kOpenClRuntimeMaps) return 0;
  return unsigned(
      std::min<unsigned long>((free - kOpenClRuntimeMaps) / kMapsPerOpenClWorker, INT_MAX));
}

unsigned OwnCount(ThreadPool pool) {
  return *CountOf(pool, nullptr, ProcessorsOfKind(kThreadPoolRules[pool].processors));
}

void NameThreadCountsUnderALimit() {
  if (AddressSpaceLimit() == 0) return;
  for (int p = 0; p < ThreadPoolCount; ++p) {
    const ThreadPool pool = ThreadPool(p);
    const unsigned processors = ProcessorsOfKind(kThreadPoolRules[p].processors);
    const unsigned own = *CountOf(pool, nullptr, processors);
    const bool emptyIsUnset = CountOf(pool, "", processors) == own;
    CompatNameVariable(kThreadPoolRules[p].variable,
                       emptyIsUnset ? "" : std::to_string(own).c_str());
  }
}

void DivideThreadBudget(uint64_t renderBytes) {
  static std::mutex lock;
  static bool divided = false;
  std::lock_guard<std::mutex> hold(lock);
  if (divided) return;
  divided = true;
  const uint64_t limit = AddressSpaceLimit();
  if (limit == 0) return;
  // A variable named at load is the division's; one the user set is asked for; an unset one not
  // named at load (a limit set since) cannot be added, so its runtime's own count is fixed.
  PoolCount pools[ThreadPoolCount];
  bool named[ThreadPoolCount];
  unsigned asked[ThreadPoolCount] = {};
  for (int p = 0; p < ThreadPoolCount; ++p) {
    const ThreadPoolRules& r = kThreadPoolRules[p];
    const std::optional<unsigned> count = CountNow(ThreadPool(p));
    named[p] = NamedWhileSingleThreaded(r.variable);
    if ((r.needsOpenClDevice && gNoOpenClDevice) || !count) {
      pools[p] = {PoolState::Unused, 0};
    } else if (named[p]) {
      pools[p] = {PoolState::Divided, *count};  // the value named at load: its own count
    } else if (std::getenv(r.variable)) {
      pools[p] = {PoolState::Asked, *count};
      asked[p] = *count;
    } else {
      pools[p] = {PoolState::Fixed, *count};
    }
  }
  DivideThreads(limit, AddressSpaceInUse() + renderBytes, DefaultThreadStackBytes(), pools);
  for (int p = 0; p < ThreadPoolCount; ++p) {
    if (named[p])
      CompatReplaceNamedVariable(kThreadPoolRules[p].variable,
                                 std::to_string(pools[p].count).c_str());
    else if (pools[p].count < asked[p])
      LowerUsersCount(ThreadPool(p), asked[p], pools[p].count, "the address-space limit");
  }
}

bool ThreadsCanStart(unsigned count) {
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable released;
  bool done = false;
  bool started = true;
  // Any failure (a thread that cannot start, or no memory for the list or a thread's state)
  // leaves the threads started so far to be released and joined.
  try {
    threads.reserve(count);
    for (unsigned i = 0; i < count; ++i)
      threads.emplace_back([&] {
        std::unique_lock<std::mutex> hold(lock);
        released.wait(hold, [&] { return done; });
      });
  } catch (const std::exception&) {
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

// When even the threads the division left room for cannot start (memory taken since), the
// driver would wait for them at the context's first flush and the render never ends: a context
// is then refused, as a driver short of memory refuses one.
bool RasterizerThreadsCanStart() {
  return ThreadsCanStart(*CountNow(Rasterizer) * kThreadPoolRules[Rasterizer].threadsPerCount);
}

}  // namespace compat_threads

extern "C" COMPAT_API enum CompatOpenClFit CompatFitOpenClWorkers(uint64_t renderBytes,
                                                                  unsigned* workers) {
  using namespace compat_threads;
  *workers = 0;
  if (!CountNow(OpenClWorkers)) return CompatOpenClCountRefused;
  DivideThreadBudget(renderBytes);
  *workers = *CountNow(OpenClWorkers);
  const unsigned mapped = OpenClWorkersTheMapLimitHolds(MapLimit(), MapsInUse());
  if (*workers > mapped) {
    LowerUsersCount(OpenClWorkers, *workers, std::max(mapped, 1u),
                    "the map limit (vm.max_map_count)");
    *workers = *CountNow(OpenClWorkers);
  }
  // PoCL aborts where a worker does not start.
  const uint64_t limit = AddressSpaceLimit();
  if (limit != 0 &&
      !FewestFit(OpenClWorkers, limit, AddressSpaceInUse(), DefaultThreadStackBytes()))
    return CompatOpenClNoRoom;
  return ThreadsCanStart(*workers) ? CompatOpenClFits : CompatOpenClWorkersCannotStart;
}

extern "C" COMPAT_API void CompatMakesNoOpenClDevice(void) {
  compat_threads::gNoOpenClDevice = true;
}
