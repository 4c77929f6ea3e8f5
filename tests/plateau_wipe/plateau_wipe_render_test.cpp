// Whole Plateau Wipe frames through the plug-in in the bundled host, on the effect-API path
// (8-bit and float) and the GPU path (CUDA and OpenCL, 32-bit and 16-bit float): the transition
// starts on clip A and ends on clip B whatever the settings, opaque clips stay opaque, motion
// blur at the ends changes nothing, both paths agree, and a failed build paints its code while
// the next frame renders.
#include <compat_control.h>
#include <compat_gl_control.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

const Settings kSettings[] = {
    {"defaults", {}},
    {"hard wipe, no blur", {{PlateauWipeWipeFeather, 0}, {PlateauWipeEnableMotionBlur, 0}}},
    {"flat planes", {{PlateauWipeLiftClipA, 0}, {PlateauWipeLiftClipB, 0}}},
    {"full grading",
     {{PlateauWipeDesaturate, 100},
      {PlateauWipeContrast, 100},
      {PlateauWipeColorize, 100},
      {PlateauWipeLiftClipB, 100}}},
    {"steep, turning, full blur",
     {{PlateauWipeAngle, -75},
      {PlateauWipeAnimationAngle, 200},
      {PlateauWipeMotionBlur, 100},
      {PlateauWipeWipeFeather, 100}}},
};

// At the ends the clip at rest is read at its own texels: the 8-bit frame comes back exactly, the
// float one to the rounding of the interpolated texture coordinate under linear filtering.
class PlateauWipeRenderTest : public PluginRenderTest {
 protected:
  PlateauWipeRenderTest()
      : PluginRenderTest("AE_Kelda_Plateau_Wipe", {0.0f, 2e-5f, 2e-5f, 1e-3f}) {}

  // The settings over the defaults, with an orange tint for the grading.
  void Apply(const Settings& s) {
    Instance().params = defaults;
    Param(PlateauWipeColor).u.cd.value = PF_Pixel{255, 255, 128, 0};
    Set(s.values);
  }
};

TEST_F(PlateauWipeRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Settings& s : kSettings) {
    Apply(s);
    ExpectEndsShowTheClips(s.name);
  }
}

TEST_F(PlateauWipeRenderTest, MotionBlurAtTheEndsOrAtZeroEqualsNoMotionBlur) {
  // At the ends every sample is the same render; with Motion Blur 0 all 32 samples lie at the
  // progress itself, wherever it is.
  struct Case {
    double amount, progress;
  };
  const Case cases[] = {{0, 0}, {60, 0}, {100, 0}, {0, 1}, {60, 1}, {100, 1}, {0, 0.3}, {0, 0.6}};
  for (const Case& c : cases) {
    for (const PrPixelFormat f : kEffectApiFormats) {
      Apply(kSettings[0]);
      Param(PlateauWipeMotionBlur).u.fs_d.value = c.amount;
      const Frame blurred = Render(f, c.progress);
      Param(PlateauWipeEnableMotionBlur).u.bd.value = 0;
      const Frame sharp = Render(f, c.progress);
      // At the ends up to 64 equal samples of an 8-bit frame (half floats) sum exactly in the
      // float planes. In between a sample is any float, whose sum rounds in its last bits: a
      // mean on the edge of two 8-bit steps may land on either.
      const bool end = c.progress == 0 || c.progress == 1;
      const float tolerance = f == PrPixelFormat_BGRA_4444_8u ? (end ? 0.0f : 1.0f / 255) : 1e-6f;
      EXPECT_LE(MaxDifference(blurred, sharp), tolerance)
          << c.amount << " at " << c.progress << FormatName(f);
    }
  }
}

TEST_F(PlateauWipeRenderTest, OpaqueClipsGiveOpaqueFrames) {
  for (const Settings& s : kSettings) {
    Apply(s);
    for (const PrPixelFormat f : kEffectApiFormats)
      for (const double progress : {0.1, 0.35, 0.5, 0.65, 0.9})
        EXPECT_GE(LowestAlpha(Render(f, progress)), 1.0f - 1e-6f)
            << s.name << " at " << progress << FormatName(f);
  }
}

TEST_F(PlateauWipeRenderTest, MidTransitionShowsBothClipsLiftedAndBlurred) {
  const Settings flatHardWipe = {"flat hard wipe",
                                 {{PlateauWipeLiftClipA, 0},
                                  {PlateauWipeLiftClipB, 0},
                                  {PlateauWipeWipeFeather, 0},
                                  {PlateauWipeEnableMotionBlur, 0}}};
  for (const PrPixelFormat f : kEffectApiFormats) {
    // Flat planes and a hard line through the middle: every pixel but those on the line is
    // exactly one of the clips, about half of them each.
    Apply(flatHardWipe);
    const Frame cut = Render(f, 0.5);
    const Frame a = A(f), b = B(f);
    size_t isA = 0, isB = 0;
    for (size_t i = 0; i < cut.size(); i += 4) {
      auto same = [&](const Frame& clip) {
        for (size_t c = 0; c < 4; ++c)
          if (std::fabs(cut[i + c] - clip[i + c]) > EndTolerance(f)) return false;
        return true;
      };
      isA += same(a);
      isB += same(b);
    }
    const size_t pixels = cut.size() / 4;
    EXPECT_GT(isA, pixels * 2 / 5) << FormatName(f);
    EXPECT_GT(isB, pixels * 2 / 5) << FormatName(f);
    EXPECT_GT(isA + isB, pixels * 9 / 10) << FormatName(f);

    // The lift changes the picture; the blur spreads it over time.
    Apply(kSettings[2]);
    const Frame flat = Render(f, 0.7);
    Apply(kSettings[0]);
    const Frame lifted = Render(f, 0.7);
    EXPECT_GT(MaxDifference(flat, lifted), 0.05f) << "lifted planes" << FormatName(f);
    Param(PlateauWipeEnableMotionBlur).u.bd.value = 0;
    EXPECT_GT(MaxDifference(Render(f, 0.7), lifted), 0.005f)
        << "blurred over time" << FormatName(f);
  }
}

// Where a pixel of a frame without motion blur lies along the wipe's travel, 0 where the line
// enters the frame and 1 where it leaves: the line runs at the user's angle and travels along
// (cos, sin) of that angle plus 90 degrees plus the eased animation angle, on the screen with y
// down the rows, through the frame's height units (the frame is 2r wide and 2 high) from corner
// to corner. Clip B lies behind the line, where this is below the sample's time c, clip A ahead.
double WipeCoordinate(int32_t x, int32_t y, double angle, double animationAngle, double c) {
  const double pi = 3.141592653589793, r = double(kFrameWidth) / kFrameHeight;
  const double eased = c * c * (3 - 2 * c);
  const double travel = (angle + 90 + eased * animationAngle) * pi / 180;
  const double dx = std::cos(travel), dy = std::sin(travel);
  const double qx = ((x + 0.5) / kFrameWidth - 0.5) * 2 * r;
  const double qy = ((y + 0.5) / kFrameHeight - 0.5) * 2;
  return 0.5 + (qx * dx + qy * dy) / (2 * (r * std::fabs(dx) + std::fabs(dy)));
}

TEST_F(PlateauWipeRenderTest, ClipBLiesBehindTheLineAtTheAngleOnFlatPlanes) {
  // Two plain clips and a hard line: every pixel away from the line is all one clip.
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  struct Case {
    double angle, animationAngle, progress;
  };
  const Case cases[] = {{30, 0, 0.5},  {-45, 0, 0.3}, {120, 0, 0.7},
                        {200, 0, 0.4}, {0, 90, 0.5},  {30, -120, 0.35}};
  for (const Case& c : cases) {
    Apply({"flat hard wipe",
           {{PlateauWipeLiftClipA, 0},
            {PlateauWipeLiftClipB, 0},
            {PlateauWipeWipeFeather, 0},
            {PlateauWipeEnableMotionBlur, 0},
            {PlateauWipeAngle, c.angle},
            {PlateauWipeAnimationAngle, c.animationAngle}}});
    const ShareCheck check = CheckShareOfB(
        Render(PrPixelFormat_BGRA_4444_32f, c.progress), W, [&](int32_t x, int32_t y) {
          const double w = WipeCoordinate(x, y, c.angle, c.animationAngle, c.progress);
          return std::fabs(w - c.progress) > 0.03 ? double(w < c.progress) : kUnchecked;
        });
    EXPECT_LE(check.worst, 0.02) << "angle " << c.angle << " turning by " << c.animationAngle
                                 << " at " << c.progress;
  }
}

TEST_F(PlateauWipeRenderTest, EachClipIsLiftedByItsOwnLift) {
  // In the middle both clips are half lifted (time c^2 and (1 - c)^2, both 1/4): a clip whose
  // lift is 0 lies flat and shows its own texels, a lifted one shows its picture magnified.
  FillClips(
      [](int32_t x, int32_t y) {
        return std::vector<float>{x / float(W), 0, y / float(H), 1};
      },
      [](int32_t x, int32_t y) {
        return std::vector<float>{y / float(H), 0.5f, x / float(W), 1};
      });
  const double progress = 0.5;
  for (const bool liftA : {true, false}) {
    Apply({"hard wipe",
           {{PlateauWipeLiftClipA, liftA ? 100.0 : 0.0},
            {PlateauWipeLiftClipB, liftA ? 0.0 : 100.0},
            {PlateauWipeWipeFeather, 0},
            {PlateauWipeEnableMotionBlur, 0}}});
    const PrPixelFormat f = PrPixelFormat_BGRA_4444_32f;
    const Frame frame = Render(f, progress), a = A(f), b = B(f);
    float offA = 0, offB = 0;  // how far each clip's side strays from the clip's own texels
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        const double w = WipeCoordinate(x, y, 30, 30, progress);
        if (std::fabs(w - progress) < 0.05) continue;
        const size_t i = (size_t(y) * W + x) * 4;
        for (size_t ch = 0; ch < 4; ++ch) {
          float& off = w < progress ? offB : offA;
          off = std::max(off, std::fabs(frame[i + ch] - (w < progress ? b : a)[i + ch]));
        }
      }
    }
    SCOPED_TRACE(liftA ? "clip A lifted" : "clip B lifted");
    EXPECT_GT(liftA ? offA : offB, 0.02f) << "the lifted clip is magnified";
    EXPECT_LE(liftA ? offB : offA, 1e-4f) << "the flat clip shows its own texels";
  }
}

TEST_F(PlateauWipeRenderTest, MissingClipIsTransparentAndTheChainRunsUnchanged) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Apply(kSettings[0]);
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), TransparentBlack(W, H)), 0.0f)
        << "clip B stands in as transparent black" << FormatName(f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f))
        << "clip A missing" << FormatName(f);
    EXPECT_LT(LowestAlpha(Render(f, 0.5, true, false)), 0.5f) << FormatName(f);
  }
}

TEST_F(PlateauWipeRenderTest, SetdownLeavesNoContextWindowOrDeviceContext) {
  Apply(kSettings[0]);
  Render(PrPixelFormat_BGRA_4444_8u, 0.5);
  const CompatWindowObjects during = CompatCountWindowObjects();
  EXPECT_EQ(during.windows, 1u) << "the slot's creation window; each frame's own is gone";
  host::SendCommand(Instance(), PF_Cmd_GLOBAL_SETDOWN);
  const CompatWindowObjects after = CompatCountWindowObjects();
  EXPECT_EQ(after.windows + after.deviceContexts + after.glContexts, 0u);
}

class PlateauWipeBuildFailureTest : public PlateauWipeRenderTest,
                                    public testing::WithParamInterface<BuildFailure> {};

TEST_P(PlateauWipeBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  Apply(kSettings[0]);
  ExpectFailedBuildPaintsItsCodeAndTheNextFrameRetries(GetParam());
}

// A new effect-API slot builds clip A's plane, clip B's plane, the resolve, then the prepass;
// `skip` counts the compiles or links of the programs built before.
INSTANTIATE_TEST_SUITE_P(
    Passes, PlateauWipeBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400110, "PlaneVertex"},
                    BuildFailure{"glCompileShader:fragment", 0, 400111, "PlaneFragment"},
                    BuildFailure{"glLinkProgram", 0, 400112, "PlaneLink"},
                    BuildFailure{"glCompileShader:vertex", 1, 400110, "DualTargetVertex"},
                    BuildFailure{"glLinkProgram", 1, 400112, "DualTargetLink"},
                    BuildFailure{"glCompileShader:fragment", 2, 400131, "ResolveFragment"},
                    BuildFailure{"glLinkProgram", 2, 400132, "ResolveLink"},
                    BuildFailure{"glCompileShader:vertex", 3, 400850, "PrepassVertex"}),
    BuildFailureName);

// The GPU path: the same frames through the test CUDA device and the OpenCL device.
class PlateauWipeGpuTest : public GpuRenderTest<PlateauWipeRenderTest> {};

TEST_P(PlateauWipeGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Settings& s : kSettings) {
    Apply(s);
    ExpectGpuEndsShowTheClips(s.name);
  }
}

TEST_P(PlateauWipeGpuTest, AgreesWithTheEffectApiFloatPath) {
  // The GPU textures' channel order differs, which the grading must not notice. A 16-bit device
  // frame rounds the clips and the result to half floats.
  for (const Settings& s : kSettings) {
    Apply(s);
    for (const double progress : {0.2, 0.5, 0.8}) {
      const Frame gpu = ExpectAgreesWithTheFloatPath(progress, 1e-4f, 4e-3f, 1e-5, 1e-3, s.name);
      EXPECT_GE(LowestAlpha(gpu), 1.0f - 1e-3f) << s.name << " " << progress;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, PlateauWipeGpuTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
