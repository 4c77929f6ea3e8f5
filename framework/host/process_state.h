// Process-wide state of one plug-in library. Every plug-in compiles its own copy, so two
// plug-ins in one host process never share it. All of it is zero at load.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/host/booooost.h"

// Serialises every render of the plug-in, on both paths, for every instance and device: held
// for the whole life of each render worker thread.
extern booooost::mutex RenderMutex;

// 1: the GPU filter refuses every instance (marker file or host version).
extern uint8_t GpuDisabledFlag;
// 1: GPU instances report themselves as realtime (marker file).
extern uint8_t RealtimeRenderFlag;
// Raised by the background update check when the server has a newer version. Written by the
// update thread while render and UI threads read it, without a lock: an atomic of the same
// width. Readers test only the low byte.
extern std::atomic<int32_t> UpdateCheckResult;
static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) &&
                  std::atomic<int32_t>::is_always_lock_free,
              "the update check's result keeps its 32 bits, without a lock");

inline bool UpdateIsAvailable() { return (UpdateCheckResult.load() & 0xFF) != 0; }
