#include "framework/timing/curve_graph.h"

#include <cmath>
#include <initializer_list>

#include "framework/host/param_reader.h"
#include "framework/host/suites.h"
#include "framework/timing/easing.h"
#include "sdk/premiere_types.h"

const CurveGraphPen kGuidePen = {{0, 75 / 255.f, 112 / 255.f, 1}, 1};
const CurveGraphPen kCurvePen = {{190 / 255.f, 190 / 255.f, 190 / 255.f, 1}, 2};
const CurveGraphPen kDissolvePen = {{0, 75 / 255.f, 112 / 255.f, 1}, 2};

namespace {

// The effect API's suite utilities report a suite they cannot acquire as the command handlers
// do (display-error flag and message), but answer PF_Err_BAD_CALLBACK_PARAM instead of 13.
PF_Err MissingUtilitySuite(const PF_InData* in_data, PF_OutData* out_data) {
  ReportMissingSuite(in_data, out_data);
  return PF_Err_BAD_CALLBACK_PARAM;
}

// Every Drawbot suite is used in its first version.
constexpr int32_t kDrawbotSuiteVersion = 1;

// The Drawbot suites stay acquired for the whole event and are released by EndCurveGraph, which
// keeps the release's error; AcquiredSuite would drop it.
template <typename Suite>
PF_Err AcquireDrawbotSuite(CurveGraphCanvas* canvas, const PF_InData* in_data,
                           PF_OutData* out_data, const char* name, const Suite** suite) {
  const void* acquired = nullptr;
  if (!canvas->basic || canvas->basic->AcquireSuite(name, kDrawbotSuiteVersion, &acquired) != 0 ||
      !acquired)
    return MissingUtilitySuite(in_data, out_data);
  *suite = static_cast<const Suite*>(acquired);
  return PF_Err_NONE;
}

void ReleaseDrawbotSuite(CurveGraphCanvas* canvas, const char* name, const void* suite) {
  if (!suite) return;
  PF_Err err = canvas->basic->ReleaseSuite(name, kDrawbotSuiteVersion);
  if (!canvas->err) canvas->err = err;
}

PF_Err GetDrawingReference(const PF_InData* in_data, PF_OutData* out_data,
                           const PF_EventExtra* extra, DRAWBOT_DrawRef* reference) {
  AcquiredSuite<PF_EffectCustomUISuite1> customUi(in_data, kPFEffectCustomUISuite,
                                                  kPFEffectCustomUISuiteVersion1);
  if (!customUi) return MissingUtilitySuite(in_data, out_data);
  return customUi->PF_GetDrawingReference(extra->contextH, reference);
}

// A host without the App Info suite counts as any other version than 11.0. Its scoped
// acquisition reports the missing suite into out_data like the handlers do, and the 13 it
// ends with is not an error of the graph.
bool HostIsVersion11_0(const PF_InData* in_data, PF_OutData* out_data) {
  PrAppVersion version{};
  {
    AcquiredSuite<PrSDKAppInfoSuite> appInfo(in_data, kPrSDKAppInfoSuite,
                                             kPrSDKAppInfoSuiteVersion2);
    if (!appInfo) {
      ReportMissingSuite(in_data, out_data);
      return false;
    }
    appInfo->GetAppInfo(kAppInfo_Version, &version);
  }
  return version.major == 11 && version.minor == 0;
}

// The background that host 11.0 gets instead of its panel colour. The constants are single
// precision, as the products and sums are.
float MapPanelChannelForHost11_0(float c) {
  return (c - 0.14999619126319885f) / 0.20001526176929474f * 0.023318413645029068f +
         c * 0.73335200548172f;
}

PF_Err ReadBackground(const PF_InData* in_data, PF_OutData* out_data,
                      DRAWBOT_ColorRGBA* background) {
  AcquiredSuite<PFAppSuite6> app(in_data, kPFAppSuite, kPFAppSuiteVersion6);
  if (!app) return MissingUtilitySuite(in_data, out_data);
  PF_App_Color panel{};
  PF_Err err = app->PF_AppGetBgColor(&panel);
  float rgb[3] = {panel.red / 65535.f, panel.green / 65535.f, panel.blue / 65535.f};
  // Asked even when the colour query failed: the host sees the same calls either way.
  if (HostIsVersion11_0(in_data, out_data))
    for (float& c : rgb) c = MapPanelChannelForHost11_0(c);
  if (!err) *background = {rgb[0], rgb[1], rgb[2], 1};
  return err;
}

void AddPoint(CurveGraphCanvas& canvas, DRAWBOT_PathRef path, bool first, float x, float y) {
  if (canvas.err) return;
  canvas.err = first ? canvas.pathSuite->MoveTo(path, x, y) : canvas.pathSuite->LineTo(path, x, y);
}

void ReleaseObject(CurveGraphCanvas& canvas, DRAWBOT_ObjectRef object) {
  if (!object) return;
  PF_Err err = canvas.supplierSuite->ReleaseObject(object);
  if (!canvas.err) canvas.err = err;
}

}  // namespace

bool BeginCurveGraph(PF_InData* in_data, PF_OutData* out_data, PF_EventExtra* extra,
                     CurveGraphCanvas* canvas) {
  CurveGraphCanvas& c = *canvas;
  c.basic = in_data->pica_basicP;
  c.err = AcquireDrawbotSuite(&c, in_data, out_data, kDRAWBOT_DrawSuite, &c.drawSuite);
  if (!c.err)
    c.err = AcquireDrawbotSuite(&c, in_data, out_data, kDRAWBOT_SupplierSuite, &c.supplierSuite);
  if (!c.err)
    c.err = AcquireDrawbotSuite(&c, in_data, out_data, kDRAWBOT_SurfaceSuite, &c.surfaceSuite);
  if (!c.err) c.err = AcquireDrawbotSuite(&c, in_data, out_data, kDRAWBOT_PathSuite, &c.pathSuite);

  DRAWBOT_DrawRef reference = nullptr;
  if (!c.err) c.err = GetDrawingReference(in_data, out_data, extra, &reference);
  if (!c.err) c.err = c.drawSuite->GetSupplier(reference, &c.supplier);
  if (!c.err) c.err = c.drawSuite->GetSurface(reference, &c.surface);
  if (!c.err) c.err = ReadBackground(in_data, out_data, &c.background);
  return !c.err && extra->effect_win.area == PF_EA_CONTROL;
}

PF_Err EndCurveGraph(CurveGraphCanvas* canvas, PF_EventExtra* extra) {
  ReleaseDrawbotSuite(canvas, kDRAWBOT_PathSuite, canvas->pathSuite);
  ReleaseDrawbotSuite(canvas, kDRAWBOT_SurfaceSuite, canvas->surfaceSuite);
  ReleaseDrawbotSuite(canvas, kDRAWBOT_SupplierSuite, canvas->supplierSuite);
  ReleaseDrawbotSuite(canvas, kDRAWBOT_DrawSuite, canvas->drawSuite);
  if (!canvas->err) extra->evt_out_flags = PF_EO_HANDLED_EVENT;
  return canvas->err;
}

DRAWBOT_PathRef NewGraphPath(CurveGraphCanvas& canvas) {
  DRAWBOT_PathRef path = nullptr;
  if (!canvas.err) canvas.err = canvas.supplierSuite->NewPath(canvas.supplier, &path);
  return path;
}

DRAWBOT_PenRef NewGraphPen(CurveGraphCanvas& canvas, const CurveGraphPen& pen) {
  DRAWBOT_PenRef made = nullptr;
  if (!canvas.err)
    canvas.err = canvas.supplierSuite->NewPen(canvas.supplier, &pen.colour, pen.width, &made);
  return made;
}

void PaintGraphBox(CurveGraphCanvas& canvas) {
  const DRAWBOT_RectF32 box = {0, 0, kCurveGraphWidth, kCurveGraphHeight};
  if (!canvas.err)
    canvas.err = canvas.surfaceSuite->PaintRect(canvas.surface, &canvas.background, &box);
}

void StrokeGraphPath(CurveGraphCanvas& canvas, DRAWBOT_PathRef path, DRAWBOT_PenRef pen) {
  if (!canvas.err) canvas.err = canvas.surfaceSuite->StrokePath(canvas.surface, pen, path);
}

void ReleaseGraphObject(CurveGraphCanvas& canvas, DRAWBOT_PenRef pen) {
  ReleaseObject(canvas, reinterpret_cast<DRAWBOT_ObjectRef>(pen));
}

void ReleaseGraphObject(CurveGraphCanvas& canvas, DRAWBOT_PathRef path) {
  ReleaseObject(canvas, reinterpret_cast<DRAWBOT_ObjectRef>(path));
}

CurveGraphRange MeasureGraphRange(const float (&values)[kCurveGraphSamples]) {
  float lo = 0, hi = 1;
  for (float v : values) {
    if (v > hi) hi = v;
    if (v < lo) lo = v;
  }
  return {lo, hi - lo};
}

void AddGuideLines(CurveGraphCanvas& canvas, DRAWBOT_PathRef path, CurveGraphRange range) {
  // The first sum and division run in double, the second division in float.
  const double top = (std::fabs(range.lo) + 0.99) / range.range;
  const double bottom = 0.01 - range.lo / range.range;
  for (double g : {top, bottom}) {
    const float y = float(kCurveGraphHeight - g * kCurveGraphHeight);
    AddPoint(canvas, path, true, 0, y);
    AddPoint(canvas, path, false, kCurveGraphWidth, y);
  }
}

void TraceGraphCurve(CurveGraphCanvas& canvas, DRAWBOT_PathRef path,
                     const float (&values)[kCurveGraphSamples], CurveGraphRange range) {
  const float lift = std::fabs(range.lo);
  for (int i = 0; i < kCurveGraphSamples; ++i) {
    const float y = (1.f - (values[i] + lift) / range.range) * kCurveGraphHeight;
    AddPoint(canvas, path, i == 0, float(i), y);
  }
}

void PlotCurveWithGuides(CurveGraphCanvas& c, const float (&values)[kCurveGraphSamples],
                         CurveGraphRange range) {
  DRAWBOT_PathRef guidePath = NewGraphPath(c);
  DRAWBOT_PathRef curvePath = NewGraphPath(c);
  DRAWBOT_PenRef guidePen = NewGraphPen(c, kGuidePen);
  DRAWBOT_PenRef curvePen = NewGraphPen(c, kCurvePen);
  PaintGraphBox(c);
  AddGuideLines(c, guidePath, range);
  TraceGraphCurve(c, curvePath, values, range);

  StrokeGraphPath(c, guidePath, guidePen);
  StrokeGraphPath(c, curvePath, curvePen);

  ReleaseGraphObject(c, curvePen);
  ReleaseGraphObject(c, guidePen);
  ReleaseGraphObject(c, curvePath);
  ReleaseGraphObject(c, guidePath);
}

namespace {

// The curve is drawn as the user's values shape it: the bounce height itself, falling from 1
// to 0, where the warp uses 1 minus it.
float SelectedCurveValue(const SelectedCurveRows& rows, const ParamReader& r, float t) {
  switch (ReadPopup(r, rows.type)) {
    case CurveOvershoot:
      return EaseOvershoot(t, float(ReadSlider(r, rows.frequency)), ReadPercent(r, rows.amplitude),
                           ReadPercent(r, rows.decay), 1.0f,
                           ReadCheckbox(r, rows.preventUndershoot) ? 1.0f : 0.0f);
    case CurveBounce:
      return EaseBounce(t, BounceCountOf(ReadSlider(r, rows.bounces)),
                        ReadPercent(r, rows.initialVelocity), ReadPercent(r, rows.elasticity));
    default:
      return EaseBezier(t, ReadPercent(r, rows.easeIn), ReadPercent(r, rows.easeOut));
  }
}

// How far clip B has replaced clip A at time x: a step at the centre when the window has no
// width, otherwise a smooth step across a window placed so that it stays within 0 to 1.
float DissolveWindowValue(float time, float centre, float x) {
  if (time == 0) return centre > x ? 0.f : 1.f;
  const float start = (1.f - time) * centre;
  return Smoothstep(start, start + time, x);
}

void PlotSelectedCurve(CurveGraphCanvas& c, const SelectedCurveRows& rows, const ParamReader& r) {
  DRAWBOT_PathRef curvePath = NewGraphPath(c);
  DRAWBOT_PathRef guidePath = NewGraphPath(c);
  DRAWBOT_PathRef dissolvePath = NewGraphPath(c);
  DRAWBOT_PenRef guidePen = NewGraphPen(c, kGuidePen);
  DRAWBOT_PenRef curvePen = NewGraphPen(c, kCurvePen);
  DRAWBOT_PenRef dissolvePen = NewGraphPen(c, kDissolvePen);
  PaintGraphBox(c);

  float curve[kCurveGraphSamples];
  for (int i = 0; i < kCurveGraphSamples; ++i)
    curve[i] = SelectedCurveValue(rows, r, float(i) / kCurveGraphWidth);
  const CurveGraphRange range = MeasureGraphRange(curve);
  AddGuideLines(c, guidePath, range);

  const float dissolveTime = ReadPercent(r, rows.dissolveTime);
  const float dissolveCentre = ReadPercent(r, rows.dissolveCenter);
  float dissolve[kCurveGraphSamples];
  for (int i = 0; i < kCurveGraphSamples; ++i)
    dissolve[i] = DissolveWindowValue(dissolveTime, dissolveCentre, float(i) / kCurveGraphWidth);
  TraceGraphCurve(c, dissolvePath, dissolve, range);
  TraceGraphCurve(c, curvePath, curve, range);

  // The curve goes on top of the dissolve window, both on top of the guides.
  StrokeGraphPath(c, guidePath, guidePen);
  StrokeGraphPath(c, dissolvePath, dissolvePen);
  StrokeGraphPath(c, curvePath, curvePen);

  ReleaseGraphObject(c, curvePen);
  ReleaseGraphObject(c, dissolvePen);
  ReleaseGraphObject(c, guidePen);
  ReleaseGraphObject(c, curvePath);
  ReleaseGraphObject(c, dissolvePath);
  ReleaseGraphObject(c, guidePath);
}

}  // namespace

PF_Err DrawSelectedCurveGraph(const SelectedCurveRows& rows, PF_InData* in_data,
                              PF_OutData* out_data, PF_ParamDef* params[], PF_EventExtra* extra) {
  CurveGraphCanvas canvas;
  if (BeginCurveGraph(in_data, out_data, extra, &canvas))
    PlotSelectedCurve(canvas, rows, WithRows(EffectApiReader(params), rows.rowAt));
  return EndCurveGraph(&canvas, extra);
}
