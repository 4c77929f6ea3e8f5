#include "effects/dissolve/dissolve_curve_graph.h"

#include "effects/dissolve/dissolve_params.h"
#include "framework/timing/curve_graph.h"
#include "framework/timing/easing.h"

namespace {

float Percent(PF_ParamDef* params[], int32_t index) {
  return float(params[index]->u.fs_d.value / 100);
}

void PlotDissolveCurve(CurveGraphCanvas& c, PF_ParamDef* params[]) {
  DRAWBOT_PathRef guidePath = NewGraphPath(c);
  DRAWBOT_PathRef curvePath = NewGraphPath(c);
  DRAWBOT_PenRef guidePen = NewGraphPen(c, kGuidePen);
  DRAWBOT_PenRef curvePen = NewGraphPen(c, kCurvePen);
  PaintGraphBox(c);

  const float easeIn = Percent(params, DissolveEaseIn);
  const float easeOut = Percent(params, DissolveEaseOut);
  float curve[kCurveGraphSamples];
  for (int i = 0; i < kCurveGraphSamples; ++i)
    curve[i] = EaseBezier(float(i) / kCurveGraphWidth, easeIn, easeOut);
  const CurveGraphRange range = MeasureGraphRange(curve);
  AddGuideLines(c, guidePath, range);
  TraceGraphCurve(c, curvePath, curve, range);

  StrokeGraphPath(c, guidePath, guidePen);
  StrokeGraphPath(c, curvePath, curvePen);

  ReleaseGraphObject(c, curvePen);
  ReleaseGraphObject(c, guidePen);
  ReleaseGraphObject(c, curvePath);
  ReleaseGraphObject(c, guidePath);
}

}  // namespace

PF_Err DissolveDrawCurveGraph(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef*, void* extra) {
  auto* event = static_cast<PF_EventExtra*>(extra);
  CurveGraphCanvas canvas;
  if (BeginCurveGraph(in_data, out_data, event, &canvas)) PlotDissolveCurve(canvas, params);
  return EndCurveGraph(&canvas, event);
}
