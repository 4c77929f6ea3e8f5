// Vazud frame after frame, on the effect API in 8-bit and float and on the GPU path: a change of
// progress too small to see changes a frame by no more than the motion it stands for, and the
// glow on the frame's rim rises and falls over a timeline without flickering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/slice/slice_params.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// A step of progress moves every strip by far less than a thousandth of a pixel. All that it can
// change is on which side of a moving edge one of a pixel's motion-blur samples falls: one
// sample's share of the range, 1 / 52, and one 8-bit level of rounding on top.
constexpr float kOneSampleAtMost = 1.0f / 52 + 1.0f / 255;

// Random order, turned strips and motion blur on (52 samples), at timeline frames where
// progress x 10000 is a whole number (with float rounding on either side of it).
const std::vector<FloatStepCase> kStepCases = {
    {"random order at 30 degrees",
     {{SliceAngle, 30}, {SliceRandom, 1}, {SliceSeed, 7}},
     TimelineProgress(25, 1, 2),
     kOneSampleAtMost},
    {"32 slices one way at 135 degrees in random order",
     {{SliceAngle, 135}, {SliceHorizontal, 0}, {SliceSlices, 32}, {SliceRandom, 1}, {SliceSeed, 7}},
     TimelineProgress(60, 3, 6),
     kOneSampleAtMost},
};

// Black clips, so that what a frame shows is the glow's light, and a burning band wide enough to
// light the rim's pixels at this frame size. The angles put the outer strips' cuts on the rim:
// left and right at 0 degrees, bottom and top at 90.
struct GlowCase {
  const char* name;
  std::vector<Setting> values;
  int rim[2];  // the bands of EdgeBands on the rim's cuts
};
const GlowCase kGlowCases[] = {
    {"upright strips", {{SliceBurnWidth, 30}}, {0, 1}},
    {"level strips", {{SliceAngle, 90}, {SliceBurnWidth, 30}}, {2, 3}},
};
const char* const kEdgeNames[] = {"left", "right", "bottom", "top"};

// The mean light of a band `depth` pixels deep at each edge of the frame: left, right, bottom
// (row 0, first in memory) and top.
std::vector<double> EdgeBands(const Frame& frame, int32_t width, int32_t height, int32_t depth) {
  std::vector<double> sums(4, 0.0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
      const double light = double(frame[i + Blue]) + frame[i + Green] + frame[i + Red];
      if (x < depth) sums[0] += light;
      if (x >= width - depth) sums[1] += light;
      if (y < depth) sums[2] += light;
      if (y >= height - depth) sums[3] += light;
    }
  }
  const double lengths[4] = {double(height), double(height), double(width), double(width)};
  for (int b = 0; b < 4; ++b) sums[size_t(b)] /= 3.0 * depth * lengths[b];
  return sums;
}

class SliceContinuityTest : public PluginRenderTest {
 protected:
  SliceContinuityTest() : PluginRenderTest("AE_Kelda_Slice", {1.0f / 255, 2e-4f, 2e-4f, 1e-3f}) {}

  // The strips move only along their length, so the cuts on the rim stay where they are, and
  // the burn's strength rises to one peak in the middle of the transition and falls. So does
  // the light of a band on the rim, frame after frame of a timeline: it may not step back,
  // towards the peak or away from it, by more than the frames' rounding (8-bit levels, half
  // floats), two thousandths of its peak. A glow that brightens and darkens on alternate frames
  // steps back by up to a twentieth.
  void ExpectGlowOnTheRimDoesNotFlicker(const std::function<Frame(float)>& at,
                                        const std::string& path) {
    FillClips([](int32_t, int32_t) { return std::vector<float>{0, 0, 0, 1}; },
              [](int32_t, int32_t) { return std::vector<float>{0, 0, 0, 1}; });
    const std::vector<float> frames = TimelineProgress(40, 6);
    for (const GlowCase& c : kGlowCases) {
      Instance().params = defaults;
      Set(c.values);
      std::vector<std::vector<double>> bands;
      for (const float progress : frames) bands.push_back(EdgeBands(at(progress), W, H, 4));
      for (const int edge : c.rim) {
        const std::string what = std::string(c.name) + path + ", " + kEdgeNames[edge] + " rim";
        std::vector<double> light;
        for (const auto& frame : bands) light.push_back(frame[size_t(edge)]);
        const size_t peak = size_t(std::max_element(light.begin(), light.end()) - light.begin());
        EXPECT_GT(light[peak], 0.02) << what << " burns";
        for (size_t k = 0; k + 1 < light.size(); ++k) {
          const double towardsPeak = k < peak ? light[k + 1] - light[k] : light[k] - light[k + 1];
          EXPECT_GE(towardsPeak, -2e-3 * light[peak])
              << what << ": frames at " << frames[k] << " and " << frames[k + 1]
              << " on the way to " << light[peak] << " at " << frames[peak];
        }
      }
    }
  }
};

// The frames at exactly a float progress, on a transition kExactProgressUnits long.
class SliceContinuityEffectApiTest : public SliceContinuityTest,
                                     public testing::WithParamInterface<PrPixelFormat> {
 protected:
  Frame At(float progress) { return RenderAtExactProgress(GetParam(), progress); }
};

TEST_P(SliceContinuityEffectApiTest, AProgressStepChangesAPixelByOneMotionBlurSampleAtMost) {
  ExpectFloatStepsMoveFramesLittle(kStepCases, [&](float p) { return At(p); },
                                   FormatName(GetParam()));
}

TEST_P(SliceContinuityEffectApiTest, TheGlowOnTheRimRisesAndFallsWithoutFlicker) {
  ExpectGlowOnTheRimDoesNotFlicker([&](float p) { return At(p); }, FormatName(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Formats, SliceContinuityEffectApiTest,
                         testing::ValuesIn(kEffectApiFormats),
                         [](const testing::TestParamInfo<PrPixelFormat>& info) {
                           return info.param == PrPixelFormat_BGRA_4444_8u ? "EightBit" : "Float";
                         });

// The GPU path, its transition node kExactProgressUnits ticks long.
class SliceContinuityGpuTest : public GpuRenderTest<SliceContinuityTest> {
 protected:
  void SetUp() override {
    GpuRenderTest::SetUp();
    OpenOnExactProgressNode();
  }

  Frame At(float progress) { return RenderGpuAtExactProgress(progress); }
};

TEST_P(SliceContinuityGpuTest, AProgressStepChangesAPixelByOneMotionBlurSampleAtMost) {
  ExpectFloatStepsMoveFramesLittle(kStepCases, [&](float p) { return At(p); }, "GPU");
}

TEST_P(SliceContinuityGpuTest, TheGlowOnTheRimRisesAndFallsWithoutFlicker) {
  ExpectGlowOnTheRimDoesNotFlicker([&](float p) { return At(p); }, "");
}

INSTANTIATE_TEST_SUITE_P(Devices, SliceContinuityGpuTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
