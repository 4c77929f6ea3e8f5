// The Dissolve plug-in's Curve Graph, drawn by the real plug-in on the bundled host's recording
// Drawbot surface: the Bezier ease of Ease In and Ease Out between two guide lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/timing/easing.h"
#include "host/lib/drawing.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/support/curve_graph_checks.h"
#include "tests/support/plugin_fixture.h"

namespace {

using host::CustomUiEvent;
using host::CustomUiResult;
using host::DrawOp;
using namespace testing_support;

constexpr int32_t kCurveGraph = 5, kEaseIn = 7, kEaseOut = 8;

// The box, then the guides, then the curve.
enum OpIndex { kBox, kGuides, kCurve, kOpCount };

class DissolveCurveGraphTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    ASSERT_EQ(host::FindCustomControl(effect.instance), kCurveGraph);
    host::ClearCallCounts();
  }

  CustomUiResult Draw(const CustomUiEvent& event = CustomUiEvent{}) {
    return host::SendCustomUiEvent(effect.instance, event);
  }

  void SetEase(double in, double out) {
    effect.instance.params[kEaseIn].u.fs_d.value = in;
    effect.instance.params[kEaseOut].u.fs_d.value = out;
  }

  LoadedEffect effect{"AE_Kelda_Dissolve"};
};

TEST_F(DissolveCurveGraphTest, DrawsTheBoxTheGuidesAndTheEase) {
  CustomUiEvent event;
  event.panel = {0x4000, 0x8000, 0xC000};
  const CustomUiResult r = Draw(event);
  ASSERT_EQ(r.err, PF_Err_NONE);
  EXPECT_EQ(r.outFlags, PF_EO_HANDLED_EVENT);
  EXPECT_EQ(r.drawing.objectsMade, 4);  // two paths, two pens
  ExpectEverythingReleased(r);
  const std::vector<DrawOp>& ops = r.drawing.ops;
  ASSERT_EQ(ops.size(), size_t(kOpCount));

  ExpectBoxAndGuides(ops, event.panel);

  const DrawOp& curve = ops[kCurve];
  ASSERT_EQ(curve.kind, DrawOp::kStrokePath);
  EXPECT_EQ(curve.penWidth, 2);
  ExpectColour(curve.colour, 190 / 255.f, 190 / 255.f, 190 / 255.f);
}

TEST_F(DissolveCurveGraphTest, TheCurveIsTheEaseOfTheTwoAmounts) {
  struct Case {
    double in, out;
    int x;    // a point on the curve...
    float y;  // ...and where it is drawn
  };
  const Case cases[] = {
      {0, 0, 100, 90},      // no ease: the diagonal from (0, 150) towards (250, 0)
      {100, 100, 125, 75},  // the steepest S passes through the middle
      {34, 34, 0, 150},     // the defaults start at the bottom left
      {80, 10, 0, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ease " << c.in << " / " << c.out);
    SetEase(c.in, c.out);
    const CustomUiResult r = Draw();
    ASSERT_EQ(r.err, PF_Err_NONE);
    ASSERT_EQ(r.drawing.ops.size(), size_t(kOpCount));
    ASSERT_EQ(r.drawing.ops[kCurve].figures.size(), 1u);
    const host::DrawFigure& figure = r.drawing.ops[kCurve].figures[0];
    ASSERT_EQ(figure.size(), 250u);
    for (int i = 0; i < 250; ++i) {
      const float v = EaseBezier(i / 250.f, float(c.in / 100), float(c.out / 100));
      ASSERT_EQ(figure[i].x, float(i));
      ASSERT_NEAR(figure[i].y, 150 * (1 - v), 1e-3) << "x = " << i;
    }
    EXPECT_NEAR(figure[c.x].y, c.y, 1e-3);
    // Whatever the ease, the guides stay 1.5 pixels inside the box.
    EXPECT_FLOAT_EQ(r.drawing.ops[kGuides].figures[0][0].y, 1.5f);
    EXPECT_FLOAT_EQ(r.drawing.ops[kGuides].figures[1][0].y, 148.5f);
  }
}

TEST_F(DissolveCurveGraphTest, StoredAmountsOutsideTheSlidersDrawTheEaseOfTheValuesTheyReadAs) {
  // NaN reads as Ease In's default, 34; 1e30 as the end of the slider, 100.
  SetEase(std::nan(""), 1e30);
  const CustomUiResult r = Draw();
  ASSERT_EQ(r.err, PF_Err_NONE);
  ASSERT_EQ(r.drawing.ops.size(), size_t(kOpCount));
  const host::DrawFigure& figure = r.drawing.ops[kCurve].figures.at(0);
  ASSERT_EQ(figure.size(), 250u);
  for (int i = 0; i < 250; ++i)
    ASSERT_NEAR(figure[i].y, 150 * (1 - EaseBezier(i / 250.f, 0.34f, 1.0f)), 1e-3) << i;
}

TEST_F(DissolveCurveGraphTest, OnlyTheControlAreaOfTheEffectWindowIsDrawn) {
  for (const UndrawnEvent& e : UndrawnEvents()) {
    SCOPED_TRACE(e.what);
    ExpectNothingDrawn(Draw(EventOf(e)), e.outFlags);
  }
}

TEST_F(DissolveCurveGraphTest, AFailureStopsTheDrawingAndEverythingMadeIsReleased) {
  ExpectFailuresStopTheGraph([this] { return Draw(); },
                             {
                                 {"NewPath", 1, 1, 0},
                                 {"NewPen", 1, 3, 0},
                                 {"PaintRect", 0, 4, 0},
                                 {"LineTo", 100, 4, 1},  // on the curve, after both guides
                                 {"StrokePath", 1, 4, 2},
                                 {"ReleaseObject", 0, 4, 3},
                             });
  host::ClearFaults();
  host::SetSuiteMissing(kDRAWBOT_PathSuite);
  const CustomUiResult r = Draw();
  EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(r.outFlags, PF_EO_NONE);
  EXPECT_TRUE(r.drawing.ops.empty());
  ExpectEverythingReleased(r);
}

}  // namespace
