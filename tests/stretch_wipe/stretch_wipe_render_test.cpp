// Whole Vudurad Iror frames through the plug-in in the bundled host, 8-bit and float, and on the
// GPU path through the test CUDA device and the OpenCL device: the transition starts on clip A
// and ends on clip B whatever the angle, stretch, edge behaviour, motion blur and exposure;
// opaque clips stay opaque; a missing clip renders transparent; a failed build of each pass
// paints its code and the next frame renders.
#include <compat_control.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// At both ends every sample reads one clip at its own texels and the streaks are empty: the
// 8-bit result is that clip within one step, the float one within linear filtering's rounding.
class StretchWipeRenderTest : public PluginRenderTest {
 protected:
  StretchWipeRenderTest()
      : PluginRenderTest("AE_Kelda_Stretch_Wipe", {1.0f / 255, 2e-4f, 2e-4f, 1e-3f}) {}

  void SetAngle(double degrees) { Param(StretchWipeAngle).u.ad.value = PF_Fixed(degrees * 65536); }
};

struct Stretch {
  double angle;
  double stretch;
  int32_t stretchA, stretchB;
  int32_t edge;
  double exposure;
};

const Stretch kStretches[] = {
    {0, 25, 1, 1, 1, 10},  {90, 100, 1, 1, 2, 100}, {-30, 0, 1, 0, 3, 50},
    {135, 60, 0, 1, 1, 0}, {270, 100, 0, 0, 2, 10}, {217.5, 40, 1, 1, 3, 100},
};

std::string Describe(const Stretch& s) {
  return "angle " + std::to_string(s.angle) + " stretch " + std::to_string(s.stretch) +
         " switches " + std::to_string(s.stretchA) + std::to_string(s.stretchB) + " edge " +
         std::to_string(s.edge) + " exposure " + std::to_string(s.exposure);
}

TEST_F(StretchWipeRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Stretch& s : kStretches) {
    SetAngle(s.angle);
    Param(StretchWipeStretch).u.fs_d.value = s.stretch;
    Param(StretchWipeStretchClipA).u.bd.value = s.stretchA;
    Param(StretchWipeStretchClipB).u.bd.value = s.stretchB;
    Param(StretchWipeEdgeBehavior).u.pd.value = s.edge;
    Param(StretchWipeExposure).u.fs_d.value = s.exposure;
    for (const int32_t blur : {0, 1}) {
      Param(StretchWipeEnableMotionBlur).u.bd.value = blur;
      ExpectEndsShowTheClips(Describe(s) + " blur " + std::to_string(blur));
    }
  }
}

TEST_F(StretchWipeRenderTest, MotionBlurAtTheEndsEqualsNoMotionBlur) {
  // 48 samples at the ends, summed in the 32-bit accumulation.
  Param(StretchWipeMotionBlur).u.fs_d.value = 100;
  Param(StretchWipeExposure).u.fs_d.value = 100;
  ExpectMotionBlurAtTheEndsChangesNothing(StretchWipeEnableMotionBlur);
}

TEST_F(StretchWipeRenderTest, OpaqueClipsGiveOpaqueFrames) {
  // Mirror Repeat and Repeat Edge Pixels fill every stretched read. Transparent shows its border
  // where a read leaves the picture: at an oblique angle the reads along the travel leave it
  // across the side edges all through the wipe.
  Param(StretchWipeStretch).u.fs_d.value = 100;
  Param(StretchWipeExposure).u.fs_d.value = 100;
  SetAngle(30);
  for (int32_t edge = 1; edge <= 3; ++edge) {
    Param(StretchWipeEdgeBehavior).u.pd.value = edge;
    for (const PrPixelFormat f : kEffectApiFormats) {
      for (const double progress : {0.35, 0.5, 0.65}) {
        const float lowest = LowestAlpha(Render(f, progress));
        if (edge == 3)
          EXPECT_LT(lowest, 0.5f) << "transparent edges at " << progress << FormatName(f);
        else
          EXPECT_GE(lowest, 1.0f - 1e-5f) << "edge " << edge << " at " << progress << FormatName(f);
      }
    }
  }
}

TEST_F(StretchWipeRenderTest, MidTransitionWipesStretchesBlursAndExposes) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Param(StretchWipeExposure).u.fs_d.value = 0;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.5);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "clip B has come in" << FormatName(f);
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip A is still there" << FormatName(f);
    Param(StretchWipeEnableMotionBlur).u.bd.value = 1;
    const Frame blurred = Render(f, 0.5);
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f)
        << "the samples spread over time" << FormatName(f);
    Param(StretchWipeExposure).u.fs_d.value = 100;
    const Frame exposed = Render(f, 0.5);
    double gained = 0;
    for (size_t i = 0; i < exposed.size(); ++i) gained += exposed[i] - blurred[i];
    EXPECT_GT(gained, 0.0) << "exposure only adds light" << FormatName(f);
    EXPECT_GT(MaxDifference(exposed, blurred), 0.1f) << FormatName(f);
    Param(StretchWipeStretchClipA).u.bd.value = 0;
    Param(StretchWipeStretchClipB).u.bd.value = 0;
    EXPECT_GT(MaxDifference(Render(f, 0.5), exposed), 0.05f)
        << "the switches stop the stretch" << FormatName(f);
    Param(StretchWipeStretchClipA).u.bd.value = 1;
    Param(StretchWipeStretchClipB).u.bd.value = 1;
  }
}

// The wipe's travel on the screen, x along the rows and y down them: (sin a, -cos a) with the
// wipe angle a = 180 - Angle degrees, so Angle 0 wipes down the picture and 90 from left to right.
Spot Travel(double angle) {
  const double a = (180 - angle) * 3.141592653589793 / 180;
  return {std::sin(a), -std::cos(a)};
}

// Where pixel (x, y) lies along the travel, as a fraction of the frame's extent along it: 0 where
// the front enters, 1 where it leaves.
double AlongTheTravel(int32_t x, int32_t y, double angle) {
  const Spot w = Travel(angle);
  const double r = double(kFrameWidth) / kFrameHeight;
  const double px = (x + 0.5) / kFrameHeight - r / 2, py = (y + 0.5) / kFrameHeight - 0.5;
  return (px * w.x + py * w.y) / (r * std::fabs(w.x) + std::fabs(w.y)) + 0.5;
}

const double kTravelAngles[] = {0, 90, 180, 270, 30, -135};

TEST_F(StretchWipeRenderTest, ClipBLiesBehindTheFrontInTheMiddle) {
  // Halfway through, the front stands in the middle of the travel: every pixel the front has
  // passed shows clip B, every pixel ahead of it clip A (neither stretched here).
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  Set({{StretchWipeStretchClipA, 0},
       {StretchWipeStretchClipB, 0},
       {StretchWipeExposure, 0},
       {StretchWipeEnableMotionBlur, 0},
       {StretchWipeStretch, 0}});
  for (const double angle : kTravelAngles) {
    SetAngle(angle);
    const ShareCheck check =
        CheckShareOfB(Render(PrPixelFormat_BGRA_4444_32f, 0.5), W, [&](int32_t x, int32_t y) {
          const double along = AlongTheTravel(x, y, angle);
          return std::fabs(along - 0.5) > 0.05 ? double(along < 0.5) : kUnchecked;
        });
    EXPECT_LE(check.worst, 0.02) << "angle " << angle;
  }
}

TEST_F(StretchWipeRenderTest, StreaksRunAlongTheTravel) {
  // The light that Exposure adds is the narrow band at the front (Stretch 0), blurred three times
  // along the travel, the longest blur's outermost taps 0.112 frame heights (6 pixels) from its
  // centre: it spreads along the travel by 1.7 to 1.9 pixels (standard deviation). Blurred across
  // the travel instead, the band keeps its own spread of 0.5 to 1.1 pixels.
  Set({{StretchWipeStretch, 0}, {StretchWipeMotionBlur, 100}});
  for (const double angle : kTravelAngles) {
    SetAngle(angle);
    Set({StretchWipeExposure, 0});
    const Frame plain = Render(PrPixelFormat_BGRA_4444_32f, 0.5);
    Set({StretchWipeExposure, 100});
    const Frame exposed = Render(PrPixelFormat_BGRA_4444_32f, 0.5);
    // The added light's spread (standard deviation) along the travel, in pixels.
    const Spot w = Travel(angle);
    double sum = 0, first = 0, second = 0;
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        const size_t i = (size_t(y) * W + x) * 4;
        double light = 0;
        for (const int c : {Blue, Green, Red}) light += exposed[i + c] - plain[i + c];
        const double along = (x + 0.5) * w.x + (y + 0.5) * w.y;
        sum += light, first += light * along, second += light * along * along;
      }
    }
    const double mean = first / sum;
    EXPECT_GT(std::sqrt(second / sum - mean * mean), 1.4) << "angle " << angle;
  }
}

TEST_F(StretchWipeRenderTest, AMissingClipIsTransparentAndTheFrameStillRenders) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Param(StretchWipeEdgeBehavior).u.pd.value = 2;  // Repeat Edge Pixels
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), TransparentBlack(W, H)), 0.0f)
        << "clip B stands in as transparent black" << FormatName(f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f))
        << "clip A missing" << FormatName(f);

    // Angle 90 at 0.58 with the widest band: the front stands at 0.7 of the width and clip A's
    // last column reads beyond the picture. Repeat Edge Pixels repeats A's edge there while both
    // clips are present; with clip B missing every texture wraps with the transparent border.
    Param(StretchWipeStretch).u.fs_d.value = 100;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
    SetAngle(90);
    auto lastColumnAlpha = [&](const Frame& c) { return c[(size_t(H / 2) * W + W - 1) * 4 + 3]; };
    EXPECT_EQ(lastColumnAlpha(Render(f, 0.58)), 1.0f) << FormatName(f);
    EXPECT_LT(lastColumnAlpha(Render(f, 0.58, true, false)), 0.05f) << FormatName(f);
    Param(StretchWipeStretch).u.fs_d.value = 25;
    Param(StretchWipeEnableMotionBlur).u.bd.value = 1;
    SetAngle(0);
  }
}

class StretchWipeBuildFailureTest : public StretchWipeRenderTest,
                                    public testing::WithParamInterface<BuildFailure> {};

TEST_P(StretchWipeBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  // The effect-API slot builds blur, resolve, prepass, mesh, streak, exposure in this order.
  ExpectFailedBuildPaintsItsCodeAndTheNextFrameRetries(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Passes, StretchWipeBuildFailureTest,
                         testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400280},
                                         BuildFailure{"glCompileShader:vertex", 1, 400840},
                                         BuildFailure{"glCompileShader:fragment", 1, 400841},
                                         BuildFailure{"glLinkProgram", 1, 400842},
                                         BuildFailure{"glCompileShader:vertex", 3, 400140},
                                         BuildFailure{"glCompileShader:fragment", 3, 400141},
                                         BuildFailure{"glLinkProgram", 3, 400142},
                                         BuildFailure{"glCompileShader:vertex", 4, 400150},
                                         BuildFailure{"glCompileShader:fragment", 4, 400151},
                                         BuildFailure{"glLinkProgram", 4, 400152},
                                         BuildFailure{"glCompileShader:vertex", 5, 400160},
                                         BuildFailure{"glCompileShader:fragment", 5, 400161},
                                         BuildFailure{"glLinkProgram", 5, 400162}),
                         BuildFailureName);

TEST_F(StretchWipeRenderTest, AContextThatCannotBeMadePaintsItsCodeAndBuildsNoMesh) {
  const PrPixelFormat f = PrPixelFormat_BGRA_4444_8u;
  SetDownSlots();
  CompatFailCall("wglCreateContext", ERROR_INVALID_PARAMETER, 0, 1);
  EXPECT_EQ(MaxDifference(Render(f, 0.5), ErrorFrame(f, ContextNotCreated)), 0.0f);
  EXPECT_EQ(CompatCallCount("wglCreateContext"), 1u);
  CompatReset();
  EXPECT_LE(MaxDifference(Render(f, 1.0), B(f)), EndTolerance(f));
}

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
class StretchWipeGpuTest : public GpuRenderTest<StretchWipeRenderTest> {};

TEST_P(StretchWipeGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Stretch& s : {kStretches[0], kStretches[1], kStretches[5]}) {
    SetAngle(s.angle);
    Param(StretchWipeStretch).u.fs_d.value = s.stretch;
    Param(StretchWipeEdgeBehavior).u.pd.value = s.edge;
    Param(StretchWipeExposure).u.fs_d.value = s.exposure;
    for (const int32_t blur : {0, 1}) {
      Param(StretchWipeEnableMotionBlur).u.bd.value = blur;
      ExpectGpuEndsShowTheClips(Describe(s) + " blur " + std::to_string(blur));
    }
  }
}

TEST_P(StretchWipeGpuTest, OpaqueAndBlurredAtTheEndsLikeUnblurred) {
  EXPECT_GE(LowestAlpha(RenderGpu(0.5)), 1.0f - 1e-3f);
  Param(StretchWipeMotionBlur).u.fs_d.value = 100;
  const Frame blurred = RenderGpu(1.0);
  Param(StretchWipeEnableMotionBlur).u.bd.value = 0;
  EXPECT_LE(MaxDifference(blurred, RenderGpu(1.0)), 1e-5f);
}

TEST_P(StretchWipeGpuTest, AgreesWithTheEffectApiFloatPath) {
  // The GPU path's textures hold the frame's blue in red, which no shader mixes. A 16-bit device
  // frame rounds the clips and every work texture to half floats.
  Param(StretchWipeExposure).u.fs_d.value = 60;
  SetAngle(30);
  for (const double progress : {0.2, 0.45, 0.7})
    ExpectAgreesWithTheFloatPath(progress, 1e-4f, 8e-3f, 1e-5, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Devices, StretchWipeGpuTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
