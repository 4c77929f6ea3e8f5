// The Dissolve plug-in's global setup. The plug-in's process-wide state is the framework's
// UpdateCheckResult and GpuDisabledFlag (framework/host/process_state.h) and its GPU filter's
// OpenCL kernel cache (dissolve_gpu_filter.cpp).
#pragma once

#include "sdk/ae_effect.h"

// PF_Cmd_GLOBAL_SETUP: version, the one pixel format (32-bit float BGRA), checked-out frames in
// the render format, the GPU-disabled marker, the out flags and host-version rules, and the
// background update check. Returns PF_Err_NONE; A_Err_MISSING_SUITE (with the display-error
// message) when a suite cannot be acquired; PF_Err_OUT_OF_MEMORY when the update-check thread
// cannot be started.
PF_Err DissolveGlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output);
