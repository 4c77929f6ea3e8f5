// Custom-UI events of the bundled host: it sends PF_Cmd_EVENT for a custom control, hands the
// plug-in a drawing surface through the custom UI and Drawbot suites, records what the plug-in
// draws on it, and rasterises the record into a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "host/lib/host_app.h"
#include "sdk/custom_ui.h"

namespace host {

struct DrawPoint {
  float x, y;
};
// The points from one move-to through the line-tos that follow it.
using DrawFigure = std::vector<DrawPoint>;

// One painting call on the surface.
struct DrawOp {
  enum Kind { kPaintRect, kStrokePath };
  Kind kind;
  DRAWBOT_ColorRGBA colour;         // of the rectangle or the pen
  DRAWBOT_RectF32 rect{};           // kPaintRect
  float penWidth = 0;               // kStrokePath
  std::vector<DrawFigure> figures{};  // kStrokePath: the path as it was when stroked
};

// Everything the plug-in painted during one event, and its pens and paths.
struct Drawing {
  std::vector<DrawOp> ops;
  int objectsMade = 0;      // pens and paths
  int objectsReleased = 0;  // handed back with ReleaseObject; the host frees the others
};

// A grey like the editor's panels, in the AE App suite's 16-bit channels.
constexpr PF_App_Color kDefaultPanelColour = {0x2323, 0x2323, 0x2323};

struct CustomUiEvent {
  PF_EventType type = PF_Event_DRAW;
  PF_WindowType window = PF_Window_EFFECT;
  PF_EffectArea area = PF_EA_CONTROL;
  int32_t paramIndex = -1;                   // the control's row; -1: the first custom control
  PF_App_Color panel = kDefaultPanelColour;  // what the AE App suite answers during the event
  int32_t outFlags = PF_EO_NONE;             // evt_out_flags as the host hands them in
};

struct CustomUiResult {
  PF_Err err = PF_Err_NONE;
  int32_t outFlags = PF_EO_NONE;  // evt_out_flags after the command
  Drawing drawing;
};

// Sends PF_Cmd_EVENT for the event to the instance and records its drawing.
CustomUiResult SendCustomUiEvent(EffectInstance& instance, const CustomUiEvent& event);

// The first parameter shown as a custom control (PF_PUI_CONTROL); -1 when there is none.
int32_t FindCustomControl(const EffectInstance& instance);

// 8-bit RGBA, rows top to bottom.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * width + x) * 4]; }
};

// Paints the drawing's operations in order over `underlay` into a picture of the control's
// size times `scale` (coordinates and pen widths scaled alike). Strokes are anti-aliased lines
// of the pen's width with round ends; rectangles cover partial pixels in proportion.
RgbaPicture RasteriseDrawing(const Drawing& drawing, int width, int height, float scale,
                             DRAWBOT_ColorRGBA underlay);

// The host's side of a drawing surface, used by the suites: a drawing reference that records
// into `drawing`, valid until CloseDrawingSurface, which frees the pens and paths the plug-in
// did not release.
DRAWBOT_DrawRef OpenDrawingSurface(Drawing* drawing);
void CloseDrawingSurface(DRAWBOT_DrawRef surface);

}  // namespace host
