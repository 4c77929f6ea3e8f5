// The threads of Mesa's software rasterizer, and the address space they take.
#pragma once

#include <cstdint>

namespace compat_gl {

// What a process must leave the driver, measured with Mesa 22.3's llvmpipe rendering 1280 x 720
// frames of every transition (VmPeak of the bundled host against VmSize before its first
// context, one run for each LP_NUM_THREADS from 0 to 8).
struct RasterizerCosts {
  // The driver without threads: the 200 MiB of libraries (LLVM's among them) that the display
  // maps, and a frame's textures, programs and code (some 50 MiB).
  uint64_t driverBytes = 256ull << 20;
  // What the first threads add besides their own: queued scenes held for the threads while the
  // next is being bound (up to 185 MiB for Vazud's strips, which bin into large scenes).
  uint64_t scenesBytes = 192ull << 20;
  // Each thread's own beyond its stack: the malloc arena glibc reserves for a thread that
  // allocates (64 MiB, nearly all of it never touched).
  uint64_t arenaBytes = 64ull << 20;
};

// VmSize: the address space the process has mapped.
uint64_t AddressSpaceInUse();

// How many threads (LP_NUM_THREADS) the rasterizer can be given in an address space of
// `limitBytes`, of which `usedBytes` are taken, when it would start `processorThreads`. Each one
// starts a rasterizer thread and a thread of the compute pool, each with a stack of `stackBytes`
// and an arena. 0 when not even the driver without threads fits.
unsigned RasterizerThreadsFor(uint64_t limitBytes, uint64_t usedBytes, unsigned processorThreads,
                              uint64_t stackBytes, const RasterizerCosts& costs = {});

// Where the process runs under a finite address-space limit (RLIMIT_AS) and the user has not set
// LP_NUM_THREADS (an empty value is this library's own), sets it to what RasterizerThreadsFor
// leaves room for. Mesa reads it when the display is initialised, so this comes first. Without a
// limit nothing changes.
void FitRasterizerThreadsToAddressSpace();

// Whether the threads that the rasterizer starts with a new context can all be started now.
bool RasterizerThreadsCanStart();

}  // namespace compat_gl
