#include "effects/dezarir/dezarir_strobe.h"

#include <cmath>

#include "effects/dezarir/dezarir_params.h"
#include "framework/whole_numbers.h"

namespace {

// Outside the strobe: the plain progress, clip A, the effect applied.
DezarirStrobeTiming Unstepped(double time, double duration) {
  return {float(time) / float(duration), 0, 0.0f, 1.0f};
}

}  // namespace

double DezarirRound(double x) { return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

DezarirStrobeTiming DezarirStrobeStep(double time, double frameLength, double duration,
                                      double strobeLength) {
  if (!(frameLength > 0.0)) return Unstepped(time, duration);
  const double S = strobeLength;
  const double f = time / frameLength;
  const double q = std::floor(float(f / S));
  DezarirStrobeTiming strobe;
  strobe.progress = float(q * S * frameLength / duration);
  const double F = DezarirRound(f);
  strobe.dezarirIndex = SaturatedInt32(std::floor(F / (2.0 * S)));
  // The even steps show clip B: the first frame of a transition shows the incoming clip.
  const int32_t k = SaturatedInt32(std::floor(F / S));
  strobe.dezarirPhase = float(~k & 1);
  strobe.applyEffect = 1.0f;
  return strobe;
}

void DezarirEndDezarirs(DezarirStrobeTiming& strobe) {
  strobe.applyEffect = 0.0f;
  strobe.dezarirPhase = 1.0f;
}

DezarirStrobeTiming DezarirStrobeAt(const ParamReader& reader, double time, double frameLength,
                                    double duration) {
  const ParamReader params = WithRows(reader, DezarirParamRow);
  const double strobeLength = DezarirRound(ReadSlider(params, DezarirStrobe));
  DezarirStrobeTiming strobe = DezarirStrobeStep(time, frameLength, duration, strobeLength);
  const double count = DezarirRound(ReadSlider(params, DezarirDezarirCount));
  if (double(strobe.dezarirIndex) >= count && ReadCheckbox(params, DezarirLimitDezarirs))
    DezarirEndDezarirs(strobe);
  return strobe;
}

DezarirStrobeTiming DezarirStrobeAe(const PF_InData* in_data, const ParamReader& params) {
  return DezarirStrobeAt(params, double(in_data->current_time), double(in_data->time_step),
                         double(in_data->total_time));
}

DezarirStrobeTiming DezarirStrobeGpu(const ParamReader& params,
                                     const PrGPUFilterRenderParams& render, int64_t duration,
                                     bool transition) {
  if (!transition) return Unstepped(double(render.inClipTime), double(duration));
  return DezarirStrobeAt(params, double(render.inClipTime), double(render.inRenderTicksPerFrame),
                         double(duration));
}
