// Whole Zizo frames through the plug-in in the bundled host, 8-bit and float: the middle of the
// transition moves and blurs, flat clips dissolve in the window of the sample time, clip A's mark
// follows each move about the pivot, and Scale +-100 stays defined. What every transition shares
// (ends, opacity, missing clips, failed builds, the GPU path) is held in
// tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/warp/warp_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

class WarpRenderTest : public PluginRenderTest {
 protected:
  WarpRenderTest() : PluginRenderTest("AE_Kelda_Warp") {}
};

TEST_F(WarpRenderTest, MidTransitionMovesAndBlurs) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Param(WarpEnableMotionBlur).u.bd.value = 1;
    const Frame blurred = Render(f, 0.3);
    Param(WarpEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.3);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "clip A has moved";
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip B has not arrived";
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f) << "the samples spread over time";
  }
}

// No move of either kind, no motion blur, and a curve that eases nothing (Bezier with Ease In and
// Ease Out 0: e = t).
const std::vector<Setting> kStill = {
    {WarpEaseIn, 0},   {WarpEaseOut, 0},      {WarpMove, 0, 0},         {WarpScale, 0},
    {WarpRotation, 0}, {WarpTimedMove, 0, 0}, {WarpTimedScale, 0},      {WarpTimedRotation, 0},
    {WarpFlipX, 0},    {WarpFlipY, 0},        {WarpEnableMotionBlur, 0}};

TEST_F(WarpRenderTest, FlatClipsDissolveInTheWindowOfTheSampleTime) {
  // Clip B's share rises as Smoothstep(a, a + d, t), a = (1 - d) c, over the sample time t (d =
  // Dissolve Time, c = Dissolve Center): two flat clips, still, mix by it everywhere.
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  struct Case {
    double dissolveTime, dissolveCenter, progress, blend;
  };
  const Case cases[] = {
      {40, 10, 0.16, 0.15625}, {40, 10, 0.26, 0.5}, {100, 50, 0.75, 0.84375}, {20, 80, 0.74, 0.5},
  };
  for (const Case& c : cases) {
    Set(kStill);
    Set({{WarpDissolveTime, c.dissolveTime}, {WarpDissolveCenter, c.dissolveCenter}});
    const ShareCheck check = CheckShareOfB(Render(PrPixelFormat_BGRA_4444_32f, c.progress), W,
                                           [&](int32_t, int32_t) { return c.blend; });
    EXPECT_LE(check.worst, 1e-3) << c.dissolveTime << ", " << c.dissolveCenter << " at "
                                 << c.progress;
  }
}

TEST_F(WarpRenderTest, ClipAsMarkFollowsEachMoveAboutThePivot) {
  // Halfway, with a curve that eases nothing, the continuous motion has run half its way (e = 1/2)
  // and the timed motion stands at its height (sin(pi e) = 1). Clip A's mark, 14 pixels right of
  // and 8 above the centre, then lies at pivot + R(turn) (mark - pivot) x size + shift:
  // Rotation turns clockwise on the screen (the host's sense of an angle) by e x Rotation and by
  // sin(pi e) x the timed Rotation; Move shifts the picture by e x the point, the timed Move by
  // sin(pi e) x its point (layer pixels); the picture shows 1 / z times its size, read at the
  // texture scale z: for Scale s, z = e / (1 - k) + 1 - e with k = 10 s / -1000 < 0, else
  // (k + 1) e + 1 - e; for the timed Scale, z = 1 / (1 - 10 q), or 1 + 10 q when q = sin(pi e)
  // Scale / -1000 > 0. Clip B stays out: its dissolve window is a cut at the very end.
  const Spot centre{W / 2.0, H / 2.0}, mark{centre.x + 14, centre.y - 8};
  FillClips(MarkedPicture(kGroundA, {mark}), MarkedPicture(kGroundB, {}));
  struct Case {
    const char* what;
    std::vector<Setting> settings;
    Spot pivot;
    double turn, size;
    Spot shift;
  };
  const Spot offCentre{0.3 * W, 0.6 * H};
  const Setting pivot{WarpPivotPoint, offCentre.x, offCentre.y};
  const Case cases[] = {
      {"turn", {{WarpRotation, 90}}, centre, 45, 1, {0, 0}},
      {"turn about a pivot", {{WarpRotation, -60}, pivot}, offCentre, -30, 1, {0, 0}},
      {"move", {{WarpMove, 20, 10}}, centre, 0, 1, {10, 5}},
      {"zoom in", {{WarpScale, 300}}, centre, 0, 1 / 0.625, {0, 0}},
      {"zoom out about a pivot", {{WarpScale, -500}, pivot}, offCentre, 0, 1 / 3.5, {0, 0}},
      {"timed turn", {{WarpTimedRotation, 40}}, centre, 40, 1, {0, 0}},
      {"timed turn about a pivot", {{WarpTimedRotation, -25}, pivot}, offCentre, -25, 1, {0, 0}},
      {"timed move", {{WarpTimedMove, -12, 6}}, centre, 0, 1, {-12, 6}},
      {"timed zoom in", {{WarpTimedScale, 100}}, centre, 0, 2, {0, 0}},
      {"timed zoom out", {{WarpTimedScale, -300}}, centre, 0, 0.25, {0, 0}},
  };
  for (const Case& c : cases) {
    Instance().params = defaults;
    Set(kStill);
    Set({{WarpDissolveTime, 0}, {WarpDissolveCenter, 100}});
    Set(c.settings);
    const Spot turned = Turned(mark, c.pivot, c.turn);
    const Spot expected{c.pivot.x + (turned.x - c.pivot.x) * c.size + c.shift.x,
                        c.pivot.y + (turned.y - c.pivot.y) * c.size + c.shift.y};
    ExpectMarkAt(Render(PrPixelFormat_BGRA_4444_32f, 0.5), W, expected, c.what, 1.0, 4 * c.size);
  }
}

TEST_F(WarpRenderTest, ScaleHundredStaysDefined) {
  // Scale +-100 at the first frame, with the cut at 0 so that clip B (at its start) is shown,
  // and with an undershooting overshoot curve through the first tenth.
  Param(WarpDissolveTime).u.fs_d.value = 0;
  Param(WarpDissolveCenter).u.fs_d.value = 0;
  Param(WarpType).u.pd.value = 2;
  Param(WarpAmplitude).u.fs_d.value = 100;
  for (const double scale : {100.0, -100.0, 99.95, 100.05}) {
    Param(WarpScale).u.fs_d.value = scale;
    for (const double progress : {0.0, 0.02, 0.05}) {
      for (const float v : Render(PrPixelFormat_BGRA_4444_32f, progress))
        ASSERT_TRUE(std::isfinite(v) && v >= -1e-6f && v <= 1 + 1e-5f) << scale << " " << progress;
    }
  }
}

}  // namespace
