// How the GPU path reads parameters: with the video segment suite's GetParam on the filter's
// node at the clip time, at the parameter's effect-API index minus 1, into a zero-filled PrParam.
// GetParam's result is not examined: a value the host does not answer reads as 0.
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

// Float and percent sliders (a percent is divided by 100 by the reader).
double GpuFloatParam(const GpuParamSource& source, int32_t effectIndex);
// Angles, in degrees.
float GpuAngleParam(const GpuParamSource& source, int32_t effectIndex);
// Popups, counted from 0.
int32_t GpuPopupParam(const GpuParamSource& source, int32_t effectIndex);
bool GpuCheckboxParam(const GpuParamSource& source, int32_t effectIndex);
// Points, as fractions of the frame.
prFPoint64 GpuPointParam(const GpuParamSource& source, int32_t effectIndex);

struct GpuColor {
  uint8_t red, green, blue;
};
// Colours: the high byte of each 16-bit channel of the 64-bit value (red in bits 32 to 47,
// green 16 to 31, blue 0 to 15).
GpuColor GpuColorParam(const GpuParamSource& source, int32_t effectIndex);
