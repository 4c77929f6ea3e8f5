#include "framework/host/gpu_filter_params.h"

#include <cstring>

GpuParamSource GpuParamsOf(const MyGPUThreadInData& job) {
  return {job.videoSegmentSuite, job.nodeId, job.renderParams ? job.renderParams->inClipTime : 0};
}

PrParam GetGpuParam(const GpuParamSource& source, int32_t effectIndex) {
  PrParam param;
  std::memset(&param, 0, sizeof param);
  if (source.suite && source.suite->GetParam)
    source.suite->GetParam(source.nodeId, effectIndex - 1, source.clipTime, &param);
  return param;
}

double GpuFloatParam(const GpuParamSource& source, int32_t effectIndex) {
  return GetGpuParam(source, effectIndex).mFloat64;
}

float GpuAngleParam(const GpuParamSource& source, int32_t effectIndex) {
  return GetGpuParam(source, effectIndex).mFloat32;
}

int32_t GpuPopupParam(const GpuParamSource& source, int32_t effectIndex) {
  return GetGpuParam(source, effectIndex).mInt32;
}

bool GpuCheckboxParam(const GpuParamSource& source, int32_t effectIndex) {
  return GetGpuParam(source, effectIndex).mInt32 != 0;
}

prFPoint64 GpuPointParam(const GpuParamSource& source, int32_t effectIndex) {
  return GetGpuParam(source, effectIndex).mPoint;
}

GpuColor GpuColorParam(const GpuParamSource& source, int32_t effectIndex) {
  const uint64_t value = uint64_t(GetGpuParam(source, effectIndex).mInt64);
  return {uint8_t(value >> 40), uint8_t(value >> 24), uint8_t(value >> 8)};
}
