// The address space that the process's two thread pools share under a limit (RLIMIT_AS): the
// threads of Mesa's software rasterizer and the worker threads of the OpenCL runtime (PoCL).
// Each runtime takes its libraries and, per thread, a stack and a malloc arena; neither ends
// soundly where a thread or an allocation fails for want of room (Mesa 22 waits forever for a
// rasterizer thread that did not start, or crashes in its compiled code; PoCL 3.1 aborts where a
// worker does not start). So under a limit each gets only the threads its share leaves room for,
// down to the fewest it works with.
#pragma once

#include <cstdint>

namespace compat_threads {

enum ThreadPool : int { Rasterizer, OpenClWorkers, ThreadPoolCount };

// What a pool takes of the address space, measured in the bundled host: VmPeak and
// /proc/self/maps against VmSize before the runtime's first use, for every count from 0 or 1 to
// 8, rendering frames of 1280 x 720 and of 1920 x 1080 float.
struct ThreadPoolCosts {
  const char* variable;      // the environment variable its runtime reads its count from
  uint64_t runtimeBytes;     // the runtime without threads: its libraries and its own state
  uint64_t workBytes;        // what its work adds at its peak
  uint64_t threadOwnBytes;   // each thread's own beyond its stack
  unsigned threadsPerCount;  // threads started for each unit of the count
  unsigned fewestCount;      // the count the runtime keeps to when given less
};

constexpr uint64_t kMiB = uint64_t(1) << 20;

inline constexpr ThreadPoolCosts kThreadPoolCosts[ThreadPoolCount] = {
    // Mesa 22.3's llvmpipe: 200 MiB of libraries (LLVM's among them) and a frame's textures,
    // programs and code (some 50 MiB); scenes queued for the threads while the next is bound (up
    // to 185 MiB, for Vazud's strips); the 64 MiB arena glibc reserves for each thread that
    // allocates. Each count starts a rasterizer thread and a thread of the compute pool; at 0 it
    // draws on the calling thread.
    {"LP_NUM_THREADS", 256 * kMiB, 192 * kMiB, 64 * kMiB, 2, 0},
    // PoCL 3.1's pthread device: 230 MiB of libraries (LLVM's and Clang's) and 8 MiB of device;
    // a kernel built with an empty cache (107 MiB for Dissolve's); per worker its arena and
    // 2.1 MiB of PoCL's own. It starts one worker at the least.
    {"POCL_MAX_PTHREAD_COUNT", 256 * kMiB, 128 * kMiB, 68 * kMiB, 1, 1},
};

// What each thread adds while the threads of a count start together and make their arenas at
// once: glibc maps twice an arena's 64 MiB to align it, and unmaps the rest. (The highest VmPeak
// of nine runs grew by 290 to 320 MiB a count of both pools, their median by 220.) One worker
// alone makes its arena alone.
constexpr uint64_t kArenaMakingBytes = 32 * kMiB;

// A pool's count as the division sees it.
struct PoolCount {
  unsigned defaultCount;  // the count its runtime chooses by itself
  bool stands;            // `count` is given (the user's), not the division's to choose
  unsigned count;
  bool unused = false;    // the process will not start the runtime: it takes nothing
};

// Divides what a limit of `limitBytes` leaves, beside the `usedBytes` the process holds, between
// the pools whose count does not stand, after each runtime and its work and the threads of the
// counts that stand: each gets the same count n, the most that fits with the other's n, and never
// more than its runtime's default or fewer than its fewest; an unused pool gets its fewest. A
// thread's stack is `stackBytes`, and each thread counts kArenaMakingBytes besides its own.
void DivideThreads(uint64_t limitBytes, uint64_t usedBytes, uint64_t stackBytes,
                   PoolCount (&pools)[ThreadPoolCount]);

// Whether `pool`'s runtime, its work and its fewest threads fit beside `usedBytes`.
bool FewestFit(ThreadPool pool, uint64_t limitBytes, uint64_t usedBytes, uint64_t stackBytes);

// VmSize: the address space the process has mapped.
uint64_t AddressSpaceInUse();

// What the library does at load, while the process has one thread: under a finite limit, names
// each pool's variable that the user has not set, with a value that changes nothing by itself,
// so that the division, which comes when other threads may run, only replaces values.
void NameThreadCountsUnderALimit();

// Divides the limit between the pools, once per process, at the first of the two runtimes, after
// `renderBytes` that the caller's render will take besides what the process holds: sets the
// variables named at load. Without a limit, or once divided, nothing changes.
void DivideThreadBudget(uint64_t renderBytes);



// The threads that the rasterizer starts with a context (Mesa reads LP_NUM_THREADS when the
// display is initialised, so DivideThreadBudget comes first), and whether they can all start now.
bool RasterizerThreadsCanStart();

}  // namespace compat_threads
