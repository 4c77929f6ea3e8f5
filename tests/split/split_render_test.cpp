// Whole Split frames through the plug-in in the bundled host, 8-bit and float, and on the GPU
// path: Close runs Open backwards with the clips swapped; the middle opens a gap and blurs the
// motion; the pieces part along the line's normal and the picture behind settles from the zoom
// of Move; Transparent edges leave no seam while the picture behind covers the frame, and a
// missing incoming clip leaves the gap transparent. What every transition shares (ends, opacity,
// missing clips, failed builds, the GPU path) is held in
// tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/split/split_params.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

class SplitRenderTest : public PluginRenderTest {
 protected:
  SplitRenderTest() : PluginRenderTest("AE_Kelda_Split") {}

  // One frame at `progress` with clip B as the outgoing clip and clip A as the incoming one.
  Frame RenderSwapped(PrPixelFormat format, double progress) {
    return RenderAt(format, host::TimeAtProgress(progress), &clipB[Index(format)],
                    &clipA[Index(format)]);
  }

  // With Transparent and the picture behind covering the frame (Move 0), every pixel of every
  // sample shows an opaque piece or the picture behind: where a piece's picture ends near the
  // frame's edge at an oblique angle, no half-transparent texel of the border seams it (the
  // picture behind's own rim may round in the last bits of the frame's format, `rounding`).
  // `render` draws the frame at a progress.
  void ExpectTransparentEdgesLeaveNoSeam(const std::function<Frame(double)>& render,
                                         float rounding, const std::string& what) {
    UseOwnClips(OwnClip::SaturatedA, OwnClip::LightB);
    Param(SplitEdgeBehavior).u.pd.value = 2;
    for (const double angle : {30.0, -40.0, 60.0}) {
      Param(SplitAngle).u.ad.value = PF_Fixed(angle * 65536);
      for (const double progress : {0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8})
        EXPECT_GE(LowestAlpha(render(progress)), 1.0f - rounding)
            << what << " angle " << angle << " at " << progress;
    }
  }
};

TEST_F(SplitRenderTest, CloseRunsOpenBackwardsWithTheClipsSwapped) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    // Progress values whose complement is exact in float: the jitter's seed is the progress in
    // ten-thousandths, truncated.
    for (const double progress : {0.25, 0.625}) {
      Param(SplitMode).u.pd.value = 2;
      const Frame closing = Render(f, progress);
      Param(SplitMode).u.pd.value = 1;
      const Frame opening = RenderSwapped(f, 1.0 - progress);
      EXPECT_EQ(MaxDifference(closing, opening), 0.0f) << FormatName(f) << " " << progress;
    }
  }
}

TEST_F(SplitRenderTest, MidTransitionOpensAGapAndBlursTheMotion) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Param(SplitEnableMotionBlur).u.bd.value = 1;
    const Frame blurred = Render(f, 0.3);
    Param(SplitEnableMotionBlur).u.bd.value = 0;
    const Frame sharp = Render(f, 0.3);
    EXPECT_GT(MaxDifference(sharp, A(f)), 0.2f) << "the pieces have moved";
    EXPECT_GT(MaxDifference(sharp, B(f)), 0.2f) << "clip B shows only in the gap";
    EXPECT_GT(MaxDifference(blurred, sharp), 0.02f) << "the samples spread over time";
  }
}

TEST_F(SplitRenderTest, PiecesPartAlongTheLinesNormal) {
  // A mark on either side of the line through the centre. The line runs along (cos a, sin a) and
  // the pieces part along n = (-sin a, cos a), a = -Angle, in height units on the screen with y
  // down the rows: the piece on n's side by +L h, the other by -L h, with h = 4 E (E the
  // frame's extent along n, in eighths of the height) and L the curve's travel, here the
  // progress itself (Simple Ease and Stop 0 make the curve t). Stretch 100 slides the pictures
  // rigidly with their pieces and Scale 0 keeps their size; the jitter adds less than a pixel.
  Set({{SplitSimpleEase, 0},
       {SplitStop, 0},
       {SplitStretch, 100},
       {SplitScale, 0},
       {SplitEnableMotionBlur, 0}});
  const double pi = 3.141592653589793, r = double(W) / H, progress = 0.2;
  for (const double angle : {0.0, 30.0, 90.0, 135.0, -60.0}) {
    const double a = -angle * pi / 180;
    const Spot d{std::cos(a), std::sin(a)}, n{-std::sin(a), std::cos(a)};
    const double across = std::fabs(n.x) * r + std::fabs(n.y);
    const double travel = progress * 4 * across / 8 * H;  // pixels
    const Spot centre{W / 2.0, H / 2.0};
    const Spot marks[] = {{centre.x - 6 * n.x + 8 * d.x, centre.y - 6 * n.y + 8 * d.y},
                          {centre.x + 6 * n.x - 8 * d.x, centre.y + 6 * n.y - 8 * d.y}};
    FillClips(MarkedPicture(kGroundA, {marks[0], marks[1]}), MarkedPicture(kGroundB, {}));
    Param(SplitAngle).u.ad.value = PF_Fixed(angle * 65536);
    const Frame frame = Render(PrPixelFormat_BGRA_4444_32f, progress);
    const std::string what = "angle " + std::to_string(angle);
    ExpectMarkAt(frame, W, {marks[0].x - travel * n.x, marks[0].y - travel * n.y}, what + ", -n");
    ExpectMarkAt(frame, W, {marks[1].x + travel * n.x, marks[1].y + travel * n.y}, what + ", +n");
  }
}

TEST_F(SplitRenderTest, ThePictureBehindSettlesFromTheZoomOfMove) {
  // Clip B's mark 15 pixels down the vertical line through the split point, in the gap the pieces
  // open. The picture behind is read at its texture coordinate scaled by
  //   zoom = 1 - (1 - t)^k g(Move / -400),  k = 10 Simple Ease + 1,  g(x) = 0.75 x or 4 x below 0,
  // about the split point, so the mark lies 15 / zoom pixels from it.
  const Spot centre{W / 2.0, H / 2.0}, mark{centre.x, centre.y + 15};
  FillClips(MarkedPicture(kGroundA, {}), MarkedPicture(kGroundB, {mark}));
  Set({{SplitAngle, 90}, {SplitEnableMotionBlur, 0}});
  struct Case {
    double move, progress;
  };
  for (const Case c : {Case{400, 0.5}, Case{400, 0.35}, Case{-400, 0.35}, Case{150, 0.6}}) {
    Set({SplitMove, c.move});
    const double k = 10 * 0.4 + 1, x = c.move / -400, g = x >= 0 ? 0.75 * x : 4 * x;
    const double zoom = 1 - std::pow(1 - c.progress, k) * g;
    ExpectMarkAt(Render(PrPixelFormat_BGRA_4444_32f, c.progress), W, {mark.x, centre.y + 15 / zoom},
                 "Move " + std::to_string(c.move) + " at " + std::to_string(c.progress), 1.0,
                 4 / zoom);
  }
}

TEST_F(SplitRenderTest, TransparentEdgesLeaveNoSeamWhereThePictureBehindCovers) {
  for (const PrPixelFormat f : kEffectApiFormats)
    ExpectTransparentEdgesLeaveNoSeam([&](double progress) { return Render(f, progress); }, 1e-4f,
                                      FormatName(f));
}

TEST_F(SplitRenderTest, AMissingIncomingClipShowsTransparentBlackBetweenThePieces) {
  for (const PrPixelFormat f : kEffectApiFormats)
    EXPECT_EQ(LowestAlpha(Render(f, 0.5, true, false)), 0.0f) << "the gap" << FormatName(f);
}

// The GPU path: the same frames through the test CUDA device and the OpenCL device, in 32-bit
// and 16-bit float device frames.
class SplitGpuTest : public GpuRenderTest<SplitRenderTest> {};

TEST_P(SplitGpuTest, TransparentEdgesLeaveNoSeamWhereThePictureBehindCovers) {
  // Half floats round the rim's alpha to 1 - 2^-11.
  ExpectTransparentEdgesLeaveNoSeam([&](double progress) { return RenderGpu(progress); },
                                    GetParam().float32 ? 1e-4f : 1e-3f, "GPU");
}

INSTANTIATE_TEST_SUITE_P(Devices, SplitGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
