/*
 * Draws the Dissolve "Curve Graph" by sampling the Bezier ease of the current Ease In and Ease Out
 * values and plotting them with guide lines.
 */
#include "effects/dissolve/dissolve_curve_graph.h"

#include "effects/dissolve/dissolve_params.h"
#include "framework/timing/curve_graph.h"
#include "framework/timing/easing.h"

namespace {

void PlotDissolveCurve(CurveGraphCanvas& c, PF_ParamDef* params[]) {
  const ParamReader r = WithRows(EffectApiReader(params), DissolveParamRow);
  const float easeIn = ReadPercent(r, DissolveEaseIn);
  const float easeOut = ReadPercent(r, DissolveEaseOut);
  float curve[kCurveGraphSamples];
  // Sample i sits at progress i / kCurveGraphWidth, so the samples step evenly across the graph's
  // width from 0.
  for (int i = 0; i < kCurveGraphSamples; ++i)
    curve[i] = EaseBezier(float(i) / kCurveGraphWidth, easeIn, easeOut);
  PlotCurveWithGuides(c, curve, MeasureGraphRange(curve));
}

}  // namespace

PF_Err DissolveDrawCurveGraph(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef*, void* extra) {
  auto* event = static_cast<PF_EventExtra*>(extra);
  CurveGraphCanvas canvas;
  // The curve is plotted only when the canvas could be begun, but EndCurveGraph runs either way
  // and gives the event's result.
  if (BeginCurveGraph(in_data, out_data, event, &canvas)) PlotDissolveCurve(canvas, params);
  return EndCurveGraph(&canvas, event);
}
