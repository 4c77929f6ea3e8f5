// Process-wide state of one plug-in library. Every plug-in compiles its own copy, so two
// plug-ins in one host process never share it. All of it is zero at load.
#pragma once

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
// update thread without a lock; readers test only the low byte.
extern int32_t UpdateCheckResult;

inline bool UpdateIsAvailable() { return (UpdateCheckResult & 0xFF) != 0; }
