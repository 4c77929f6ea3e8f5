// Every frame of a transition's timeline on both render paths, for every plug-in: the effect API
// in float frames against the GPU path on the test CUDA device and on OpenCL, in 32-bit and in
// 16-bit device frames. Each frame arrives at the times the editor gives it on its path (current
// time, time step and total time in time-scale units; clip time, ticks per frame and duration in
// ticks), at 25 and at 30000/1001 frames a second, so the two paths see one frame through two
// clocks whose units differ by a factor of millions. The same frame must show the same picture:
// a progress made differently from the two clocks moves thresholds (a slice's leaving time, a
// split's stop) to neighbouring frames and shows as a frame that differs where the motion does
// not explain it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/dezarir/dezarir_params.h"
#include "effects/dissolve/dissolve_params.h"
#include "effects/grunge/grunge_params.h"
#include "effects/kaleido/kaleido_params.h"
#include "effects/lens_blur/lens_blur_params.h"
#include "effects/page_peel/page_peel_params.h"
#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "effects/slice/slice_params.h"
#include "effects/split/split_params.h"
#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "effects/warp/warp_params.h"
#include "framework/host/param_rows.h"
#include "host/lib/frame_time.h"
#include "host/lib/gpu_devices.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

constexpr double W = kFrameWidth, H = kFrameHeight;

// A plug-in away from its defaults, on clips of the tests' own.
struct TimelineRow {
  const char* name;
  const char* matchName;
  std::vector<Setting> values;
  OwnClip a, b;
};

const TimelineRow kRows[] = {
    {"Zizo",
     "AE_Kelda_Warp",
     {{StartParam, 10},
      {EndParam, 85},
      {WarpType, 2},  // Overshoot, counted from 1 as stored
      {WarpFrequency, 5},
      {WarpAmplitude, 60},
      {WarpMove, W * 0.3, H * -0.2},
      {WarpPivotPoint, W * 0.3, H * 0.7},
      {WarpRotation, 40},
      {WarpTimedMove, W * 0.25, H * 0.1},
      {WarpTimedRotation, -60},
      {WarpFlipX, 15},
      {WarpEnableMotionBlur, 0},
      {WarpDissolveTime, 70},
      {WarpEdgeBehavior, 2}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"Vazud",
     "AE_Kelda_Slice",
     {{SliceSlices, 9},
      {SliceAngle, -25},
      {SliceHorizontal, 0},
      {SliceStartCenter, 20},
      {SliceEndCenter, 65},
      {SliceDelay, 55},
      {SliceRandom, 1},
      {SliceSeed, 5},
      {SliceBurnAmount, 80},
      {SliceBurnWidth, 25},
      {SliceBurnColor, 0x30c0ff},
      {SliceMotionBlur, 50}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"Zodovi",
     "AE_Kelda_Grunge",
     {{StartParam, 5},
      {EndParam, 90},
      {GrungeSeed, 123},
      {GrungeWiggleX, 40},
      {GrungeWiggleY, 20},
      {GrungeRoll, 3},
      {GrungeColorGrunge, 100},
      {GrungeDirt, 100},
      {GrungeScratches, 100},
      {GrungeColor, 0x2090ff},
      {GrungeColorize, 100},
      {GrungeVignette, 60},
      {GrungeStrobe, 3},
      {GrungeDissolveTime, 80}},
     OwnClip::LightA,
     OwnClip::LightB},
    {"VodaVede",
     "AE_Kelda_Page_Peel",
     {{StartParam, 10},
      {EndParam, 85},
      {PagePeelMode, 2},
      {PagePeelRadius, 40},
      {PagePeelAngle, 60},
      {PagePeelAnimationAngle, 200},
      {PagePeelShadow, 70},
      {PagePeelBackSide, 2},
      {PagePeelOpacity, 70},
      {PagePeelColor, 0x3080ff},
      {PagePeelColorize, 80},
      {PagePeelEnableMotionBlur, 0}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"Split",
     "AE_Kelda_Split",
     {{StartParam, 10},
      {EndParam, 85},
      {SplitMode, 2},
      {SplitSimpleEase, 40},
      {SplitStop, 55},
      {SplitDrive, 75},
      {SplitAngle, 25},
      {SplitSplitPoint, W * 0.65, H * 0.35},
      {SplitStretch, 60},
      {SplitScale, 150},
      {SplitMove, -90},
      {SplitMotionBlur, 40},
      {SplitEdgeBehavior, 2}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"VuduradIror",
     "AE_Kelda_Stretch_Wipe",
     {{StartParam, 10},
      {EndParam, 85},
      {StretchWipeAngle, 120},
      {StretchWipeStretch, 70},
      {StretchWipeStretchClipA, 0},
      {StretchWipeMotionBlur, 60},
      {StretchWipeExposure, 80},
      {StretchWipeEdgeBehavior, 2}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"Dezarir",
     "AE_Kelda_Dezarir",
     {{StartParam, 10},
      {EndParam, 85},
      {DezarirLimitDezarirs, 0},
      {DezarirStrobe, 2},
      {DezarirSeed, 42},
      {DezarirPositionOffset, W * 0.2, H * -0.1},
      {DezarirScaleX, 250},
      {DezarirRotation, 35},
      {DezarirAnchor, W * 0.3, H * 0.6},
      {DezarirFlipHorizontal, 1},
      {DezarirContrast, 50},
      {DezarirRgbSplit, 40},
      {DezarirColorize, 60},
      {DezarirColor, 0xff8000},
      {DezarirGrain, 30},
      {DezarirEdgeBehavior, 3}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"LensBlur",
     "AE_Kelda_Lens_Blur",
     {{StartParam, 10},
      {EndParam, 85},
      {LensBlurEdgeBehavior, 3},
      {LensBlurBlur, 65},
      {LensBlurIrisBlades, 5},
      {LensBlurIrisRoundness, 30},
      {LensBlurRotation, -40},
      {LensBlurDiffractionRings, 60},
      {LensBlurHighlights, 70},
      {LensBlurRgbSplit, 45},
      {LensBlurDissolveTime, 55}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"Kaleido",
     "AE_Kelda_Kaleido",
     {{StartParam, 10},
      {EndParam, 85},
      {KaleidoSegments, 2},
      {KaleidoZoom, 2000},
      {KaleidoInnerZoomCenter, W * 0.3, H * 0.7},
      {KaleidoRotation, 2},
      {KaleidoRotationAngle, 30},
      {KaleidoWipeAngle, 60},
      {KaleidoWipeFeather, 50},
      {KaleidoMotion, 2},
      {KaleidoEnableMotionBlur, 0}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"PlateauWipe",
     "AE_Kelda_Plateau_Wipe",
     {{StartParam, 10},
      {EndParam, 85},
      {PlateauWipeLiftClipA, 30},
      {PlateauWipeLiftClipB, 90},
      {PlateauWipeAngle, -50},
      {PlateauWipeAnimationAngle, 120},
      {PlateauWipeWipeFeather, 80},
      {PlateauWipeColorize, 80},
      {PlateauWipeColor, 0x2060ff},
      {PlateauWipeMotionBlur, 60}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
    {"Dissolve",
     "AE_Kelda_Dissolve",
     {{DissolveStart, 10}, {DissolveEnd, 85}, {DissolveEaseIn, 80}, {DissolveEaseOut, 15},
      {DissolveType, 2}},
     OwnClip::SaturatedA,
     OwnClip::SaturatedB},
};

// The timelines: transitions whose frames meet the clocks' rounding. For these lengths, dividing
// the two paths' counts after converting each to float gives, for frame k, a float other than
// k / D rounded for 11 frames of 25 at 25 fps and for 16 frames of 29 at 30000/1001 fps.
struct Timeline {
  const char* rate;
  int32_t length;
};
const Timeline kTimelines[] = {{"25", 25}, {"30000/1001", 29}};

// How far the GPU path's frame may stray from the effect API's float frame of the same time: the
// largest difference of a channel, and the RMS of the differences over the whole frame.
struct FrameBounds {
  float max;
  double rms;
};
// 32-bit device frames carry the same floats through the same passes as the effect API's float
// frames; where the two paths' arithmetic differs at all (the device frames' way into and out of
// GL, the Dissolve kernels' fused multiply-adds and PoCL's relaxed division against the CPU
// worker) they round apart by a few float steps. The bound is 32 steps of 2^-23 (a channel's step
// at 1) on a channel and 4 over the whole frame: a progress one float step apart already moves
// the edges of a fast picture by more, and a threshold that falls between the two progress values
// (a slice leaving, a split stopping) by up to the whole picture.
constexpr FrameBounds kFloat32Bounds{4e-6f, 4e-7};
// 16-bit device frames round the clips, every work texture of the chain and the result to half
// floats, whose steps below 1 are at most 2^-11: each rounding moves a channel by up to 2^-12,
// several textures in a row add up, and passes that brighten or sharpen (exposure, contrast,
// highlights) multiply what they receive. The bound allows 16 half-float steps at the most and
// 3 over the whole frame.
constexpr FrameBounds kHalfFloatBounds{16.0f / 2048, 3.0 / 2048};

struct TimelineCase {
  const TimelineRow* row;
  GpuCase device;
};

void PrintTo(const TimelineCase& c, std::ostream* os) {
  *os << c.row->name << " ";
  PrintTo(c.device, os);
}

std::vector<TimelineCase> AllCases() {
  std::vector<TimelineCase> cases;
  for (const TimelineRow& row : kRows)
    for (const GpuCase& device : AllGpuCases()) cases.push_back({&row, device});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<TimelineCase>& info) {
  return std::string(info.param.row->name) +
         GpuCaseName(testing::TestParamInfo<GpuCase>(info.param.device, info.index));
}

class TimelineAgreementTest : public PluginRenderTest,
                              public testing::WithParamInterface<TimelineCase> {
 protected:
  TimelineAgreementTest() : PluginRenderTest(GetParam().row->matchName, EndTolerances{}) {}
  void TearDown() override {
    host::ClearGpuTransitionNodes();
    PluginRenderTest::TearDown();
    host::ResetGpuDevices();
  }
};

TEST_P(TimelineAgreementTest, EveryFrameOfTheTimelineAgreesWithTheFloatPath) {
  const TimelineCase& c = GetParam();
  Set(c.row->values);
  UseOwnClips(c.row->a, c.row->b);
  const FrameBounds bounds = c.device.float32 ? kFloat32Bounds : kHalfFloatBounds;
  const host::World* a = &clipA[1];
  const host::World* b = &clipB[1];
  for (const Timeline& timeline : kTimelines) {
    host::FrameRate rate;
    std::string error;
    ASSERT_TRUE(host::ParseFrameRate(timeline.rate, &rate, &error)) << error;
    host::ResetGpuDevices();
    host::GpuRenderSession session;
    session.duration = host::GpuTimeOf({0, timeline.length, rate}).duration;
    if (!host::OpenGpuRenderSession(Instance(), c.device.framework, c.device.float32, &session,
                                    &error))
      GTEST_SKIP() << error;
    for (int32_t k = 0; k < timeline.length; ++k) {
      const host::TransitionFrame frame{k, timeline.length, rate};
      const host::GpuFrameTime ticks = host::GpuTimeOf(frame);
      const Frame gpu = RenderGpuFrames(session, a, b, ticks.clipTime, ticks.ticksPerFrame);
      const Frame effectApi =
          RenderAt(PrPixelFormat_BGRA_4444_32f, host::EffectTimeOf(frame), a, b);
      const std::string what = std::string("frame ") + std::to_string(k) + " of " +
                               std::to_string(timeline.length) + " at " + timeline.rate + " fps";
      EXPECT_LE(MaxDifference(gpu, effectApi), bounds.max) << what;
      EXPECT_LE(Rms(gpu, effectApi), bounds.rms) << what;
    }
    host::CloseGpuRenderSession(&session);
    host::ClearGpuTransitionNodes();
  }
}

INSTANTIATE_TEST_SUITE_P(Plugins, TimelineAgreementTest, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
