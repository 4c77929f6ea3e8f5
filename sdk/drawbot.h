// Our declarations of the host's Drawbot suites: the vector drawing that custom controls use.
// A drawing reference (from the custom UI suite) yields a supplier, which makes pens and paths,
// and a surface, which paints and strokes them. Every object a supplier makes is the caller's
// until it hands it back with ReleaseObject.
#pragma once

#include <cstdint>

#include "ae_effect.h"

extern "C" {

struct DRAWBOT_DrawObject;
struct DRAWBOT_SupplierObject;
struct DRAWBOT_SurfaceObject;
struct DRAWBOT_Object;
struct DRAWBOT_PenObject;
struct DRAWBOT_PathObject;

using DRAWBOT_DrawRef = DRAWBOT_DrawObject*;
using DRAWBOT_SupplierRef = DRAWBOT_SupplierObject*;
using DRAWBOT_SurfaceRef = DRAWBOT_SurfaceObject*;
// Anything a supplier makes; pens and paths are released as objects.
using DRAWBOT_ObjectRef = DRAWBOT_Object*;
using DRAWBOT_PenRef = DRAWBOT_PenObject*;
using DRAWBOT_PathRef = DRAWBOT_PathObject*;

// Channels from 0 to 1.
struct DRAWBOT_ColorRGBA {
  float red, green, blue, alpha;
};

// Surface coordinates: x to the right, y downwards, in pixels of the control.
struct DRAWBOT_RectF32 {
  float left, top, width, height;
};

constexpr const char* kDRAWBOT_DrawSuite = "DRAWBOT Draw Suite";
constexpr int32_t kDRAWBOT_DrawSuiteVersion1 = 1;

struct DRAWBOT_DrawSuite1 {
  SPErr (*GetSupplier)(DRAWBOT_DrawRef draw_ref, DRAWBOT_SupplierRef* supplier);
  SPErr (*GetSurface)(DRAWBOT_DrawRef draw_ref, DRAWBOT_SurfaceRef* surface);
};

constexpr const char* kDRAWBOT_SupplierSuite = "DRAWBOT Supplier Suite";
constexpr int32_t kDRAWBOT_SupplierSuiteVersion1 = 1;

struct DRAWBOT_SupplierSuite1 {
  // A pen of `size` pixels' width.
  SPErr (*NewPen)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colour, float size,
                  DRAWBOT_PenRef* pen);
  SPErr (*NewPath)(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path);
  SPErr (*ReleaseObject)(DRAWBOT_ObjectRef object);
};

constexpr const char* kDRAWBOT_SurfaceSuite = "DRAWBOT Surface Suite";
constexpr int32_t kDRAWBOT_SurfaceSuiteVersion1 = 1;

struct DRAWBOT_SurfaceSuite1 {
  // Fills the rectangle with the colour.
  SPErr (*PaintRect)(DRAWBOT_SurfaceRef surface, const DRAWBOT_ColorRGBA* colour,
                     const DRAWBOT_RectF32* rect);
  // Draws the path's lines with the pen; the path keeps its figures.
  SPErr (*StrokePath)(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef pen, DRAWBOT_PathRef path);
};

constexpr const char* kDRAWBOT_PathSuite = "DRAWBOT Path Suite";
constexpr int32_t kDRAWBOT_PathSuiteVersion1 = 1;

struct DRAWBOT_PathSuite1 {
  // Starts a new figure at the point.
  SPErr (*MoveTo)(DRAWBOT_PathRef path, float x, float y);
  // Extends the current figure by a straight line to the point.
  SPErr (*LineTo)(DRAWBOT_PathRef path, float x, float y);
};

}  // extern "C"
