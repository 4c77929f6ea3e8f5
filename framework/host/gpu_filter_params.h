// Where the GPU path reads parameters: with the video segment suite's GetParam on the filter's
// node at the clip time, at the parameter's effect-API index minus 1, into a zero-filled PrParam.
// GetParam's result is not examined: a value the host does not answer reads as 0. Render code
// reads its controls through param_reader.h.
#pragma once

#include <cstdint>

#include "framework/host/gpu_filter.h"

struct GpuParamSource {
  const PrSDKVideoSegmentSuite* suite;
  int32_t nodeId;
  PrTime clipTime;
};

// The source of a GPU render job's parameters.
GpuParamSource GpuParamsOf(const MyGPUThreadInData& job);

// The record of the parameter at effect-API index `effectIndex`.
PrParam GetGpuParam(const GpuParamSource& source, int32_t effectIndex);
