// The address space that the process's two thread pools share under a limit (RLIMIT_AS): the
// threads of Mesa's software rasterizer and the worker threads of the OpenCL runtime (PoCL).
// Each runtime takes its libraries and, per thread, a stack and a malloc arena; neither ends
// soundly where a thread or an allocation fails for want of room (Mesa 22 waits forever for a
// rasterizer thread that did not start, or crashes in its compiled code; PoCL 3.1 aborts where a
// worker does not start). So under a limit each gets only the threads its share leaves room for,
// down to the fewest it works with, whether its count is its own or one the user set.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>

#include "compat_process.h"

namespace compat_threads {

enum ThreadPool : int { Rasterizer, OpenClWorkers, ThreadPoolCount };

// How a runtime reads the count in its variable.
enum class CountText {
  // Mesa's: strtol in any base ("0x10" is 16, "010" is 8), blanks before the number and anything
  // after it ignored, taken modulo 2^32 ("-1" is 4294967295) and then held at the runtime's most;
  // a value without a number reads as unset.
  MesaNumber,
  // What PoCL's atoi reads as the number written (COMPAT_OPENCL_WORKERS_RULE): a whole number
  // from 0 up, a "+" before it and blanks around it allowed. Anything else is refused: PoCL
  // crashes on a negative count or one past INT_MAX, and reads a value without digits ("", "abc")
  // as 0.
  WholeNumber,
};

// Which processors a runtime counts when it chooses its own count.
enum class Processors {
  Allowed,  // those the process may run on (sched_getaffinity), as Mesa counts them
  Online,   // every online processor (get_nprocs), as PoCL's hwloc counts them
};

// A pool's runtime: how it reads its count, and what it takes of the address space (measured in
// the bundled host: VmPeak and /proc/self/maps against VmSize before the runtime's first use, for
// every count from 0 or 1 to 8, rendering frames of 1280 x 720 and of 1920 x 1080 float).
struct ThreadPoolRules {
  const char* variable;      // the environment variable its runtime reads its count from
  CountText text;
  Processors processors;     // its own count is one per processor, up to mostCount
  unsigned oneProcessorCount;  // its own count on a single processor
  unsigned fewestCount;      // the count it keeps to when given less
  unsigned mostCount;        // the count it keeps to when given more
  bool needsOpenClDevice;    // unused in a process that makes no OpenCL device
  uint64_t runtimeBytes;     // the runtime without threads: its libraries and its own state
  uint64_t workBytes;        // what its work adds at its peak
  uint64_t threadOwnBytes;   // each thread's own beyond its stack
  unsigned threadsPerCount;  // threads started for each unit of the count
};

constexpr uint64_t kMiB = uint64_t(1) << 20;

// Mesa 22.3's llvmpipe: a thread per allowed processor, none on one, at most 32 (its
// LP_MAX_THREADS); at 0 it draws on the calling thread. 200 MiB of libraries (LLVM's among them)
// and a frame's textures, programs and code (some 50 MiB); scenes queued for the threads while the
// next is bound (up to 185 MiB, for Vazud's strips); the 64 MiB arena glibc reserves for each
// thread that allocates. Each count starts a rasterizer thread and a thread of the compute pool.
constexpr ThreadPoolRules MesaRasterizerRules() {
  ThreadPoolRules r{};
  r.variable = "LP_NUM_THREADS";
  r.text = CountText::MesaNumber;
  r.processors = Processors::Allowed;
  r.oneProcessorCount = 0;
  r.fewestCount = 0;
  r.mostCount = 32;
  r.needsOpenClDevice = false;
  r.runtimeBytes = 256 * kMiB;
  r.workBytes = 192 * kMiB;
  r.threadOwnBytes = 64 * kMiB;
  r.threadsPerCount = 2;
  return r;
}

// PoCL 3.1's pthread device: a worker per online processor, one at the least (0 reads as 1), and
// no most of its own (atoi's INT_MAX). 230 MiB of libraries (LLVM's and Clang's) and 8 MiB of
// device; a kernel built with an empty cache (107 MiB for Dissolve's); per worker its arena and
// 2.1 MiB of PoCL's own.
constexpr ThreadPoolRules PoclWorkerRules() {
  ThreadPoolRules r{};
  r.variable = COMPAT_OPENCL_WORKERS_VARIABLE;
  r.text = CountText::WholeNumber;
  r.processors = Processors::Online;
  r.oneProcessorCount = 1;
  r.fewestCount = 1;
  r.mostCount = INT_MAX;
  r.needsOpenClDevice = true;
  r.runtimeBytes = 256 * kMiB;
  r.workBytes = 128 * kMiB;
  r.threadOwnBytes = 68 * kMiB;
  r.threadsPerCount = 1;
  return r;
}

// Each row is made field by field, by name, so that no two of its counts can trade places unseen.
inline constexpr ThreadPoolRules kThreadPoolRules[ThreadPoolCount] = {MesaRasterizerRules(),
                                                                      PoclWorkerRules()};

// What each thread adds while the threads of a count start together and make their arenas at
// once: glibc maps twice an arena's 64 MiB to align it, and unmaps the rest. (The highest VmPeak
// of nine runs grew by 290 to 320 MiB a count of both pools, their median by 220.) One worker
// alone makes its arena alone.
constexpr uint64_t kArenaMakingBytes = 32 * kMiB;

// The count `pool`'s runtime starts with `value` in its variable (null: unset) on a machine with
// `processors` processors of the kind it counts; none where it would misread or crash on it.
std::optional<unsigned> CountOf(ThreadPool pool, const char* value, unsigned processors);

// A pool's count as the division sees it.
enum class PoolState {
  Divided,  // the division's to choose, up to its runtime's own count
  Asked,    // the user's: it stands where it fits, else the division lowers it
  Fixed,    // the runtime's own, which the process cannot change (its variable was not named)
  Unused,   // the process will not start the runtime: it takes nothing, and gets its fewest
};
struct PoolCount {
  PoolState state;
  // In, the most a divided pool may get, else the count asked or fixed; out, the count it gets.
  unsigned count;
};

// Divides what a limit of `limitBytes` leaves, beside the `usedBytes` the process holds, after
// each runtime and its work and the threads of the fixed counts. The counts asked stand where
// they fit there beside the fewest of the divided pools, which then share the rest; otherwise
// they are divided too. The pools divided get the same count n, the most that fits, each never
// more than its most nor fewer than its fewest. A thread's stack is `stackBytes`, and each
// thread counts kArenaMakingBytes besides its own.
void DivideThreads(uint64_t limitBytes, uint64_t usedBytes, uint64_t stackBytes,
                   PoolCount (&pools)[ThreadPoolCount]);

// Whether `pool`'s runtime, its work and its fewest threads fit beside `usedBytes`.
bool FewestFit(ThreadPool pool, uint64_t limitBytes, uint64_t usedBytes, uint64_t stackBytes);

// VmSize: the address space the process has mapped.
uint64_t AddressSpaceInUse();

// The kernel's limit on a process's mappings (vm.max_map_count, 65530 where it cannot be read),
// and the mappings the process holds now.
unsigned long MapLimit();
unsigned long MapsInUse();

// PoCL 3.1 aborts where a worker's mappings cannot be made: at some 21,700 workers with the
// kernel's default limit. Its libraries, device and kernels take some 150 mappings (512 are kept
// for them and the arenas of its workers), and each worker three: its stack, its guard and a
// block of its own.
constexpr unsigned long kOpenClRuntimeMaps = 512;
constexpr unsigned long kMapsPerOpenClWorker = 3;

// The workers whose mappings fit beside `mapsInUse` under a limit of `mapLimit`, at most INT_MAX.
unsigned OpenClWorkersTheMapLimitHolds(unsigned long mapLimit, unsigned long mapsInUse);

// The count `pool`'s runtime chooses by itself on this machine.
unsigned OwnCount(ThreadPool pool);

// What the library does at load, while the process has one thread: under a finite limit, names
// each pool's variable that the user has not set, with a value that changes nothing by itself
// (empty where its runtime reads that as unset, else its own count), so that the division, which
// comes when other threads may run, only replaces values.
void NameThreadCountsUnderALimit();

// Divides the limit between the pools, once per process, at the first of the two runtimes, after
// `renderBytes` that the caller's render will take besides what the process holds: sets the
// variables named at load, and lowers a count the user set that does not fit, saying so on
// stderr. Without a limit, or once divided, nothing changes.
void DivideThreadBudget(uint64_t renderBytes);

// Whether `count` threads with the default stack can all be started at once now. They are
// started and ended.
bool ThreadsCanStart(unsigned count);

// The threads that the rasterizer starts with a context (Mesa reads LP_NUM_THREADS when the
// display is initialised, so DivideThreadBudget comes first), and whether they can all start now.
bool RasterizerThreadsCanStart();

}  // namespace compat_threads
