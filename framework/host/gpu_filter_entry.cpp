// The exported GPU filter entry of every plug-in.
#include "framework/host/export.h"
#include "framework/host/gpu_filter_module.h"

// Exported with the host's entry signature and forwards every argument unchanged to
// GpuFilterEntry, which ignores the interface version and the basic suite.
KELDA_EXPORT prSuiteError xGPUFilterEntry(uint32_t inHostInterfaceVersion, int32_t* ioIndex,
                                          int32_t inStartup, SPBasicSuite* piSuites,
                                          PrGPUFilter* outFilter,
                                          PrGPUFilterInfo* outFilterInfo) {
  return GpuFilterEntry(inHostInterfaceVersion, ioIndex, inStartup, piSuites, outFilter,
                        outFilterInfo);
}
