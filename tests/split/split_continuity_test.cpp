// A Split frame moves no more than its motion when the progress moves by one float step, on every
// path: at the frame times an editor gives (every frame of a 25-frame and of a 30-frame
// transition, many of them on a whole ten-thousandth of the transition, the unit in which the
// pieces' jitter is drawn anew) and elsewhere. A frame's jitter follows its progress, not the
// last bit of the division that gave it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/split/split_mesh.h"
#include "effects/split/split_params.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t W = kFrameWidth, H = kFrameHeight;

// The progress of frame k of a transition d frames long, as the float the editor's division
// gives.
float FrameTime(int k, int d) { return float(k) / float(d); }

// The float steps on either side of a progress.
float StepDown(float p) { return std::nextafter(p, 0.0f); }
float StepUp(float p) { return std::nextafter(p, 2.0f); }

TEST(SplitSeed, FrameTimesKeepTheirJitterAcrossAFloatStep) {
  // Every frame of transitions up to 300 frames long, with and without a Start-End window, and
  // reversed as Close runs it: the progress a float step either side draws the same jitter.
  struct Window {
    float start, end;
  };
  for (const Window w : {Window{0.0f, 1.0f}, Window{0.1f, 0.85f}, Window{0.35f, 0.9f}}) {
    for (int d = 2; d <= 300; ++d) {
      for (int k = 1; k < d; ++k) {
        const float open = (w.end - w.start) * FrameTime(k, d) + w.start;
        for (const float p : {open, 1.0f - open}) {
          const uint32_t seed = SplitSeedRandom(p).state;
          ASSERT_EQ(SplitSeedRandom(StepDown(p)).state, seed) << "frame " << k << " of " << d;
          ASSERT_EQ(SplitSeedRandom(StepUp(p)).state, seed) << "frame " << k << " of " << d;
        }
      }
    }
  }
  // Still the progress in whole ten-thousandths: frame 39 of 200 is 1950 whichever way its
  // float rounds (0.195 is a hair below in float), and the ten-thousandth below stays below.
  EXPECT_EQ(SplitSeedRandom(FrameTime(39, 200)).state, 1950u);
  EXPECT_EQ(SplitSeedRandom(0.19499f).state, 1949u);
}

// The frame times of 25- and 30-frame transitions, and an odd frame of a 1000-frame one.
std::vector<float> ProgressValues() {
  std::vector<float> values = TimelineProgress(25, 1);
  for (const float p : TimelineProgress(30, 1)) values.push_back(p);
  values.push_back(FrameTime(173, 1000));
  return values;
}

// Settings and the number of motion-blur samples they give. A float step of the progress moves
// every sample's pieces by a vanishing fraction of a pixel; a pixel changes beyond rounding only
// where a hard edge passes its centre (a piece's rasterised outline, a discarded read outside the
// picture, a piece snapping to rest below half a pixel). Each sample's pieces are jittered apart
// from the others', so one step takes at most one sample's edge across a pixel: 1/N of the range,
// plus the coarsest rounding of the paths, one 8-bit step. A jitter drawn anew moves edges in
// every sample at once, by up to a pixel.
float OneSampleAtMost(int32_t samples) { return 1.0f / float(samples) + 1.0f / 255; }

const std::vector<FloatStepCase> kCases = {
    {"defaults", {}, ProgressValues(), OneSampleAtMost(70)},
    {"closing from a point off the centre, transparent edges, unblurred",
     {{SplitMode, 2},
      {SplitEdgeBehavior, 2},
      {SplitEnableMotionBlur, 0},
      {SplitAngle, 30},
      {SplitSplitPoint, W * 0.3, H * 0.7}},
     ProgressValues(),
     OneSampleAtMost(12)},
};

class SplitContinuityTest : public PluginRenderTest {
 protected:
  SplitContinuityTest() : PluginRenderTest("AE_Kelda_Split", {1.0f / 255, 2e-4f, 2e-4f, 1e-3f}) {}
};

// The frames at exactly a float progress, on a transition kExactProgressUnits long.
TEST_F(SplitContinuityTest, AFloatStepOfProgressMovesTheFrameNoMoreThanOneSample) {
  for (const PrPixelFormat f : kEffectApiFormats)
    ExpectFloatStepsMoveFramesLittle(kCases, [&](float p) { return RenderAtExactProgress(f, p); },
                                     FormatName(f));
}

class SplitGpuContinuityTest : public GpuRenderTest<SplitContinuityTest> {
 protected:
  void SetUp() override {
    GpuRenderTest::SetUp();
    OpenOnExactProgressNode();
  }
};

TEST_P(SplitGpuContinuityTest, AFloatStepOfProgressMovesTheFrameNoMoreThanOneSample) {
  ExpectFloatStepsMoveFramesLittle(kCases, [&](float p) { return RenderGpuAtExactProgress(p); },
                                   "GPU");
}

INSTANTIATE_TEST_SUITE_P(Devices, SplitGpuContinuityTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
