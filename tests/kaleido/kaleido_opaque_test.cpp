// Opaque clips give opaque Kaleido frames, on the effect-API path in 8-bit and float and on the
// GPU path: every sample covers each pixel exactly once, so the summed alpha is the sample count
// and the resolve gives alpha 1, never a little more where two cells side by side both took a
// pixel on their shared side, nor a little less (or a hole, with one sample) where neither did.
// Such pixels lie on the cells' sides only on some frames, so the cases run over many frames of
// many settings, with white clips and with the tests' own asymmetric ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/kaleido/kaleido_params.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

struct OpaqueCase {
  const char* name;
  std::vector<Setting> values;
  std::vector<double> progress;
};

// Segment counts, zooms, turns, drifts, wipes and motion blur; each with frames on which a pixel
// centre falls on a side shared by two cells, as well as others.
const std::vector<OpaqueCase> kCases = {
    {"the defaults", {}, {0.11, 0.24, 0.3, 0.54, 0.7}},
    {"12 segments", {{KaleidoSegments, 2}}, {0.45, 0.68}},
    {"12 segments, one sample",
     {{KaleidoSegments, 2}, {KaleidoEnableMotionBlur, 0}},
     {0.444, 0.497}},
    {"8 segments without drift", {{KaleidoSegments, 1}, {KaleidoMotion, 1}}, {0.23, 0.47, 0.84}},
    {"20 segments at the strongest zoom", {{KaleidoSegments, 4}, {KaleidoZoom, 4000}}, {0.62}},
    {"28 segments turned twice, one sample",
     {{KaleidoSegments, 6}, {KaleidoRotation, 2}, {KaleidoEnableMotionBlur, 0}},
     {0.214, 0.6}},
    {"24 segments drifting up and right, feathered across the frame, strong blur",
     {{KaleidoSegments, 5},
      {KaleidoMotion, 2},
      {KaleidoWipeFeather, 100},
      {KaleidoWipeAngle, 30},
      {KaleidoMotionBlur, 40}},
     {0.4, 0.55}},
};

const std::vector<float> kWhite = {1, 1, 1, 1};

class KaleidoOpaqueTest : public PluginRenderTest {
 protected:
  KaleidoOpaqueTest() : PluginRenderTest("AE_Kelda_Kaleido", {}) {}

  // White clips, then the tests' own; `render` draws the frame at a progress with the case's
  // settings. Alpha is exactly 1 within `alphaTolerance` and no channel is above 1.
  template <class RenderAt>
  void ExpectOpaqueFrames(RenderAt render, float alphaTolerance, const std::string& what) {
    for (const bool white : {true, false}) {
      if (white)
        FillClips([](int32_t, int32_t) { return kWhite; },
                  [](int32_t, int32_t) { return kWhite; });
      else
        UseOwnClips(OwnClip::SaturatedA, OwnClip::SaturatedB);
      for (const OpaqueCase& c : kCases) {
        Instance().params = defaults;
        Set(c.values);
        for (const double progress : c.progress) {
          const Frame frame = render(progress);
          const std::string at = what + (white ? ", white clips, " : ", own clips, ") + c.name +
                                 " at " + std::to_string(progress);
          EXPECT_GE(LowestAlpha(frame), 1.0f - alphaTolerance) << at;
          EXPECT_LE(HighestAlpha(frame), 1.0f + alphaTolerance) << at;
          EXPECT_LE(*std::max_element(frame.begin(), frame.end()), 1.0f + alphaTolerance) << at;
        }
      }
    }
  }
};

class KaleidoOpaqueFormatTest : public KaleidoOpaqueTest,
                                public testing::WithParamInterface<PrPixelFormat> {};

TEST_P(KaleidoOpaqueFormatTest, OpaqueClipsGiveOpaqueFramesAllTheWay) {
  ExpectOpaqueFrames([&](double progress) { return Render(GetParam(), progress); }, 0.0f,
                     FormatName(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EffectApi, KaleidoOpaqueFormatTest, testing::ValuesIn(kEffectApiFormats),
                         [](const testing::TestParamInfo<PrPixelFormat>& info) {
                           return std::string(info.param == PrPixelFormat_BGRA_4444_8u ? "Bgra8"
                                                                                       : "Bgra32f");
                         });

TEST_F(KaleidoOpaqueTest, TheFramesMoveAndTheSamplesSpreadOverTime) {
  // The frames checked above are the kaleidoscope's, not a still picture.
  for (const PrPixelFormat f : kEffectApiFormats)
    for (const double progress : {0.1, 0.3, 0.5, 0.7, 0.9})
      EXPECT_GT(MaxDifference(Render(f, progress), A(f)), 0.2f)
          << FormatName(f) << " at " << progress;
  Param(KaleidoMotionBlur).u.fs_d.value = 40;
  const Frame blurred = Render(PrPixelFormat_BGRA_4444_32f, 0.4);
  Param(KaleidoEnableMotionBlur).u.bd.value = 0;
  EXPECT_GT(MaxDifference(blurred, Render(PrPixelFormat_BGRA_4444_32f, 0.4)), 0.02f);
}

class KaleidoOpaqueGpuTest : public GpuRenderTest<KaleidoOpaqueTest> {};

TEST_P(KaleidoOpaqueGpuTest, OpaqueClipsGiveOpaqueFramesAllTheWay) {
  // 1 is a half float; the resolve writes it exactly in 16-bit frames too, so the bound is only
  // the half floats' rounding.
  ExpectOpaqueFrames([&](double progress) { return RenderGpu(progress); },
                     GetParam().float32 ? 0.0f : 1.0f / 2048, "GPU");
}

INSTANTIATE_TEST_SUITE_P(Devices, KaleidoOpaqueGpuTest, testing::ValuesIn(AllGpuCases()),
                         GpuCaseName);

}  // namespace
