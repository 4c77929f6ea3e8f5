#include "framework/host/process_state.h"

booooost::mutex RenderMutex;
uint8_t GpuDisabledFlag = 0;
uint8_t RealtimeRenderFlag = 0;
int32_t UpdateCheckResult = 0;
