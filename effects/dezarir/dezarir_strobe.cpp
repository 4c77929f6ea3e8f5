#include "effects/dezarir/dezarir_strobe.h"

#include <cmath>

#include "effects/dezarir/dezarir_params.h"
#include "framework/timing/progress.h"
#include "framework/whole_numbers.h"

DezarirStrobeTiming DezarirStrobeStep(int64_t time, int64_t frameLength, int64_t duration,
                                      double strobeLength) {
  DezarirStrobeTiming strobe{SteppedTransitionProgress(time, frameLength, duration, strobeLength),
                             0, 0.0f, 1.0f};
  // Without a frame length there are no frames to step: clip A, as outside a transition.
  if (frameLength <= 0) return strobe;
  const double S = strobeLength;
  const double F = RoundHalfAwayFromZero(double(time) / double(frameLength));
  strobe.dezarirIndex = SaturatedInt32(std::floor(F / (2.0 * S)));
  // The even steps show clip B: the first frame of a transition shows the incoming clip.
  const int32_t k = SaturatedInt32(std::floor(F / S));
  strobe.dezarirPhase = float(~k & 1);
  return strobe;
}

void DezarirEndDezarirs(DezarirStrobeTiming& strobe) {
  strobe.applyEffect = 0.0f;
  strobe.dezarirPhase = 1.0f;
}

DezarirStrobeTiming DezarirStrobeAt(const ParamReader& reader, int64_t time, int64_t frameLength,
                                    int64_t duration) {
  const ParamReader params = WithRows(reader, DezarirParamRow);
  const double strobeLength = RoundHalfAwayFromZero(ReadSlider(params, DezarirStrobe));
  DezarirStrobeTiming strobe = DezarirStrobeStep(time, frameLength, duration, strobeLength);
  const double count = RoundHalfAwayFromZero(ReadSlider(params, DezarirDezarirCount));
  if (double(strobe.dezarirIndex) >= count && ReadCheckbox(params, DezarirLimitDezarirs))
    DezarirEndDezarirs(strobe);
  return strobe;
}

DezarirStrobeTiming DezarirStrobeAe(const PF_InData* in_data, const ParamReader& params) {
  return DezarirStrobeAt(params, in_data->current_time, in_data->time_step, in_data->total_time);
}

DezarirStrobeTiming DezarirStrobeGpu(const ParamReader& params,
                                     const PrGPUFilterRenderParams& render, int64_t duration,
                                     bool transition) {
  // Outside a transition nothing steps: the plain progress on clip A.
  if (!transition) return {TransitionProgress(render.inClipTime, duration), 0, 0.0f, 1.0f};
  return DezarirStrobeAt(params, render.inClipTime, render.inRenderTicksPerFrame, duration);
}
