// The Curve Graph as the bundled host records its drawing: what the graphs of Zizo, Split and
// Dissolve share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/lib/drawing.h"

namespace testing_support {

// An opaque colour.
void ExpectColour(const DRAWBOT_ColorRGBA& c, float r, float g, float b);
// Nothing made for the event is left over: suites and drawing objects.
void ExpectEverythingReleased(const host::CustomUiResult& r);

// The first two operations of a graph whose samples all lie within 0 to 1: the box painted in
// the panel's colour over the whole 250 x 150 control, then the two guides, 1.5 pixels inside
// its top and bottom edges, in the graph's blue.
void ExpectBoxAndGuides(const std::vector<host::DrawOp>& ops, const PF_App_Color& panel);

// An event the graph does not draw for, and the out flags it leaves when the host hands in 0x40.
struct UndrawnEvent {
  const char* what;
  PF_EventType type;
  PF_WindowType window;
  PF_EffectArea area;
  int32_t outFlags;
};
// A click, a draw in the composition or the layer window, and a draw of the row's title.
const std::vector<UndrawnEvent>& UndrawnEvents();
host::CustomUiEvent EventOf(const UndrawnEvent& e);
// The event went through without a drawing.
void ExpectNothingDrawn(const host::CustomUiResult& r, int32_t outFlags);

// A call made to fail after `skip` calls of it succeed, and what the graph has made and drawn by
// then.
struct GraphFailure {
  const char* call;
  int skip;          // calls that succeed before the failing one
  int objectsMade;   // pens and paths made before it
  size_t opsDrawn;   // painting calls before it
};
// For each case, `draw` returns the call's error without marking the event handled, stops
// drawing at the failure, and hands back every suite and every object made (a failing release
// keeps only its own object).
void ExpectFailuresStopTheGraph(const std::function<host::CustomUiResult()>& draw,
                                const std::vector<GraphFailure>& cases);

}  // namespace testing_support
