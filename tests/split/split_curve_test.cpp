// Split's ease-stop-drive curve, and its Curve Graph drawn by the real plug-in on the bundled
// host's recording Drawbot surface.
#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "effects/split/split_curve.h"
#include "host/lib/drawing.h"
#include "host/lib/host_calls.h"
#include "host/lib/suite_registry.h"
#include "tests/support/curve_graph_checks.h"
#include "tests/support/plugin_fixture.h"

namespace {

// Ease, stop and drive over their whole range in tenths.
template <typename F>
void ForEveryCurve(F check) {
  for (int e = 0; e <= 10; ++e)
    for (int s = 0; s <= 10; ++s)
      for (int d = 0; d <= 10; ++d) check(e / 10.0f, s / 10.0f, d / 10.0f);
}

TEST(SplitEaseStopDrive, StartsAtZeroEndsAtOneAndNeverFalls) {
  ForEveryCurve([](float ease, float stop, float drive) {
    SCOPED_TRACE(testing::Message() << ease << " " << stop << " " << drive);
    ASSERT_EQ(SplitEaseStopDrive(0.0f, ease, stop, drive), 0.0f);
    // The last segment subtracts nearly equal powers: the end is 1 to a few 1e-5.
    ASSERT_NEAR(SplitEaseStopDrive(1.0f, ease, stop, drive), 1.0f, 5e-5f);
    // The three segments join without a jump: no step of 1/1000 in time jumps, and none falls.
    float previous = 0.0f;
    for (int i = 1; i <= 1000; ++i) {
      const float v = SplitEaseStopDrive(i / 1000.0f, ease, stop, drive);
      ASSERT_GE(v, previous - 1e-5f) << "t = " << i / 1000.0f;
      ASSERT_LE(v - previous, 0.03f) << "t = " << i / 1000.0f;
      previous = v;
    }
  });
}

TEST(SplitEaseStopDrive, DefaultsRiseThenPauseNearTheStopThenDrive) {
  const float ease = 0.4f, stop = 0.2f, drive = 0.25f;
  EXPECT_NEAR(SplitEaseStopDrive(0.4f, ease, stop, drive), 0.17f, 0.01f);
  for (int i = 50; i <= 70; ++i) {
    const float v = SplitEaseStopDrive(i / 100.0f, ease, stop, drive);
    EXPECT_GE(v, 0.197f) << i;
    EXPECT_LE(v, 0.209f) << i;
  }
  EXPECT_GT(1.0f - SplitEaseStopDrive(0.9f, ease, stop, drive), 0.5f)
      << "the drive carries more than half of the way in the last tenth";
}

TEST(SplitEaseStopDrive, FullDriveOrNoStopLeavesOnePowerRise) {
  // With drive 1 the pause vanishes (D = 1), and with stop 0 the first two segments do: either
  // way the curve is t to the power k = 10 ease + 1.
  struct Case {
    float ease, stop, drive;
  };
  for (const Case c : {Case{0.4f, 0.2f, 1.0f}, Case{0.0f, 0.7f, 1.0f}, Case{1.0f, 0.5f, 1.0f},
                       Case{0.4f, 0.0f, 0.25f}, Case{0.9f, 0.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.ease << " " << c.stop << " " << c.drive);
    const float k = 10 * c.ease + 1;
    for (int i = 0; i <= 20; ++i) {
      const float t = i / 20.0f;
      EXPECT_NEAR(SplitEaseStopDrive(t, c.ease, c.stop, c.drive), powf(t, k), 2e-5f) << t;
    }
  }
}

using host::CustomUiEvent;
using host::CustomUiResult;
using host::DrawOp;
using namespace testing_support;

constexpr int32_t kCurveGraph = 5, kSimpleEase = 7, kStop = 8, kDrive = 9;

// The box, then the guides, then the curve.
enum OpIndex { kBox, kGuides, kCurve, kOpCount };

class SplitCurveGraphTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    ASSERT_EQ(host::FindCustomControl(effect.instance), kCurveGraph);
    host::ClearCallCounts();
  }

  CustomUiResult Draw(const CustomUiEvent& event = CustomUiEvent{}) {
    return host::SendCustomUiEvent(effect.instance, event);
  }

  void SetCurve(double ease, double stop, double drive) {
    effect.instance.params[kSimpleEase].u.fs_d.value = ease;
    effect.instance.params[kStop].u.fs_d.value = stop;
    effect.instance.params[kDrive].u.fs_d.value = drive;
  }

  LoadedEffect effect{"AE_Kelda_Split"};
};

TEST_F(SplitCurveGraphTest, DrawsTheCurveOfTheThreeSlidersBetweenFixedGuides) {
  struct Case {
    double ease, stop, drive;
  };
  for (const Case c : {Case{40, 20, 25}, Case{0, 0, 100}, Case{100, 90, 0}, Case{70, 50, 60}}) {
    SCOPED_TRACE(testing::Message() << c.ease << " " << c.stop << " " << c.drive);
    SetCurve(c.ease, c.stop, c.drive);
    const CustomUiResult r = Draw();
    ASSERT_EQ(r.err, PF_Err_NONE);
    EXPECT_EQ(r.outFlags, PF_EO_HANDLED_EVENT);
    EXPECT_EQ(r.drawing.objectsMade, 4);  // two paths, two pens
    ExpectEverythingReleased(r);
    const std::vector<DrawOp>& ops = r.drawing.ops;
    ASSERT_EQ(ops.size(), size_t(kOpCount));
    // The bounds are fixed at 0 and 1: the guides never move with the curve.
    ExpectBoxAndGuides(ops, host::kDefaultPanelColour);

    const DrawOp& curve = ops[kCurve];
    EXPECT_EQ(curve.penWidth, 2);
    EXPECT_FLOAT_EQ(curve.colour.red, 190 / 255.f);
    ASSERT_EQ(curve.figures.size(), 1u);
    ASSERT_EQ(curve.figures[0].size(), 250u);  // x = 0 to 249; the guides run to 250
    for (int i = 0; i < 250; ++i) {
      const float v = SplitEaseStopDrive(i / 250.0f, float(c.ease / 100), float(c.stop / 100),
                                         float(c.drive / 100));
      ASSERT_EQ(curve.figures[0][i].x, float(i));
      ASSERT_NEAR(curve.figures[0][i].y, 150 * (1 - v), 1e-3) << i;
    }
    EXPECT_FLOAT_EQ(curve.figures[0][0].y, 150);
  }
}

TEST_F(SplitCurveGraphTest, StoredValuesOutsideTheSlidersDrawTheCurveOfTheValuesTheyReadAs) {
  // NaN reads as Simple Ease's default, 40; the others as the nearest end of 0 to 100.
  SetCurve(std::nan(""), 1e30, -5);
  const CustomUiResult r = Draw();
  ASSERT_EQ(r.err, PF_Err_NONE);
  ASSERT_EQ(r.drawing.ops.size(), size_t(kOpCount));
  const host::DrawFigure& figure = r.drawing.ops[kCurve].figures.at(0);
  ASSERT_EQ(figure.size(), 250u);
  for (int i = 0; i < 250; ++i)
    ASSERT_NEAR(figure[i].y, 150 * (1 - SplitEaseStopDrive(i / 250.0f, 0.4f, 1.0f, 0.0f)), 1e-3)
        << i;
}

TEST_F(SplitCurveGraphTest, OnlyDrawEventsOfTheControlAreaDraw) {
  for (const UndrawnEvent& e : UndrawnEvents()) {
    SCOPED_TRACE(e.what);
    ExpectNothingDrawn(Draw(EventOf(e)), e.outFlags);
  }
}

TEST_F(SplitCurveGraphTest, AFailureStopsTheDrawingAndEverythingMadeIsReleased) {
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
  host::SetSuiteMissing("PF Effect Custom UI Suite");
  const CustomUiResult r = Draw();
  EXPECT_EQ(r.err, PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(r.drawing.ops.empty());
  EXPECT_EQ(host::OutstandingSuites(), 0);
}

}  // namespace
