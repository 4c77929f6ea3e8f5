// The "Curve Graph" custom control: a 250 x 150 box in the Effect Controls panel that shows a
// plug-in's timing curve, drawn with the host's Drawbot suites on a draw event.
//
// Every plug-in's graph shares one frame: the Drawbot suites, the drawing reference, the panel
// colour, the box, the pens, the guide lines and the release of what was made. A plug-in's draw
// function opens the frame, makes its paths and pens, traces its curves and releases them:
//
//   CurveGraphCanvas canvas;
//   if (BeginCurveGraph(in_data, out_data, extra, &canvas)) { ...paths, pens, curves... }
//   return EndCurveGraph(&canvas, extra);
//
// The plug-in names that function in its PluginDescription (drawCurveGraph), and HandleEvent
// calls it. DrawCurveGraph below is the graph of the curve that a Type popup selects.
#pragma once

#include <cstdint>

#include "framework/host/param_rows.h"
#include "sdk/custom_ui.h"

// The box every graph fills; it ignores the window's frame.
constexpr float kCurveGraphWidth = 250;
constexpr float kCurveGraphHeight = 150;
// One sample per pixel column, x = 0 to 249.
constexpr int kCurveGraphSamples = 250;

struct CurveGraphPen {
  DRAWBOT_ColorRGBA colour;
  float width;
};

extern const CurveGraphPen kGuidePen;     // dark blue, 1 pixel
extern const CurveGraphPen kCurvePen;     // light grey, 2 pixels
extern const CurveGraphPen kDissolvePen;  // dark blue, 2 pixels

// The suites and the surface of one draw event, and the event's first error. Once err is set,
// every drawing call below is skipped; releases are still made.
struct CurveGraphCanvas {
  SPBasicSuite* basic = nullptr;
  const DRAWBOT_DrawSuite1* drawSuite = nullptr;
  const DRAWBOT_SupplierSuite1* supplierSuite = nullptr;
  const DRAWBOT_SurfaceSuite1* surfaceSuite = nullptr;
  const DRAWBOT_PathSuite1* pathSuite = nullptr;
  DRAWBOT_SupplierRef supplier = nullptr;
  DRAWBOT_SurfaceRef surface = nullptr;
  DRAWBOT_ColorRGBA background{0.11f, 0.11f, 0.11f, 1};
  PF_Err err = PF_Err_NONE;
};

// Acquires the Drawbot suites, takes the supplier and the surface of the event's drawing
// reference and reads the panel colour. True when the graph is to be drawn: no error, and the
// event is for the control area of the row. A suite that cannot be acquired sets err to
// PF_Err_BAD_CALLBACK_PARAM, with the display-error flag and its message in out_data.
bool BeginCurveGraph(PF_InData* in_data, PF_OutData* out_data, PF_EventExtra* extra,
                     CurveGraphCanvas* canvas);
// Releases the Drawbot suites (their error counts when there was none before) and marks the
// event handled when no error occurred. Returns the first error.
PF_Err EndCurveGraph(CurveGraphCanvas* canvas, PF_EventExtra* extra);

// Null when err is or becomes set.
DRAWBOT_PathRef NewGraphPath(CurveGraphCanvas& canvas);
DRAWBOT_PenRef NewGraphPen(CurveGraphCanvas& canvas, const CurveGraphPen& pen);
// Fills the box with the background colour.
void PaintGraphBox(CurveGraphCanvas& canvas);
void StrokeGraphPath(CurveGraphCanvas& canvas, DRAWBOT_PathRef path, DRAWBOT_PenRef pen);
// Made whenever the object exists, error or not; the first error stays.
void ReleaseGraphObject(CurveGraphCanvas& canvas, DRAWBOT_PenRef pen);
void ReleaseGraphObject(CurveGraphCanvas& canvas, DRAWBOT_PathRef path);

// The values that the box's height spans: from lo to lo + range.
struct CurveGraphRange {
  float lo;
  float range;
};
// 0 to 1, widened to take in every sample.
CurveGraphRange MeasureGraphRange(const float (&values)[kCurveGraphSamples]);

// Two lines across the box, at the values 0.99 and 0.01 of a 0-to-1 curve: inside the top and
// bottom edges when the range is 0 to 1.
void AddGuideLines(CurveGraphCanvas& canvas, DRAWBOT_PathRef path, CurveGraphRange range);
// One figure through (i, y(values[i])), i = 0 to 249.
void TraceGraphCurve(CurveGraphCanvas& canvas, DRAWBOT_PathRef path,
                     const float (&values)[kCurveGraphSamples], CurveGraphRange range);

// A whole graph of one curve over its guide lines: the box painted, the guides and then the curve
// stroked, and every object made here released.
void PlotCurveWithGuides(CurveGraphCanvas& canvas, const float (&values)[kCurveGraphSamples],
                         CurveGraphRange range);

// Where the selected-curve graph reads a plug-in's values: the indices of its rows, and the rows
// themselves, within whose ranges the values are read (param_reader.h).
struct SelectedCurveRows {
  int32_t type;  // popup selecting the `CurveType` (easing.h)
  int32_t bounces, initialVelocity, elasticity;                 // bounce
  int32_t frequency, amplitude, decay, preventUndershoot;       // overshoot
  int32_t easeIn, easeOut;                                      // Bezier
  int32_t dissolveTime, dissolveCenter;                         // the dissolve window
  ParamRowLookup rowAt;
};

// The selected timing curve with its dissolve window and guide lines, scaled so that the whole
// range of the curve fits the box.
PF_Err DrawSelectedCurveGraph(const SelectedCurveRows& rows, PF_InData* in_data,
                              PF_OutData* out_data, PF_ParamDef* params[], PF_EventExtra* extra);

// DrawSelectedCurveGraph with a plug-in's rows, as a draw function for its PluginDescription.
template <const SelectedCurveRows& Rows>
PF_Err DrawCurveGraph(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                      PF_LayerDef* output, void* extra) {
  return DrawSelectedCurveGraph(Rows, in_data, out_data, params,
                                static_cast<PF_EventExtra*>(extra));
}
