/*
 * Turns a frame's time into Zodovi's stepped progress: each timing entry passes its own clock
 * (current time, time step and total time, or clip time, ticks per frame and duration) to one
 * helper, which reads Strobe, rounds it to whole frames and calls SteppedTransitionProgress.
 */
#include "effects/grunge/grunge_stepping.h"

#include "effects/grunge/grunge_params.h"
#include "framework/timing/progress.h"
#include "framework/whole_numbers.h"

// Rounding is half away from zero, so a Strobe of 2.5 gives 3 and 2.49 gives 2.
double GrungeStepLength(double strobe) { return RoundHalfAwayFromZero(strobe); }

namespace {

float GrungeSteppedProgress(const ParamReader& reader, int64_t time, int64_t frameLength,
                            int64_t duration) {
  const ParamReader params = WithRows(reader, GrungeParamRow);
  const double steps = GrungeStepLength(ReadSlider(params, GrungeStrobe));
  return SteppedTransitionProgress(time, frameLength, duration, steps);
}

}  // namespace

AeFrameTiming GrungeTimingAe(const PF_InData* in_data, const ParamReader& params) {
  return {GrungeSteppedProgress(params, in_data->current_time, in_data->time_step,
                                in_data->total_time),
          nullptr};
}

GpuFrameTiming GrungeTimingGpu(const ParamReader& params, const PrGPUFilterRenderParams& render,
                               int64_t duration, bool) {
  return {GrungeSteppedProgress(params, render.inClipTime, render.inRenderTicksPerFrame, duration),
          nullptr};
}
