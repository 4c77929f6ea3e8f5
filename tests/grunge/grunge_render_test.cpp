// Whole Zodovi frames through the plug-in in the bundled host: 8-bit and float on the effect-API
// path, CUDA and OpenCL devices in 32-bit and 16-bit frames on the GPU path. No colour goes below
// black, the loss of detail softens the picture and keeps its colour where it is half transparent,
// the middle is old film whose randomness the seed decides, the film rolls up and dissolves in its
// window, and Strobe holds the frame. What every transition shares (ends, opacity, missing clips,
// failed builds, the GPU path) is held in tests/render/transition_invariants_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "effects/grunge/grunge_params.h"
#include "tests/grunge/grunge_settings.h"
#include "tests/support/marks.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

class GrungeRenderTest : public PluginRenderTest {
 protected:
  GrungeRenderTest() : PluginRenderTest("AE_Kelda_Grunge") {}

  // The frame of `format` at `time`, from both sample clips.
  Frame RenderAtTime(PrPixelFormat format, const host::RenderTime& time) {
    return RenderAt(format, time, &clipA[Index(format)], &clipB[Index(format)]);
  }

  // The colour stains subtract colour from saturated pictures; no channel may go below black, so
  // that float frames agree with 8-bit ones, which cannot. `render` draws the frame at a progress.
  void ExpectNoColourBelowBlack(const std::function<Frame(double)>& render,
                                const std::string& what) {
    UseOwnClips(OwnClip::SaturatedA, OwnClip::SaturatedB);
    for (const double progress : {0.125, 0.375, 0.5, 0.625, 0.75}) {
      const Frame frame = render(progress);
      float lowest = 0;
      for (size_t i = 0; i < frame.size(); ++i)
        if (i % 4 != Alpha) lowest = std::min(lowest, frame[i]);
      EXPECT_EQ(lowest, 0.0f) << what << " at " << progress;
    }
  }
};

class GrungeSettingsTest : public GrungeRenderTest,
                           public testing::WithParamInterface<Settings> {};

TEST_P(GrungeSettingsTest, NoColourGoesBelowBlack) {
  Set(GetParam().values);
  ExpectNoColourBelowBlack(
      [&](double progress) { return Render(PrPixelFormat_BGRA_4444_32f, progress); }, "float");
}

INSTANTIATE_TEST_SUITE_P(Settings, GrungeSettingsTest, testing::ValuesIn(kGrungeSettings),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// Detail 0 mixes the picture wholly into its softened copy in the middle of the transition. With
// every other treatment off and the stains' blur at its shortest, the softness is the composite's
// own 3 x 3 softening: a picture with detail down to single pixels loses it.
TEST_F(GrungeRenderTest, TheLossOfDetailSoftensThePicture) {
  UseOwnClips(OwnClip::SaturatedA, OwnClip::SaturatedB);
  Set({{GrungeWiggleX, 0}, {GrungeWiggleY, 0}, {GrungeWiggleScale, 0}, {GrungeColorGrunge, 0},
       {GrungeDirt, 0}, {GrungeScratches, 0}, {GrungeFlashIntensity, 0}, {GrungeColorize, 0},
       {GrungeVignette, 0}});
  for (const PrPixelFormat f : kEffectApiFormats) {
    Set({GrungeDetail, 100});
    const Frame detailed = Render(f, 0.5);
    Set({GrungeDetail, 0});
    EXPECT_GT(MaxDifference(Render(f, 0.5), detailed), 0.1f) << FormatName(f);
  }
}

// The blurred copy reaches the composite as straight colour: a half-transparent picture that loses
// all its detail keeps its colour, and only its alpha is half.
TEST_F(GrungeRenderTest, TheLossOfDetailKeepsTheColourOfAHalfTransparentPicture) {
  const std::vector<float> teal = {0.6f, 0.5f, 0.1f, 0.5f};  // blue, green, red, alpha
  const auto plain = [&](int32_t, int32_t) { return teal; };
  FillClips(plain, plain);
  Set({{GrungeWiggleX, 0}, {GrungeWiggleY, 0}, {GrungeWiggleScale, 0}, {GrungeColorGrunge, 0},
       {GrungeDirt, 0}, {GrungeScratches, 0}, {GrungeFlashIntensity, 0}, {GrungeColorize, 0},
       {GrungeVignette, 0}, {GrungeDetail, 0}});
  for (const PrPixelFormat f : kEffectApiFormats) {
    const Frame frame = Render(f, 0.5);
    float farthest = 0;
    for (size_t i = 0; i < frame.size(); ++i)
      farthest = std::max(farthest, std::fabs(frame[i] - teal[i % 4]));
    EXPECT_LT(farthest, 2.0f / 255) << FormatName(f);
  }
}

TEST_F(GrungeRenderTest, MiddleIsOldFilmAndTheSeedDecidesItsRandomness) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    const Frame middle = Render(f, 0.45);
    EXPECT_GT(MaxDifference(middle, A(f)), 0.2f);
    EXPECT_GT(MaxDifference(middle, B(f)), 0.2f);
    EXPECT_EQ(Render(f, 0.45), middle) << "the same seed and progress give the same frame";
    Param(GrungeSeed).u.fs_d.value = 445;
    EXPECT_GT(MaxDifference(Render(f, 0.45), middle), 0.05f) << "another seed, other grunge";
    Param(GrungeSeed).u.fs_d.value = 444;
  }
}

TEST_F(GrungeRenderTest, TheFilmRollsUpAndDissolvesInItsWindow) {
  // No damage, shake or tint: the frame is the two clips mixed by the blend Smoothstep(0.5 - d/2,
  // 0.5 + d/2, t) (d = Dissolve Time) and rolled up through the gate by Smoothstep(0.25, 0.75, t)
  // x Roll frame heights. Both clips carry the mark 14 pixels right of and 8 below the centre, on
  // grounds that tell them apart.
  const Spot mark{W / 2.0 + 14, H / 2.0 + 8};
  FillClips(MarkedPicture(kGroundA, {mark}), MarkedPicture(kGroundB, {mark}));
  Set({{GrungeWiggleX, 0},
       {GrungeWiggleY, 0},
       {GrungeWiggleScale, 0},
       {GrungeColorGrunge, 0},
       {GrungeDirt, 0},
       {GrungeScratches, 0},
       {GrungeDetail, 100},
       {GrungeFlashIntensity, 0},
       {GrungeColorize, 0},
       {GrungeVignette, 0}});
  struct Case {
    double roll, dissolveTime, progress;
    double up;     // frame heights rolled
    double blend;  // clip B's share
  };
  const Case cases[] = {{1, 40, 0.4, 0.216, 0.15625},
                        {1, 40, 0.5, 0.5, 0.5},
                        {-1, 40, 0.6, -0.784, 0.84375},
                        {2, 100, 0.35, 0.208, 0.28175},
                        {0, 100, 0.75, 0, 0.84375}};
  for (const Case& c : cases) {
    Set({{GrungeRoll, c.roll}, {GrungeDissolveTime, c.dissolveTime}});
    const Frame frame = Render(PrPixelFormat_BGRA_4444_32f, c.progress);
    const std::string what = "Roll " + std::to_string(c.roll) + " at " + std::to_string(c.progress);
    const double y = mark.y - c.up * H;
    const Spot rolled{mark.x, y - std::floor(y / H) * H};
    ExpectMarkAt(frame, W, rolled, what);
    EXPECT_NEAR(ShareOfB(frame, W, 10, int32_t(rolled.y)), c.blend, 1e-3) << what;
  }
}

TEST_F(GrungeRenderTest, StrobeHoldsTheFrameForItsStepLength) {
  // Ten frames of one time step each.
  auto frame = [&](int32_t i) {
    host::RenderTime t;
    t.current = i, t.step = 1, t.total = 10;
    return RenderAtTime(PrPixelFormat_BGRA_4444_32f, t);
  };
  Param(GrungeStrobe).u.fs_d.value = 3;
  const Frame three = frame(3);
  EXPECT_EQ(frame(4), three);
  EXPECT_EQ(frame(5), three);
  EXPECT_GT(MaxDifference(frame(6), three), 0.05f);
  EXPECT_EQ(frame(1), frame(0)) << "frames 0 to 2 hold progress 0";
  Param(GrungeStrobe).u.fs_d.value = 2.49;  // steps of 2
  EXPECT_EQ(frame(5), frame(4));
  EXPECT_GT(MaxDifference(frame(6), frame(5)), 0.05f);
  Param(GrungeStrobe).u.fs_d.value = 1;
  EXPECT_GT(MaxDifference(frame(4), frame(3)), 0.05f);
}

// --- GPU path -----------------------------------------------------------------------------

class GrungeGpuTest : public GpuRenderTest<GrungeRenderTest> {
 protected:
  // One frame at `clipTime` with the render's ticks per frame.
  Frame RenderGpuTicks(PrTime clipTime, PrTime ticksPerFrame) {
    return RenderGpuFrames(session, &clipA[1], &clipB[1], clipTime, ticksPerFrame);
  }
};

TEST_P(GrungeGpuTest, NoColourGoesBelowBlack) {
  for (const Settings& s : kGrungeSettings) {
    Set(s.values);
    ExpectNoColourBelowBlack([&](double progress) { return RenderGpu(progress); }, s.name);
  }
}

TEST_P(GrungeGpuTest, StrobeHoldsTheFrameInRenderTicks) {
  // 24 frames a second in ticks; the session's transition is 1000 ticks long, so a frame of 100
  // ticks makes ten frames.
  Param(GrungeStrobe).u.fs_d.value = 3;
  const Frame three = RenderGpuTicks(300, 100);
  EXPECT_EQ(RenderGpuTicks(400, 100), three);
  EXPECT_EQ(RenderGpuTicks(599, 100), three);
  EXPECT_GT(MaxDifference(RenderGpuTicks(600, 100), three), 0.05f);
  // A host that names no frame length: no stepping.
  EXPECT_GT(MaxDifference(RenderGpuTicks(400, 0), RenderGpuTicks(300, 0)), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Devices, GrungeGpuTest, testing::ValuesIn(AllGpuCases()), GpuCaseName);

}  // namespace
