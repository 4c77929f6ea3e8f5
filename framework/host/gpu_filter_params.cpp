/*
 * Reads GPU parameter records. GpuParamsOf takes the job's suite, node and clip time (0 without
 * render params), and GetGpuParam subtracts 1 from the effect index.
 */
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
