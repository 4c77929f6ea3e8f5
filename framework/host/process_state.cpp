/*
 * Storage for the header's render lock, marker flags and update-check counter.
 */
#include "framework/host/process_state.h"

booooost::mutex RenderMutex;
uint8_t GpuDisabledFlag = 0;
uint8_t RealtimeRenderFlag = 0;
std::atomic<int32_t> UpdateCheckResult{0};
