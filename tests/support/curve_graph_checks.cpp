/*
 * Shared checks for tests of a curve graph drawn through the host's custom-UI drawing calls. They
 * compare colours, check that the first two draw ops are a panel box and two guide lines, and list
 * events that must draw nothing. A fault-injection loop fails one drawing call per case and checks
 * that drawing stops. Each check ends by requiring no suites outstanding and, where release works,
 * every drawing object released. The fault loop uses the host's global fault and call-count state,
 * clearing it before each case and again at the end.
 */
#include "tests/support/curve_graph_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"

namespace testing_support {

void ExpectColour(const DRAWBOT_ColorRGBA& c, float r, float g, float b) {
  EXPECT_FLOAT_EQ(c.red, r);
  EXPECT_FLOAT_EQ(c.green, g);
  EXPECT_FLOAT_EQ(c.blue, b);
  // Every colour these checks accept is fully opaque.
  EXPECT_FLOAT_EQ(c.alpha, 1);
}

void ExpectEverythingReleased(const host::CustomUiResult& r) {
  EXPECT_EQ(host::OutstandingSuites(), 0);
  EXPECT_EQ(r.drawing.objectsReleased, r.drawing.objectsMade);
}

void ExpectBoxAndGuides(const std::vector<host::DrawOp>& ops, const PF_App_Color& panel) {
  ASSERT_GE(ops.size(), 2u);
  const host::DrawOp& box = ops[0];
  ASSERT_EQ(box.kind, host::DrawOp::kPaintRect);
  EXPECT_EQ(box.rect.left, 0);
  EXPECT_EQ(box.rect.top, 0);
  EXPECT_EQ(box.rect.width, 250);
  EXPECT_EQ(box.rect.height, 150);
  // Panel channels are 16-bit, so dividing by 65535 maps them to 0..1; a channel of 65535 gives 1.
  ExpectColour(box.colour, panel.red / 65535.f, panel.green / 65535.f, panel.blue / 65535.f);

  const host::DrawOp& guides = ops[1];
  ASSERT_EQ(guides.kind, host::DrawOp::kStrokePath);
  EXPECT_EQ(guides.penWidth, 1);
  ExpectColour(guides.colour, 0, 75 / 255.f, 112 / 255.f);
  ASSERT_EQ(guides.figures.size(), 2u);
  // Each guide is 1.5 from its edge of the 150-high box: 1.5 at the top and 150 - 1.5 at the
  // bottom.
  const float guideY[2] = {1.5f, 148.5f};
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(guides.figures[k].size(), 2u);
    EXPECT_EQ(guides.figures[k][0].x, 0);
    EXPECT_EQ(guides.figures[k][1].x, 250);
    EXPECT_FLOAT_EQ(guides.figures[k][0].y, guideY[k]);
    EXPECT_FLOAT_EQ(guides.figures[k][1].y, guideY[k]);
  }
}

const std::vector<UndrawnEvent>& UndrawnEvents() {
  // The static list is built once and shared by every caller; only the click case expects 0x40
  // back rather than PF_EO_HANDLED_EVENT.
  static const std::vector<UndrawnEvent> events = {
      {"click", PF_Event_DO_CLICK, PF_Window_EFFECT, PF_EA_CONTROL, 0x40},
      {"composition window", PF_Event_DRAW, PF_Window_COMP, PF_EA_CONTROL, PF_EO_HANDLED_EVENT},
      {"layer window", PF_Event_DRAW, PF_Window_LAYER, PF_EA_CONTROL, PF_EO_HANDLED_EVENT},
      {"the row's title", PF_Event_DRAW, PF_Window_EFFECT, PF_EA_TITLE, PF_EO_HANDLED_EVENT},
  };
  return events;
}

host::CustomUiEvent EventOf(const UndrawnEvent& e) {
  host::CustomUiEvent event;
  event.type = e.type;
  event.window = e.window;
  event.area = e.area;
  // The click entry expects this same 0x40 back, so for that case the flags leave as they arrived.
  event.outFlags = 0x40;
  return event;
}

void ExpectNothingDrawn(const host::CustomUiResult& r, int32_t outFlags) {
  EXPECT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.outFlags, outFlags);
  EXPECT_TRUE(r.drawing.ops.empty());
  EXPECT_EQ(r.drawing.objectsMade, 0);
  ExpectEverythingReleased(r);
}

void ExpectFailuresStopTheGraph(const std::function<host::CustomUiResult()>& draw,
                                const std::vector<GraphFailure>& cases) {
  const int32_t kError = 0x1234;
  for (const GraphFailure& c : cases) {
    SCOPED_TRACE(c.call);
    host::ClearFaults();
    host::ClearCallCounts();
    host::FailCall(c.call, kError, 1, c.skip);
    const host::CustomUiResult r = draw();
    EXPECT_EQ(r.err, kError);
    EXPECT_EQ(r.outFlags, PF_EO_NONE);
    EXPECT_EQ(r.drawing.objectsMade, c.objectsMade);
    EXPECT_EQ(r.drawing.ops.size(), c.opsDrawn);
    EXPECT_EQ(host::CallCount("ReleaseObject"), c.objectsMade);
    EXPECT_EQ(host::OutstandingSuites(), 0);
    // When ReleaseObject itself is the failing call, the release balance cannot hold, so only the
    // other calls check it and the call count.
    if (std::string(c.call) != "ReleaseObject") {
      // The failing call is reached exactly skip + 1 times, so nothing retries it after the error.
      EXPECT_EQ(host::CallCount(c.call), c.skip + 1) << "no call after the failure";
      EXPECT_EQ(r.drawing.objectsReleased, r.drawing.objectsMade);
    }
  }
  // The last case's fault is removed so later tests draw without injected errors.
  host::ClearFaults();
}

}  // namespace testing_support
