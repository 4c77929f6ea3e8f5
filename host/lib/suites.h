// The suites of the bundled host. InstallSuites offers them all through the basic suite; each
// suite's file has one registration function, listed in suites.cpp.
#pragma once

#include <cstdint>

#include "sdk/ae_effect.h"
#include "sdk/premiere_types.h"

namespace host {

void InstallSuites();

void RegisterPixelFormatSuite();
void RegisterUtilitySuite();
void RegisterAppInfoSuite();
void RegisterParamUtilsSuite();
void RegisterTransitionSuite();
void RegisterMemoryManagerSuite();
void RegisterDrawbotSuites();
void RegisterCustomUiSuite();
void RegisterAppSuite();
void RegisterVideoSegmentSuite();
void RegisterGpuDeviceSuite();  // with the GPU image processing suite
void RegisterPPixSuites();      // PPix and PPix 2

// The pixel format the host answers for a world it handed to a plug-in ('badf' when unknown).
void SetWorldPixelFormat(const PF_LayerDef* world, PrPixelFormat format);
void ForgetWorldPixelFormat(const PF_LayerDef* world);

// The value GetParam of the video segment suite answers for a GPU filter's node (gpu_render.h);
// suiteError_InvalidParms for a node or index without one.
prSuiteError GetNodeParam(int32_t node, int32_t index, PrTime time, PrParam* param);

// Blocks allocated through the memory manager suite and not yet disposed of.
int OutstandingAllocations();

// Allocates like the memory manager suite, for host suites that hand out memory that the plug-in
// disposes of through that suite.
PrMemoryPtr HostNewPtr(uint32_t size);

}  // namespace host
