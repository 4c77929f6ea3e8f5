// Whole Kaleido frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path: the transition starts on clip A and ends on clip B, upright, whatever the motion mode,
// the half-turns, the inner zoom centre and the wipe; motion blur at the ends changes nothing; a
// missing clip; a failed build of each pass paints its code and the next frame renders. Opaque
// clips give opaque frames: kaleido_opaque_test.cpp.
#include <gtest/gtest.h>

#include <compat_control.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "effects/kaleido/kaleido_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// At both ends the frame is one copy of one clip, read at its texel centres through linear
// filtering: 8-bit exactly, float within the filter's rounding of slightly off-centre reads.
class KaleidoRenderTest : public PluginRenderTest {
 protected:
  KaleidoRenderTest() : PluginRenderTest("AE_Kelda_Kaleido", {0.0f, 2e-4f, 2e-4f, 1e-3f}) {}

  void SetUp() override {
    PluginRenderTest::SetUp();
    // Most cases need one sample per frame; the motion-blur cases turn it back on.
    Param(KaleidoEnableMotionBlur).u.bd.value = 0;
  }
};

// Half-turn settings (Rotation, Inner Rotation) whose sum of magnitudes S is even and odd: every
// odd S leaves the pattern, and clip B in it, upside down unless the wipe mirrors B to match.
struct Turns {
  double outer, inner;
};
const Turns kTurns[] = {{-1, 1}, {0, 1}, {2, -1}, {0, 0}, {-0.5, 0}};

TEST_F(KaleidoRenderTest, ProgressZeroShowsClipAAndOneShowsClipBUpright) {
  for (int32_t motion = 1; motion <= 5; ++motion) {
    for (const Turns& turns : kTurns) {
      Param(KaleidoMotion).u.pd.value = motion;
      Param(KaleidoRotation).u.fs_d.value = turns.outer;
      Param(KaleidoInnerRotation).u.fs_d.value = turns.inner;
      ExpectEndsShowTheClips("motion " + std::to_string(motion) + " rotation " +
                             std::to_string(turns.outer) + " inner " +
                             std::to_string(turns.inner));
    }
  }
}

TEST_F(KaleidoRenderTest, EndsHoldForEverySegmentCountWipeAndZoomCentre) {
  // A zoom centre off the picture's centre with an odd number of inner half-turns; every
  // segment count; wipes that jump, span the whole transition, or feather across the frame.
  struct Case {
    const char* what;
    int32_t segments;
    double centerX, centerY;  // percent of the layer
    double wipeAngle, feather, wipeTime;
  };
  const Case cases[] = {
      {"8 segments, centre at the corner", 1, 0, 0, 0, 20, 50},
      {"12 segments, centre outside", 2, 130, -20, 90, 0, 0},
      {"20 segments, oblique full feather", 4, 20, 70, 33, 100, 100},
      {"24 segments", 5, 50, 50, -135, 50, 30},
      {"28 segments", 6, 75, 25, 180, 5, 70},
  };
  for (const Case& c : cases) {
    Param(KaleidoSegments).u.pd.value = c.segments;
    Param(KaleidoInnerZoomCenter).u.td.x_value = PF_Fixed(c.centerX / 100 * W * 65536);
    Param(KaleidoInnerZoomCenter).u.td.y_value = PF_Fixed(c.centerY / 100 * H * 65536);
    Param(KaleidoWipeAngle).u.ad.value = PF_Fixed(c.wipeAngle * 65536);
    Param(KaleidoWipeFeather).u.fs_d.value = c.feather;
    Param(KaleidoWipeTime).u.fs_d.value = c.wipeTime;
    ExpectEndsShowTheClips(c.what);
  }
}

TEST_F(KaleidoRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  // 66 samples at the ends, summed in the float accumulation and divided by 66 again.
  ExpectMotionBlurAtTheEndsChangesNothing(KaleidoEnableMotionBlur);
}

TEST_F(KaleidoRenderTest, AMissingClipIsTransparentAndTheOtherClipKeepsItsEnd) {
  const Frame clear = TransparentBlack(W, H);
  for (const PrPixelFormat f : kEffectApiFormats) {
    // Clip B missing: the kaleidoscope runs its first half only, from clip A to the middle of
    // the pattern, where the wipe has given the whole picture to the transparent stand-in.
    EXPECT_LE(MaxDifference(Render(f, 0.0, true, false), A(f)), EndTolerance(f));
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), clear), 0.0f);
    // Clip A missing: its second half, from the transparent stand-in to clip B.
    EXPECT_EQ(MaxDifference(Render(f, 0.0, false, true), clear), 0.0f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f));
  }
}

TEST_F(KaleidoRenderTest, TheMarkTurnsWithTheHalfTurnsAndTheAngleAndClipBStaysUpright) {
  // Both clips carry the mark 15 pixels right of and 8 above the centre. Without zoom or drift
  // the frame's middle is the picture turned about the centre: the pattern by
  //   sin(pi e) x Rotation Angle' + outer half-turns x 180 e  degrees (glRotatef: from +x
  //   towards +y of the view, whose y runs with the rows in memory),
  // the picture inside it the other way by inner half-turns x 180 e (its texture coordinate is
  // turned by that), with e = (1 - cos(pi t)) / 2 over a Rotation Time of 100 %, Rotation Angle'
  // = -Rotation Angle and the outer half-turns = -Rotation. A Wipe Time of 0 cuts from clip A to
  // clip B at the middle, and clip B comes pre-turned by 180 degrees (mirrored on both axes) for
  // every odd count of half-turns, so that the last frame shows it upright.
  const Spot centre{W / 2.0, H / 2.0}, mark{centre.x + 15, centre.y - 8};
  FillClips(MarkedPicture(kGroundA, {mark}), MarkedPicture(kGroundB, {mark}));
  Set({{KaleidoZoom, 0},
       {KaleidoInnerZoom, 0},
       {KaleidoRotationTime, 100},
       {KaleidoWipeTime, 0},
       {KaleidoMotion, 1}});
  struct Case {
    const char* what;
    double rotation, angle, inner, progress;
  };
  const Case cases[] = {
      {"a half-turn, clip A", -1, 0, 0, 0.25},
      {"a half-turn, clip B", -1, 0, 0, 0.75},
      {"a half-turn, the last frame", -1, 0, 0, 1.0},
      {"two half-turns back", 2, 0, 0, 0.3},
      {"the angle's swing", 0, -90, 0, 0.25},
      {"the picture's own turns", 0, 0, 2, 0.25},
      {"all three, clip B", -1, 30, 1, 0.6},
  };
  const double pi = 3.141592653589793;
  for (const Case& c : cases) {
    Set({{KaleidoRotation, c.rotation},
         {KaleidoRotationAngle, c.angle},
         {KaleidoInnerRotation, c.inner}});
    const double e = (1 - std::cos(pi * c.progress)) / 2;
    const double outer = -c.rotation, inner = c.inner;
    double turn = std::sin(pi * e) * -c.angle + (outer - inner) * 180 * e;
    const bool clipB = c.progress > 0.5;
    if (clipB && int(std::fabs(outer) + std::fabs(inner)) % 2 == 1) turn += 180;
    ExpectMarkAt(Render(PrPixelFormat_BGRA_4444_32f, c.progress), W, Turned(mark, centre, turn),
                 c.what);
  }
}

TEST_F(KaleidoRenderTest, ClipBComesInBehindTheWipe) {
  // Without zoom, turn or drift the middle frame is the wiped picture itself. Halfway through a
  // Wipe Time of 50 % the wipe stands at w = 1/2, its edge through the centre, clip B behind it:
  // on the side away from pt2 = (cos a', sin a') L clamped to [-r, r] x [-1, 1], a' = -Wipe
  // Angle, L = sqrt(r^2 + 1), in height units about the centre with y down the rows.
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  Set({{KaleidoZoom, 0},
       {KaleidoInnerZoom, 0},
       {KaleidoRotation, 0},
       {KaleidoRotationAngle, 0},
       {KaleidoInnerRotation, 0},
       {KaleidoMotion, 1},
       {KaleidoWipeFeather, 0}});
  const double pi = 3.141592653589793, r = double(W) / H, reach = std::sqrt(r * r + 1);
  for (const double angle : {0.0, 90.0, 30.0, -120.0, 200.0}) {
    Set({KaleidoWipeAngle, angle});
    const double a = -angle * pi / 180;
    const double px = std::min(r, std::max(-r, std::cos(a) * reach));
    const double py = std::min(1.0, std::max(-1.0, std::sin(a) * reach));
    const ShareCheck check =
        CheckShareOfB(Render(PrPixelFormat_BGRA_4444_32f, 0.5), W, [&](int32_t x, int32_t y) {
          const double qx = ((x + 0.5) / W * 2 - 1) * r, qy = (y + 0.5) / H * 2 - 1;
          const double along = (qx * px + qy * py) / std::hypot(px, py);
          return std::fabs(along) > 0.05 ? double(along < 0) : kUnchecked;
        });
    EXPECT_LE(check.worst, 0.02) << "Wipe Angle " << angle;
  }
}

class KaleidoBuildFailureTest : public KaleidoRenderTest,
                                public testing::WithParamInterface<BuildFailure> {};

TEST_P(KaleidoBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  // A new effect-API slot builds the mesh pass, the resolve, the wipe, then the prepass; `skip`
  // counts the programs built before.
  ExpectFailedBuildPaintsItsCodeAndTheNextFrameRetries(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Passes, KaleidoBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400220},
                    BuildFailure{"glCompileShader:fragment", 0, 400221},
                    BuildFailure{"glLinkProgram", 0, 400222},
                    BuildFailure{"glCompileShader:vertex", 1, 400830},
                    BuildFailure{"glCompileShader:vertex", 2, 400230},
                    BuildFailure{"glCompileShader:fragment", 2, 400231},
                    BuildFailure{"glLinkProgram", 2, 400232},
                    BuildFailure{"glCompileShader:fragment", 3, 400851}),
    BuildFailureName);

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
class KaleidoGpuTest : public GpuRenderTest<KaleidoRenderTest> {};

TEST_P(KaleidoGpuTest, ProgressZeroShowsClipAAndOneShowsClipBUpright) {
  for (const int32_t motion : {1, 2, 5}) {
    for (const Turns& turns : {Turns{-1, 1}, Turns{0, 1}}) {
      Param(KaleidoMotion).u.pd.value = motion;
      Param(KaleidoRotation).u.fs_d.value = turns.outer;
      Param(KaleidoInnerRotation).u.fs_d.value = turns.inner;
      ExpectGpuEndsShowTheClips("motion " + std::to_string(motion) + " inner " +
                                std::to_string(turns.inner));
    }
  }
}

TEST_P(KaleidoGpuTest, AgreesWithTheEffectApiFloatPath) {
  // A 16-bit device frame rounds the clips and the result to half floats.
  Param(KaleidoEnableMotionBlur).u.bd.value = 1;
  for (const double progress : {0.2, 0.55}) {
    const Frame gpu = ExpectAgreesWithTheFloatPath(progress, 1e-4f, 4e-3f, 1e-5, 1e-3);
    EXPECT_GE(LowestAlpha(gpu), 1.0f - 1e-3f) << progress;
  }
}

TEST_P(KaleidoGpuTest, FailedBuildPaintsItsCodeAndTheNextFrameRenders) {
  // A new GPU slot builds the input copy, the copy, the two measuring passes, then Kaleido's
  // mesh pass, the resolve and the wipe: the seventh vertex shader is the wipe's.
  const std::pair<unsigned, RenderErrorCode> failures[] = {{0, 400940}, {6, 400230}};
  for (const auto& [skip, code] : failures) {
    SetDownSlots();
    CompatFailCall("glCompileShader:vertex", 1, skip, 1);
    // The GPU worker paints its error frame into host memory in the device frame's layout and
    // copies it into the frame, which the session reads back into the float world as it is.
    EXPECT_EQ(MaxDifference(RenderGpu(0.0), GpuErrorFrame(W, H, code)), 0.0f) << code;
    CompatReset();
    EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance()) << code;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, KaleidoGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
