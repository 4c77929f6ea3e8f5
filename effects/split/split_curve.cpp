#include "effects/split/split_curve.h"

#include <math.h>

#include "effects/split/split_params.h"
#include "framework/host/param_reader.h"
#include "framework/timing/curve_graph.h"

float SplitEaseStopDrive(float t, float ease, float stop, float drive) {
  // Three power segments of exponent k in x, which runs from 0 to the point where the last one
  // reaches 1: x^k up to a, a mirrored power whose top would lie at x = B down to E, then a
  // power again. Every constant is what makes the segments meet: a^k (P) is the level of the
  // pause, D normalises the whole curve to end at 1.
  const float k = ease * 10.0f + 1.0f;
  const float r = 1.0f / k;
  const float a = powf(stop, r);
  const float P = powf(a, k);
  const float A = 2.0f * P;
  const float B = 2.0f * a;
  const float C = a * drive;
  const float E = B - C;
  const float F = 2.0f * (A - powf(fabsf(E - B), k));
  const float D = 2.0f - powf(drive, k);
  const float G = powf(fabsf((D - F) + A), r);
  const float x = ((G + B) - 2.0f * C) * t;
  if (a > x) return powf(x, k) / D;
  if (E >= x) return (A - powf(fabsf(x - B), k)) / D;
  // Also where a comparison above met a NaN.
  return (powf(fabsf((x - B) + 2.0f * C), k) + (F - A)) / D;
}

namespace {

void PlotSplitCurve(CurveGraphCanvas& c, PF_ParamDef* params[]) {
  const ParamReader r = WithRows(EffectApiReader(params), SplitParamRow);
  const float ease = ReadPercent(r, SplitSimpleEase), stop = ReadPercent(r, SplitStop),
              drive = ReadPercent(r, SplitDrive);
  float curve[kCurveGraphSamples];
  for (int i = 0; i < kCurveGraphSamples; ++i)
    curve[i] = SplitEaseStopDrive(float(i) / kCurveGraphWidth, ease, stop, drive);
  // The curve stays within 0 to 1 for sliders in range, so the box spans exactly that.
  PlotCurveWithGuides(c, curve, {0, 1});
}

}  // namespace

PF_Err SplitDrawCurveGraph(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef*, void* extra) {
  auto* event = static_cast<PF_EventExtra*>(extra);
  CurveGraphCanvas canvas;
  if (BeginCurveGraph(in_data, out_data, event, &canvas)) PlotSplitCurve(canvas, params);
  return EndCurveGraph(&canvas, event);
}
