// Whole Zizo frames through the plug-in in the bundled host, 8-bit and float, and on the GPU path
// through the test CUDA device and the OpenCL device: the transition starts on clip A and ends on
// clip B whatever the curve, edge and motion blur; opaque clips stay opaque; a failed build of the
// mesh pass paints its code and the next frame renders; the GPU path agrees with the float path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effects/warp/warp_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// At both ends every sample lands on one clip, read at its own texels: the 8-bit result is that
// clip within one step, the float one within linear filtering's rounding.
class WarpRenderTest : public PluginRenderTest {
 protected:
  WarpRenderTest() : PluginRenderTest("AE_Kelda_Warp", {1.0f / 255, 2e-4f, 2e-4f, 1e-3f}) {}
};

TEST_F(WarpRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (int32_t type = 1; type <= 3; ++type) {
    for (int32_t edge = 1; edge <= 5; ++edge) {
      for (const int32_t blur : {0, 1}) {
        Param(WarpType).u.pd.value = type;
        Param(WarpEdgeBehavior).u.pd.value = edge;
        Param(WarpEnableMotionBlur).u.bd.value = blur;
        Param(WarpPreventUndershoot).u.bd.value = 0;
        Param(WarpInitialVelocity).u.fs_d.value = 37;  // the bounce starts off its apex
        ExpectEndsShowTheClips("type " + std::to_string(type) + " edge " + std::to_string(edge) +
                               " blur " + std::to_string(blur));
      }
    }
  }
}

TEST_F(WarpRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  // 144 samples at the ends.
  Param(WarpMotionBlur).u.fs_d.value = 100;
  ExpectMotionBlurAtTheEndsChangesNothing(WarpEnableMotionBlur);
}

TEST_F(WarpRenderTest, OpaqueClipsGiveOpaqueFrames) {
  // Every edge behaviour but Transparent fills the whole frame; Transparent shows its border
  // wherever a clip has left the frame.
  for (int32_t edge = 1; edge <= 5; ++edge) {
    Param(WarpEdgeBehavior).u.pd.value = edge;
    for (const PrPixelFormat f : kEffectApiFormats) {
      for (const double progress : {0.25, 0.5, 0.75}) {
        const float lowest = LowestAlpha(Render(f, progress));
        if (edge == 5)
          EXPECT_LT(lowest, 0.99f) << "transparent edges at " << progress;
        else
          EXPECT_GE(lowest, 1.0f - 1e-5f) << "edge " << edge << " at " << progress;
      }
    }
  }
}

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

TEST_F(WarpRenderTest, MissingClipIsTransparentAndTheChainRunsUnchanged) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), TransparentBlack(W, H)), 0.0f)
        << "clip B stands in as transparent black";
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f))
        << "clip A missing";
  }
}

class WarpBuildFailureTest : public WarpRenderTest,
                             public testing::WithParamInterface<BuildFailure> {};

TEST_P(WarpBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  // The mesh pass is the first program a new slot builds.
  ExpectFailedBuildPaintsItsCodeAndTheNextFrameRetries(GetParam());
}

INSTANTIATE_TEST_SUITE_P(MeshPass, WarpBuildFailureTest,
                         testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400280},
                                         BuildFailure{"glCompileShader:fragment", 0, 400281},
                                         BuildFailure{"glLinkProgram", 0, 400282}),
                         BuildFailureName);

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
class WarpGpuTest : public GpuRenderTest<WarpRenderTest> {};

TEST_P(WarpGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (int32_t type = 1; type <= 3; ++type) {
    for (const int32_t edge : {2, 4, 5}) {
      for (const int32_t blur : {0, 1}) {
        Param(WarpType).u.pd.value = type;
        Param(WarpEdgeBehavior).u.pd.value = edge;
        Param(WarpEnableMotionBlur).u.bd.value = blur;
        ExpectGpuEndsShowTheClips("type " + std::to_string(type) + " edge " +
                                  std::to_string(edge) + " blur " + std::to_string(blur));
      }
    }
  }
}

TEST_P(WarpGpuTest, OpaqueAndBlurredAtTheEndsLikeUnblurred) {
  const Frame middle = RenderGpu(0.5);
  for (size_t i = Alpha; i < middle.size(); i += 4) ASSERT_GE(middle[i], 1.0f - 1e-3f) << i / 4;
  Param(WarpMotionBlur).u.fs_d.value = 100;
  const Frame blurred = RenderGpu(1.0);
  Param(WarpEnableMotionBlur).u.bd.value = 0;
  EXPECT_LE(MaxDifference(blurred, RenderGpu(1.0)), 1e-5f);
}

TEST_P(WarpGpuTest, AgreesWithTheEffectApiFloatPath) {
  // Linear filtering and mipmaps read the same texels on both paths; a 16-bit device frame rounds
  // the clips and the result to half floats.
  for (const double progress : {0.1, 0.3, 0.6})
    ExpectAgreesWithTheFloatPath(progress, 1e-4f, 4e-3f, 1e-5, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Devices, WarpGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
