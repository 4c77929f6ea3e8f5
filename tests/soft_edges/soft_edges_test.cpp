// Frames that turn partly transparent between two opaque clips of our own, on the effect API (8-bit
// and float) and on the GPU path (CUDA and OpenCL, 16-bit and 32-bit frames): wherever a picture
// meets transparency (an edge over the transparent border, a moving edge that covers a pixel in
// only some motion-blur samples, a dissolve or a blur into a missing clip) the pixel keeps the
// clips' colours and loses only coverage. Two light clips never mix to anything darker than their
// darkest channel, so a fringe darkened towards transparent black shows at once. And where nothing
// is summed the frame is transparent black, never 0 / 0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "effects/dezarir/dezarir_params.h"
#include "effects/grunge/grunge_params.h"
#include "effects/kaleido/kaleido_params.h"
#include "effects/lens_blur/lens_blur_params.h"
#include "effects/page_peel/page_peel_params.h"
#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "effects/split/split_params.h"
#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "effects/warp/warp_params.h"
#include "tests/support/render_fixture.h"

namespace {

using namespace testing_support;

// Colour checks hold where at least this much of a picture covers a pixel; thinner coverage is
// left to the rounding of 8-bit and half-float alpha.
constexpr float kSeen = 0.05f;
// Room for 8-bit and half-float rounding of the colour divided by a small alpha.
constexpr float kColourTolerance = 0.02f;

struct SoftEdgeCase {
  const char* name;
  const char* matchName;
  std::vector<Setting> settings;
  bool withB;  // clip A is always there
  std::vector<double> progress;
  float lowest;  // the darkest colour the effect may show of the light clips
};
void PrintTo(const SoftEdgeCase& c, std::ostream* os) { *os << c.name; }

const float kFloor = kLightClipFloor;
const SoftEdgeCase kCases[] = {
    {"ZizoTransparentEdges", "AE_Kelda_Warp", {{WarpEdgeBehavior, 5}}, true, {0.3, 0.5}, kFloor},
    {"VuduradIrorTransparentEdges",
     "AE_Kelda_Stretch_Wipe",
     {{StretchWipeEdgeBehavior, 3}, {StretchWipeAngle, 35}},
     true,
     {0.3, 0.5},
     kFloor},
    // Move zooms the picture behind out of the frame: its outline over the transparency.
    {"SplitPictureBehindZoomedOut",
     "AE_Kelda_Split",
     {{SplitEdgeBehavior, 2}, {SplitMove, 200}},
     true,
     {0.3, 0.5},
     kFloor},
    {"KaleidoWipeIntoAMissingClip", "AE_Kelda_Kaleido", {}, false, {0.7}, kFloor},
    // The back side untreated and no shadow: the paper shows the clips' own colours.
    {"VodaVedeOverAMissingClip",
     "AE_Kelda_Page_Peel",
     {{PagePeelLighting, 0}, {PagePeelShadow, 0}, {PagePeelDesaturate, 0}, {PagePeelColorize, 0}},
     false,
     {0.3, 0.6},
     kFloor},
    // The wipe line's shadow darkens by a fifth at most.
    {"PlateauWipeIntoAMissingClip", "AE_Kelda_Plateau_Wipe", {}, false, {0.3, 0.5}, 0.8f * kFloor},
    // Every old-film treatment off: only the dissolve and the loss of detail.
    {"ZodoviIntoAMissingClip",
     "AE_Kelda_Grunge",
     {{GrungeColorGrunge, 0},
      {GrungeDirt, 0},
      {GrungeScratches, 0},
      {GrungeFlashIntensity, 0},
      {GrungeColorize, 0},
      {GrungeVignette, 0},
      {GrungeWiggleX, 0},
      {GrungeWiggleY, 0},
      {GrungeWiggleScale, 0}},
     false,
     {0.7},
     kFloor},
    {"LensBlurTransparentEdges",
     "AE_Kelda_Lens_Blur",
     {{LensBlurEdgeBehavior, 4}, {LensBlurBlur, 100}},
     true,
     {0.3, 0.5},
     kFloor},
    // Every step turned and moved, so that the picture ends inside the frame.
    {"DezarirTransparentEdges",
     "AE_Kelda_Dezarir",
     {{DezarirEdgeBehavior, 4},
      {DezarirLimitDezarirs, 0},
      {DezarirRotation, 30},
      {DezarirPositionOffset, 20, 8}},
     true,
     {0.3, 0.5},
     kFloor},
};

class SoftEdgeTest : public PluginRenderTest, public testing::WithParamInterface<SoftEdgeCase> {
 protected:
  SoftEdgeTest() : PluginRenderTest(GetParam().matchName, {}) {}

  void SetUp() override {
    PluginRenderTest::SetUp();
    if (HasFatalFailure()) return;
    UseOwnClips(OwnClip::LightA, OwnClip::LightB);
    Set(GetParam().settings);
  }

  struct PathFrame {
    std::string path;
    bool eightBit;  // its alpha rounds a thin coverage to 0 (its colour is kept straight)
    Frame frame;
  };
  // The frame at `progress` on every path that the machine has, from the fixture's clips (clip B
  // left out unless the case has it).
  std::vector<PathFrame> FramesAt(double progress) {
    const bool withB = GetParam().withB;
    std::vector<PathFrame> frames;
    for (const PrPixelFormat f : kEffectApiFormats)
      frames.push_back({FormatName(f), f == PrPixelFormat_BGRA_4444_8u,
                        Render(f, progress, true, withB)});
    for (const GpuCase& device : AllGpuCases()) {
      Frame frame = RenderOnDevice(Instance(), device, &clipA[1], withB ? &clipB[1] : nullptr,
                                   progress);
      if (!frame.empty())
        frames.push_back({GpuCaseName(testing::TestParamInfo<GpuCase>(device, 0)), false,
                          std::move(frame)});
    }
    return frames;
  }
};

TEST_P(SoftEdgeTest, SoftEdgesKeepTheClipsColours) {
  for (const double progress : GetParam().progress) {
    for (const PathFrame& p : FramesAt(progress)) {
      SCOPED_TRACE(p.path + " at " + std::to_string(progress));
      const Frame& frame = p.frame;
      int partlySeen = 0, darkened = 0;
      float darkest = 1;
      for (size_t i = 0; i < frame.size(); i += 4) {
        const float alpha = frame[i + Alpha];
        for (int c = 0; c < 4; ++c) ASSERT_FALSE(std::isnan(frame[i + c])) << "pixel " << i / 4;
        if (alpha == 0.0f && !p.eightBit) {
          for (const int c : {Blue, Green, Red})
            ASSERT_EQ(frame[i + c], 0.0f) << "transparent black at pixel " << i / 4;
        }
        if (alpha < kSeen) continue;
        partlySeen += alpha < 1.0f - kSeen;
        for (const int c : {Blue, Green, Red}) {
          darkest = std::min(darkest, frame[i + c]);
          darkened += frame[i + c] < GetParam().lowest - kColourTolerance;
        }
      }
      EXPECT_GT(partlySeen, 0) << "the case shows no soft edge";
      EXPECT_EQ(darkened, 0) << "channels darker than the clips: the darkest is " << darkest;
    }
  }
}

// Clips whose every pixel is transparent: every sum of them has alpha 0, and every division by it
// must give transparent black.
TEST_P(SoftEdgeTest, NothingSummedIsTransparentBlack) {
  for (const PrPixelFormat f : kEffectApiFormats) {
    Paint(&clipA[Index(f)], [](int32_t, int32_t) { return std::vector<float>(4, 0.0f); });
    Paint(&clipB[Index(f)], [](int32_t, int32_t) { return std::vector<float>(4, 0.0f); });
  }
  for (const double progress : GetParam().progress) {
    for (const PathFrame& p : FramesAt(progress))
      EXPECT_EQ(p.frame, TransparentBlack(W, H)) << p.path << " at " << progress;
  }
}

INSTANTIATE_TEST_SUITE_P(Transitions, SoftEdgeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SoftEdgeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
