// The GPU filter module: the filter that xGPUFilterEntry registers and its five callbacks. Its
// instances are made by the plug-in's factory (ThisPlugin.createGpuFilter), so that every
// plug-in, the Dissolve plug-in with its own class among them, shares this code.
#pragma once

#include "sdk/gpu_filter.h"

// The body of the exported xGPUFilterEntry. At startup: fills the five callbacks of filter 0,
// interface version 1 and an empty match name, and returns 0; any other filter index gives
// suiteError_InvalidParms. At shutdown: nothing, 0.
prSuiteError GpuFilterEntry(uint32_t hostInterfaceVersion, int32_t* ioIndex, int32_t startup,
                            SPBasicSuite* suites, PrGPUFilter* outFilter,
                            PrGPUFilterInfo* outFilterInfo);
