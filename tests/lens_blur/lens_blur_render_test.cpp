// Whole Lens Blur frames through the plug-in in the bundled host, 8-bit and float, and on the
// GPU path through the test CUDA device and the OpenCL device: the transparent edge clears the
// rim only; flat clips stay flat and dissolve in their window; the middle blurs, lets lights
// bloom and splits the colours; a missing clip A leaves clip B out of focus. What every
// transition shares (ends, opacity, missing clips, failed builds, the GPU path) is held in
// tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

class LensBlurRenderTest : public PluginRenderTest {
 protected:
  LensBlurRenderTest() : PluginRenderTest("AE_Kelda_Lens_Blur") {}
};

TEST_F(LensBlurRenderTest, TheTransparentEdgeClearsTheRimAndLeavesTheInsideOpaque) {
  // Full blur reaches past the frame's edges in the middle, where Transparent answers with its
  // transparent border: the frame's edge turns partly transparent while its inside stays opaque.
  Set({{LensBlurBlur, 100}, {LensBlurRgbSplit, 100}, {LensBlurEdgeBehavior, 4}});
  for (const PrPixelFormat f : kEffectApiFormats) {
    for (const double progress : {0.25, 0.5, 0.75}) {
      const Frame c = Render(f, progress);
      EXPECT_LT(ValueAt(c, 0, H / 2, Alpha), 0.95f) << progress << FormatName(f);
      EXPECT_GE(ValueAt(c, W / 2, H / 2, Alpha), 1.0f - 1e-5f) << progress << FormatName(f);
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

TEST_F(LensBlurRenderTest, WithClipAMissingAndNoDissolveClipBShowsAtOnceOutOfFocus) {
  Set({{LensBlurDissolveTime, 0}, {LensBlurBlur, 100}});
  for (const PrPixelFormat f : kEffectApiFormats) {
    const Frame early = Render(f, 0.1, false, true);
    EXPECT_GE(LowestAlpha(early), 1.0f - 1e-5f) << FormatName(f);
    EXPECT_GT(MaxDifference(early, B(f)), 0.02f) << "still out of focus" << FormatName(f);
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

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
class LensBlurGpuTest : public GpuRenderTest<LensBlurRenderTest> {};

TEST_P(LensBlurGpuTest, RgbSplitLeavesTheFramesRed) {
  Set({LensBlurRgbSplit, 0});
  const Frame together = RenderGpu(0.5);
  Set({LensBlurRgbSplit, 100});
  const Frame split = RenderGpu(0.5);
  EXPECT_EQ(MaxDifference(split, together, Red), 0.0f);
  EXPECT_GT(MaxDifference(split, together, Blue), 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Devices, LensBlurGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
