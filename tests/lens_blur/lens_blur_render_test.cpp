// Whole Lens Blur frames through the plug-in in the bundled host, 8-bit and float, and on the
// GPU path through the test CUDA device and the OpenCL device: the transition starts on clip A
// and ends on clip B whatever the settings; opaque clips stay opaque (but for the transparent
// edge behaviour); flat clips stay flat; the middle blurs, lets lights bloom and splits the
// colours; a missing clip renders transparent; a failed build of each pass paints its code and
// the next frame renders.
#include <gtest/gtest.h>

#include <compat_control.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "effects/lens_blur/lens_blur_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;

float ValueAt(const Frame& c, int32_t x, int32_t y, int channel) {
  return c[(size_t(y) * W + x) * 4 + channel];
}

// How much a frame changes from pixel to pixel: blur lowers it.
double Variation(const Frame& c) {
  double sum = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 1; x < W; ++x)
      for (int ch = 0; ch < 3; ++ch)
        sum += std::fabs(ValueAt(c, x, y, ch) - ValueAt(c, x - 1, y, ch));
  return sum;
}

struct Defocus {
  double blur, blades, roundness, rotation, diffraction, highlights, split, dissolve;
  int32_t edge;
};

const Defocus kDefocuses[] = {
    {30, 5, 25, 55, 50, 90, 20, 40, 2},   // the defaults
    {100, 3, 0, -45, 100, 100, 100, 0, 1},
    {0, 10, 100, 0, 100, 0, 0, 100, 3},
    {65, 7.5, 60, 200, 0, 50, 70, 20, 4},
};

std::string Describe(const Defocus& s) {
  return "blur " + std::to_string(s.blur) + " blades " + std::to_string(s.blades) +
         " diffraction " + std::to_string(s.diffraction) + " highlights " +
         std::to_string(s.highlights) + " split " + std::to_string(s.split) + " dissolve " +
         std::to_string(s.dissolve) + " edge " + std::to_string(s.edge);
}

// At both ends every bokeh sample reads its own texel and the gain and split are off: 8-bit
// frames come out bit for bit, float frames within linear filtering's rounding (the stages read
// their sources linearly at texture coordinates that land on the texel centres only to about
// 1e-7, which weighs a neighbour in by up to some 1e-5).
class LensBlurRenderTest : public PluginRenderTest {
 protected:
  LensBlurRenderTest() : PluginRenderTest("AE_Kelda_Lens_Blur", {0.0f, 5e-5f, 5e-5f, 1e-3f}) {}

  void Apply(const Defocus& s) {
    Set({{LensBlurBlur, s.blur},
         {LensBlurIrisBlades, s.blades},
         {LensBlurIrisRoundness, s.roundness},
         {LensBlurRotation, s.rotation},
         {LensBlurDiffractionRings, s.diffraction},
         {LensBlurHighlights, s.highlights},
         {LensBlurRgbSplit, s.split},
         {LensBlurDissolveTime, s.dissolve},
         {LensBlurEdgeBehavior, double(s.edge)}});
  }
};

TEST_F(LensBlurRenderTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Defocus& s : kDefocuses) {
    Apply(s);
    ExpectEndsShowTheClips(Describe(s));
  }
}

TEST_F(LensBlurRenderTest, OpaqueClipsStayOpaqueButForTheTransparentEdge) {
  // Full blur reaches past the frame's edges in the middle. Repeat, Mirror Repeat and Repeat
  // Edge Pixels answer those samples with picture; Transparent with its transparent border, so
  // the frame's edge turns partly transparent while its inside stays opaque.
  Set({LensBlurBlur, 100});
  Set({LensBlurRgbSplit, 100});
  for (int32_t edge = 1; edge <= 4; ++edge) {
    Param(LensBlurEdgeBehavior).u.pd.value = edge;
    for (const PrPixelFormat f : kEffectApiFormats) {
      for (const double progress : {0.25, 0.5, 0.75}) {
        const Frame c = Render(f, progress);
        if (edge == 4) {
          EXPECT_LT(ValueAt(c, 0, H / 2, Alpha), 0.95f) << progress << FormatName(f);
          EXPECT_GE(ValueAt(c, W / 2, H / 2, Alpha), 1.0f - 1e-5f) << progress << FormatName(f);
        } else {
          EXPECT_GE(LowestAlpha(c), 1.0f - 1e-5f) << "edge " << edge << " at " << progress
                                                  << FormatName(f);
        }
      }
    }
  }
}

TEST_F(LensBlurRenderTest, FlatClipsStayFlatThroughTheMiddle) {
  // The highlights' gain and its inverse cancel where the bokeh mixes one tone, and the split
  // moves identical copies: a bright flat colour (above the gain's knee) comes through every
  // frame as it went in.
  const std::vector<float> colour = {0.95f, 0.8f, 0.7f, 1.0f};
  FillClips([&](int, int) { return colour; }, [&](int, int) { return colour; });
  Set({LensBlurBlur, 100});
  Set({LensBlurHighlights, 100});
  Set({LensBlurRgbSplit, 100});
  for (const PrPixelFormat f : kEffectApiFormats) {
    const Frame flat = A(f);
    for (const double progress : {0.2, 0.5, 0.8})
      EXPECT_LE(MaxDifference(Render(f, progress), flat),
                f == PrPixelFormat_BGRA_4444_8u ? 1.0f / 255 : 1e-4f)
          << progress << FormatName(f);
  }
}

TEST_F(LensBlurRenderTest, FlatClipsDissolveInTheWindowOfDissolveTime) {
  // Two flat clips stay flat through every stage; the frame is their mix by the blend
  // Smoothstep(0.5 - d/2, 0.5 + d/2, p), d = Dissolve Time, or a cut at 0.5 when d is 0.
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {}));
  Set({LensBlurBlur, 100});
  struct Case {
    double dissolveTime, progress, blend;
  };
  const Case cases[] = {{40, 0.4, 0.15625},   {40, 0.5, 0.5}, {40, 0.6, 0.84375},
                        {100, 0.25, 0.15625}, {0, 0.45, 0},   {0, 0.55, 1}};
  for (const Case& c : cases) {
    Set({LensBlurDissolveTime, c.dissolveTime});
    const ShareCheck check = CheckShareOfB(Render(PrPixelFormat_BGRA_4444_32f, c.progress), W,
                                           [&](int32_t, int32_t) { return c.blend; });
    EXPECT_LE(check.worst, 1e-3) << "Dissolve Time " << c.dissolveTime << " at " << c.progress;
  }
}

TEST_F(LensBlurRenderTest, TheMiddleBlursMoreWithMoreBlur) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Set({LensBlurBlur, 0});
    const Frame sharp = Render(f, 0.5);
    Set({LensBlurBlur, 100});
    const Frame blurred = Render(f, 0.5);
    EXPECT_GT(MaxDifference(blurred, sharp), 0.05f) << FormatName(f);
    EXPECT_LT(Variation(blurred), 0.8 * Variation(sharp)) << FormatName(f);
    // Away from the middle the defocus is smaller.
    Set({LensBlurDissolveTime, 100});
    EXPECT_GT(Variation(Render(f, 0.15)), Variation(Render(f, 0.5))) << FormatName(f);
    Set({LensBlurDissolveTime, 40});
  }
}

TEST_F(LensBlurRenderTest, HighlightsLetALightBloomIntoABrighterDisc) {
  // A 3 x 3 white light on dark grey in both clips: spread by the bokeh, it lights the pixels a
  // few texels away more with Highlights than without, and never more than white.
  FillClips(
      [](int x, int y) {
        const bool light = std::abs(x - W / 2) <= 1 && std::abs(y - H / 2) <= 1;
        return light ? std::vector<float>{1, 1, 1, 1} : std::vector<float>{0.1f, 0.1f, 0.1f, 1};
      },
      [](int x, int y) {
        const bool light = std::abs(x - W / 2) <= 1 && std::abs(y - H / 2) <= 1;
        return light ? std::vector<float>{1, 1, 1, 1} : std::vector<float>{0.1f, 0.1f, 0.1f, 1};
      });
  Set({LensBlurBlur, 100});
  Set({LensBlurRgbSplit, 0});
  auto around = [](const Frame& c) {
    double sum = 0;
    for (int32_t dy = -4; dy <= 4; ++dy)
      for (int32_t dx = -4; dx <= 4; ++dx)
        if (std::abs(dx) > 1 || std::abs(dy) > 1) sum += ValueAt(c, W / 2 + dx, H / 2 + dy, Green);
    return sum;
  };
  for (const PrPixelFormat f : kEffectApiFormats) {
    Set({LensBlurHighlights, 0});
    const Frame plain = Render(f, 0.5);
    Set({LensBlurHighlights, 100});
    const Frame bloomed = Render(f, 0.5);
    EXPECT_GT(around(bloomed), 1.5 * around(plain)) << FormatName(f);
    float brightest = 0;
    for (size_t i = 0; i < bloomed.size(); ++i)
      if (i % 4 != Alpha) brightest = std::max(brightest, bloomed[i]);
    EXPECT_LE(brightest, 1.0f + 1e-5f) << FormatName(f);
  }
}

TEST_F(LensBlurRenderTest, RgbSplitMovesGreenAndBlueAndLeavesRed) {
  Set({LensBlurBlur, 30});
  for (const PrPixelFormat f : kEffectApiFormats) {
    Set({LensBlurRgbSplit, 0});
    const Frame together = Render(f, 0.5);
    Set({LensBlurRgbSplit, 100});
    const Frame split = Render(f, 0.5);
    EXPECT_EQ(MaxDifference(split, together, Red), 0.0f) << FormatName(f);
    EXPECT_GT(MaxDifference(split, together, Green), 0.02f) << FormatName(f);
    EXPECT_GT(MaxDifference(split, together, Blue), MaxDifference(split, together, Green))
        << "blue drifts furthest" << FormatName(f);
  }
}

TEST_F(LensBlurRenderTest, AMissingClipIsTransparentAndTheOtherKeepsItsEnd) {
  const Frame clear = TransparentBlack(W, H);
  for (const PrPixelFormat f : kEffectApiFormats) {
    // Clip B missing: p = 0 is clip A; the blend then ends on the transparent stand-in.
    EXPECT_LE(MaxDifference(Render(f, 0.0, true, false), A(f)), EndTolerance(f)) << FormatName(f);
    EXPECT_EQ(MaxDifference(Render(f, 1.0, true, false), clear), 0.0f) << FormatName(f);
    // Clip A missing: the stand-in at p = 0, clip B at p = 1.
    EXPECT_EQ(MaxDifference(Render(f, 0.0, false, true), clear), 0.0f) << FormatName(f);
    EXPECT_LE(MaxDifference(Render(f, 1.0, false, true), B(f)), EndTolerance(f)) << FormatName(f);
    // Clip A missing with Dissolve Time 0: clip B shows almost at once, blurred.
    Set({LensBlurDissolveTime, 0});
    Set({LensBlurBlur, 100});
    const Frame early = Render(f, 0.1, false, true);
    EXPECT_GE(LowestAlpha(early), 1.0f - 1e-5f) << FormatName(f);
    EXPECT_GT(MaxDifference(early, B(f)), 0.02f) << "still out of focus" << FormatName(f);
    Set({LensBlurDissolveTime, 40});
    Set({LensBlurBlur, 30});
  }
}

TEST_F(LensBlurRenderTest, An8BitFrameOf160By120IsCappedAtNinetyPercent) {
  const int32_t w = 160, h = 120;
  host::World a, b, out;
  host::MakeWorld(&a, w, h, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&b, w, h, PrPixelFormat_BGRA_4444_8u);
  host::MakeWorld(&out, w, h, PrPixelFormat_BGRA_4444_8u);
  host::FillSampleFrame(&a, 0);
  host::FillSampleFrame(&b, 1);
  host::PlaceOnLayer(Instance(), w, h);
  ASSERT_EQ(host::RenderEffectFrame(Instance(), &a, &b, &out, host::TimeAtProgress(0.0)),
            PF_Err_NONE);
  bool blueAboveCap = false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* got = out.Row(y) + x * 4;
      const uint8_t* clip = a.Row(y) + x * 4;
      ASSERT_EQ(got[0], clip[0]) << "blue is not capped";
      for (int ch = 1; ch < 4; ++ch) ASSERT_EQ(got[ch], std::min<uint8_t>(clip[ch], 229));
      blueAboveCap |= clip[0] > 229;
    }
  EXPECT_TRUE(blueAboveCap) << "the sample clip has blue above the cap";
}

class LensBlurBuildFailureTest : public LensBlurRenderTest,
                                 public testing::WithParamInterface<BuildFailure> {};

TEST_P(LensBlurBuildFailureTest, PaintsBasePlusStepAndTheNextFrameRetries) {
  // The effect-API slot builds the mix, the resolve, the bokeh, the split and the 3 x 3 filter in
  // this order.
  ExpectFailedBuildPaintsItsCodeAndTheNextFrameRetries(GetParam(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, LensBlurBuildFailureTest,
    testing::Values(BuildFailure{"glCompileShader:vertex", 0, 400310},
                    BuildFailure{"glCompileShader:fragment", 0, 400311},
                    BuildFailure{"glLinkProgram", 0, 400312},
                    BuildFailure{"glCompileShader:vertex", 1, 400840},
                    BuildFailure{"glCompileShader:fragment", 1, 400841},
                    BuildFailure{"glLinkProgram", 1, 400842},
                    BuildFailure{"glCompileShader:vertex", 2, 400320},
                    BuildFailure{"glCompileShader:fragment", 2, 400321},
                    BuildFailure{"glLinkProgram", 2, 400322},
                    BuildFailure{"glCompileShader:vertex", 3, 400300},
                    BuildFailure{"glCompileShader:fragment", 3, 400301},
                    BuildFailure{"glLinkProgram", 3, 400302},
                    BuildFailure{"glCompileShader:vertex", 4, 400860},
                    BuildFailure{"glCompileShader:fragment", 4, 400861},
                    BuildFailure{"glLinkProgram", 4, 400862}),
    BuildFailureName);

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
class LensBlurGpuTest : public GpuRenderTest<LensBlurRenderTest> {};

TEST_P(LensBlurGpuTest, ProgressZeroShowsClipAAndOneShowsClipB) {
  for (const Defocus& s : kDefocuses) {
    Apply(s);
    ExpectGpuEndsShowTheClips(Describe(s));
  }
}

TEST_P(LensBlurGpuTest, AgreesWithTheEffectApiFloatPath) {
  // The GPU textures hold the frame's blue in red, for which the split trades red's and blue's
  // scales; a 16-bit device frame rounds the clips and the result to half floats.
  Set({{LensBlurBlur, 100}, {LensBlurHighlights, 100}, {LensBlurRgbSplit, 100}});
  for (const double progress : {0.3, 0.5, 0.7}) {
    const Frame gpu = ExpectAgreesWithTheFloatPath(progress, 1e-4f, 8e-3f, 1e-5, 1e-3);
    EXPECT_GE(LowestAlpha(gpu), 1.0f - 1e-3f) << progress;
  }
}

TEST_P(LensBlurGpuTest, RgbSplitLeavesTheFramesRed) {
  Set({LensBlurRgbSplit, 0});
  const Frame together = RenderGpu(0.5);
  Set({LensBlurRgbSplit, 100});
  const Frame split = RenderGpu(0.5);
  EXPECT_EQ(MaxDifference(split, together, Red), 0.0f);
  EXPECT_GT(MaxDifference(split, together, Blue), 0.02f);
}

TEST_P(LensBlurGpuTest, FailedBuildPaintsItsCodeAndTheNextFrameRenders) {
  // A new GPU slot builds the input copy, the copy, the two measuring passes, then the mix, the
  // resolve, the bokeh, the split and the 3 x 3 filter.
  const std::pair<unsigned, RenderErrorCode> failures[] = {
      {0, 400940}, {1, 400960}, {2, 400910}, {3, 400920}, {4, 400310}, {6, 400320}, {8, 400860}};
  for (const auto& [skip, code] : failures) {
    SetDownSlots();
    CompatFailCall("glCompileShader:vertex", 1, skip, 1);
    // The GPU worker paints its error frame into host memory in the device frame's layout and
    // copies it into the frame, which the session reads back into the float world as it is.
    EXPECT_EQ(MaxDifference(RenderGpu(0.5), GpuErrorFrame(W, H, code)), 0.0f) << code;
    CompatReset();
    EXPECT_LE(MaxDifference(RenderGpu(0.0), A(PrPixelFormat_BGRA_4444_32f)), Tolerance()) << code;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, LensBlurGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
