#include "effects/grunge/grunge_stepping.h"

#include <cmath>

#include "effects/grunge/grunge_params.h"

double GrungeStepLength(double strobe) {
  return strobe >= 0.0 ? std::floor(strobe + 0.5) : std::ceil(strobe - 0.5);
}

float GrungeSteppedProgress(double time, double frameLength, double duration, double steps) {
  // Without a frame length (a host that gives none) the step would be 0 / 0.
  if (!(frameLength > 0.0)) return float(time) / float(duration);
  const float q = float(time / frameLength / steps);
  const float step = std::floor(q);
  return float(double(step) * steps * frameLength / duration);
}

float GrungeProgress(const ParamReader& reader, double time, double frameLength,
                     double duration) {
  const ParamReader params = WithRows(reader, GrungeParamRow);
  const double steps = GrungeStepLength(ReadSlider(params, GrungeStrobe));
  return GrungeSteppedProgress(time, frameLength, duration, steps);
}

AeFrameTiming GrungeTimingAe(const PF_InData* in_data, const ParamReader& params) {
  return {GrungeProgress(params, double(in_data->current_time), double(in_data->time_step),
                         double(in_data->total_time)),
          nullptr};
}

GpuFrameTiming GrungeTimingGpu(const ParamReader& params, const PrGPUFilterRenderParams& render,
                               int64_t duration, bool) {
  return {GrungeProgress(params, double(render.inClipTime), double(render.inRenderTicksPerFrame),
                         double(duration)),
          nullptr};
}
