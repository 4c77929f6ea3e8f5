// Dezarir's grain adds as much as it subtracts, up to half the Grain amount either way; no colour
// goes below black. A float frame then shows what an 8-bit frame of the same step shows, which
// cannot hold a colour below 0 (nor one above 1, which a float frame keeps), and the GPU path's
// float frames hold the same floor. Saturated clips, whose channels run down to near 0, show any
// colour pushed below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/dezarir/dezarir_params.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr int32_t Frames = 1000;

// Grain at its largest, alone and over the other treatments of a step.
const std::vector<Settings> kGrained = {
    {"grain alone", {{DezarirGrain, 100}}},
    {"grain over a graded step",
     {{DezarirGrain, 100},
      {DezarirContrast, 80},
      {DezarirDesaturate, 60},
      {DezarirColorize, 50},
      {DezarirHorizontalScanlines, 50}}},
    {"grain over a moved step", {{DezarirGrain, 100}, {DezarirRotation, 30}, {DezarirScaleX, 300}}},
};

// The first steps of the transition, the effect applied: clip B on even frames, clip A on odd.
const int32_t kTreatedFrames[] = {0, 1, 2, 5};

float LowestColour(const Frame& frame) {
  float lowest = 0.0f;
  for (size_t i = 0; i < frame.size(); ++i)
    if (i % 4 != Alpha) lowest = std::min(lowest, frame[i]);
  return lowest;
}

// A float frame's highlights as an 8-bit frame holds them: at most 1. (Below 0 nothing is
// capped: that is where the two must agree by themselves.)
Frame HighlightsCapped(Frame frame) {
  for (float& v : frame) v = std::min(v, 1.0f);
  return frame;
}

class DezarirGrainTest : public PluginRenderTest {
 protected:
  DezarirGrainTest() : PluginRenderTest("AE_Kelda_Dezarir", {}) {}

  void SetUp() override {
    PluginRenderTest::SetUp();
    UseOwnClips(OwnClip::SaturatedA, OwnClip::SaturatedB);
  }

  void Apply(const Settings& s) {
    Instance().params = defaults;
    Set(s.values);
  }

  Frame RenderFrame(PrPixelFormat format, int32_t frame) {
    host::RenderTime time;
    time.current = frame;
    time.total = Frames;
    return RenderAt(format, time, &clipA[Index(format)], &clipB[Index(format)]);
  }
};

TEST_F(DezarirGrainTest, FloatFramesStayAtOrAboveBlackAndAgreeWithEightBitFrames) {
  for (const Settings& s : kGrained) {
    Apply(s);
    for (const int32_t frame : kTreatedFrames) {
      const Frame floating = RenderFrame(PrPixelFormat_BGRA_4444_32f, frame);
      const Frame eightBit = RenderFrame(PrPixelFormat_BGRA_4444_8u, frame);
      const std::string what = std::string(s.name) + ", frame " + std::to_string(frame);
      EXPECT_EQ(LowestColour(floating), 0.0f) << what;
      // The 8-bit frame's clips are the float clips rounded to 8 bits (half a step, which the
      // contrast curve steepens by up to half again) and it rounds its result (half a step).
      EXPECT_LE(MaxDifference(HighlightsCapped(floating), eightBit), 2.0f / 255) << what;
      const Frame shown = frame % 2 == 0 ? B(PrPixelFormat_BGRA_4444_32f)
                                         : A(PrPixelFormat_BGRA_4444_32f);
      EXPECT_GT(MaxDifference(floating, shown), 0.2f) << what << ": the step is grained";
    }
  }
}

class DezarirGrainGpuTest : public GpuRenderTest<DezarirGrainTest> {
 protected:
  DezarirGrainGpuTest() { session.duration = Frames; }
};

TEST_P(DezarirGrainGpuTest, FramesStayAtOrAboveBlack) {
  for (const Settings& s : kGrained) {
    Apply(s);
    for (const int32_t frame : kTreatedFrames) {
      const Frame gpu = RenderGpuFrames(session, &clipA[1], &clipB[1], frame, 1);
      ASSERT_EQ(gpu.size(), size_t(W) * H * 4);
      EXPECT_EQ(LowestColour(gpu), 0.0f) << s.name << ", frame " << frame;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, DezarirGrainGpuTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
