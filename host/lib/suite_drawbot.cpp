// The Drawbot suites: one drawing surface per custom-UI event, which records every painting
// call, and the pens and paths made on it. Every reference a plug-in passes in is checked
// against the live ones, so a stale or foreign object is an error rather than a crash.
#include <mutex>
#include <set>

#include "host/lib/drawing.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "host/lib/suites.h"

namespace host {
namespace {

// One per custom-UI event; every painting call is recorded in the Drawing it points to, which
// closing the surface leaves alone.
struct Surface {
  Drawing* drawing;
};

// A pen or a path.
struct Object {
  // The surface it was made on; closing that surface deletes the object.
  Surface* surface;
  // LivePen and LivePath use this to refuse a path where a pen is wanted, and the reverse.
  bool isPen;
  DRAWBOT_ColorRGBA colour;
  float width;
  // Paths only: each figure is a run of points, begun by MoveTo or by a LineTo with nothing to
  // extend.
  std::vector<DrawFigure> figures;
};

// Guards both sets and every object in them; each suite call below holds it for its whole body.
std::mutex lock;
// Live references kept as untyped pointers, so any handle a plug-in passes can be looked up before
// it is ever dereferenced.
std::set<const void*> surfaces;  // Surface*
std::set<const void*> objects;   // Object*

// Looks the pointer up before casting it: one that is not in the set, such as an already released
// one, gives null.
Surface* LiveSurface(const void* ref) {
  return surfaces.count(ref) ? static_cast<Surface*>(const_cast<void*>(ref)) : nullptr;
}

Object* LiveObject(const void* ref) {
  return objects.count(ref) ? static_cast<Object*>(const_cast<void*>(ref)) : nullptr;
}

Object* LivePen(const void* ref) {
  Object* o = LiveObject(ref);
  return o && o->isPen ? o : nullptr;
}

Object* LivePath(const void* ref) {
  Object* o = LiveObject(ref);
  return o && !o->isPen ? o : nullptr;
}

// The draw reference, its supplier and its surface are one host surface under three types.
SPErr GetSupplier(DRAWBOT_DrawRef draw_ref, DRAWBOT_SupplierRef* supplier) {
  HOST_CALL("GetSupplier");
  std::lock_guard<std::mutex> hold(lock);
  if (!LiveSurface(draw_ref) || !supplier) return PF_Err_BAD_CALLBACK_PARAM;
  *supplier = reinterpret_cast<DRAWBOT_SupplierRef>(draw_ref);
  return PF_Err_NONE;
}

SPErr GetSurface(DRAWBOT_DrawRef draw_ref, DRAWBOT_SurfaceRef* surface) {
  HOST_CALL("GetSurface");
  std::lock_guard<std::mutex> hold(lock);
  if (!LiveSurface(draw_ref) || !surface) return PF_Err_BAD_CALLBACK_PARAM;
  *surface = reinterpret_cast<DRAWBOT_SurfaceRef>(draw_ref);
  return PF_Err_NONE;
}

// Takes the prototype by value and ties the copy to the surface; the new object is counted in
// objectsMade and freed by ReleaseObject or when its surface closes.
SPErr MakeObject(DRAWBOT_SupplierRef supplier, Object prototype, void** made) {
  std::lock_guard<std::mutex> hold(lock);
  Surface* s = LiveSurface(supplier);
  if (!s || !made) return PF_Err_BAD_CALLBACK_PARAM;
  prototype.surface = s;
  Object* o = new Object(prototype);
  objects.insert(o);
  ++s->drawing->objectsMade;
  *made = o;
  return PF_Err_NONE;
}

SPErr NewPen(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colour, float size,
             DRAWBOT_PenRef* pen) {
  HOST_CALL("NewPen");
  // Checked here, before MakeObject, so that a null colour is never read.
  if (!colour || !pen) return PF_Err_BAD_CALLBACK_PARAM;
  return MakeObject(supplier, Object{nullptr, true, *colour, size, {}},
                    reinterpret_cast<void**>(pen));
}

SPErr NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path) {
  HOST_CALL("NewPath");
  if (!path) return PF_Err_BAD_CALLBACK_PARAM;
  return MakeObject(supplier, Object{nullptr, false, {}, 0, {}}, reinterpret_cast<void**>(path));
}

SPErr ReleaseObject(DRAWBOT_ObjectRef object) {
  HOST_CALL("ReleaseObject");
  std::lock_guard<std::mutex> hold(lock);
  Object* o = LiveObject(object);
  if (!o) return PF_Err_BAD_CALLBACK_PARAM;
  // Counted on the drawing, so that its numbers of objects made and released can be compared after
  // the event.
  ++o->surface->drawing->objectsReleased;
  objects.erase(o);
  delete o;
  return PF_Err_NONE;
}

SPErr PaintRect(DRAWBOT_SurfaceRef surface, const DRAWBOT_ColorRGBA* colour,
                const DRAWBOT_RectF32* rect) {
  HOST_CALL("PaintRect");
  std::lock_guard<std::mutex> hold(lock);
  Surface* s = LiveSurface(surface);
  if (!s || !colour || !rect) return PF_Err_BAD_CALLBACK_PARAM;
  DrawOp op{DrawOp::kPaintRect, *colour};
  op.rect = *rect;
  s->drawing->ops.push_back(op);
  return PF_Err_NONE;
}

SPErr StrokePath(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef pen, DRAWBOT_PathRef path) {
  HOST_CALL("StrokePath");
  std::lock_guard<std::mutex> hold(lock);
  Surface* s = LiveSurface(surface);
  Object* p = LivePen(pen);
  Object* figures = LivePath(path);
  // Pen and path must both belong to this surface: one made on another event's surface is refused.
  if (!s || !p || !figures || p->surface != s || figures->surface != s)
    return PF_Err_BAD_CALLBACK_PARAM;
  DrawOp op{DrawOp::kStrokePath, p->colour};
  op.penWidth = p->width;
  // The path's points are copied, so later moves, lines or a release of the path leave the
  // recorded stroke as it is.
  op.figures = figures->figures;
  s->drawing->ops.push_back(op);
  return PF_Err_NONE;
}

SPErr MoveTo(DRAWBOT_PathRef path, float x, float y) {
  HOST_CALL("MoveTo");
  std::lock_guard<std::mutex> hold(lock);
  Object* p = LivePath(path);
  if (!p) return PF_Err_BAD_CALLBACK_PARAM;
  // Every move starts a new figure: MoveTo(0,0), LineTo(5,0), MoveTo(9,9) gives the figures
  // {(0,0),(5,0)} and {(9,9)}.
  p->figures.push_back({{x, y}});
  return PF_Err_NONE;
}

// A line-to without a figure to extend starts one at its point.
SPErr LineTo(DRAWBOT_PathRef path, float x, float y) {
  HOST_CALL("LineTo");
  std::lock_guard<std::mutex> hold(lock);
  Object* p = LivePath(path);
  if (!p) return PF_Err_BAD_CALLBACK_PARAM;
  if (p->figures.empty()) p->figures.emplace_back();
  p->figures.back().push_back({x, y});
  return PF_Err_NONE;
}

}  // namespace

// The surface stays live until CloseDrawingSurface is called with this reference.
DRAWBOT_DrawRef OpenDrawingSurface(Drawing* drawing) {
  std::lock_guard<std::mutex> hold(lock);
  Surface* s = new Surface{drawing};
  surfaces.insert(s);
  return reinterpret_cast<DRAWBOT_DrawRef>(s);
}

void CloseDrawingSurface(DRAWBOT_DrawRef surface) {
  std::lock_guard<std::mutex> hold(lock);
  Surface* s = LiveSurface(surface);
  if (!s) return;
  // Deletes every pen and path still tied to this surface, so nothing the plug-in did not release
  // outlives the event; these are not counted as released.
  for (auto it = objects.begin(); it != objects.end();) {
    Object* o = static_cast<Object*>(const_cast<void*>(*it));
    if (o->surface != s) {
      ++it;
      continue;
    }
    it = objects.erase(it);
    delete o;
  }
  surfaces.erase(s);
  delete s;
}

// The tables are static, so the pointers handed to RegisterSuite stay valid for the life of the
// process.
void RegisterDrawbotSuites() {
  static const DRAWBOT_DrawSuite1 draw{GetSupplier, GetSurface};
  static const DRAWBOT_SupplierSuite1 supplier{NewPen, NewPath, ReleaseObject};
  static const DRAWBOT_SurfaceSuite1 surface{PaintRect, StrokePath};
  static const DRAWBOT_PathSuite1 path{MoveTo, LineTo};
  RegisterSuite(kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuiteVersion1, &draw);
  RegisterSuite(kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuiteVersion1, &supplier);
  RegisterSuite(kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuiteVersion1, &surface);
  RegisterSuite(kDRAWBOT_PathSuite, kDRAWBOT_PathSuiteVersion1, &path);
}

}  // namespace host
