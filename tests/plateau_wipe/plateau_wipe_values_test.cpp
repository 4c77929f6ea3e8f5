// Plateau Wipe's numbers: the motion-blur samples and what each sets, the colour uniform, and the
// parameter block both workers read (effect-API parameters and the GPU path's GetParam records).
#include <gtest/gtest.h>

#include <cmath>

#include "effects/plateau_wipe/plateau_wipe_params.h"
#include "effects/plateau_wipe/plateau_wipe_passes.h"
#include "effects/plateau_wipe/plateau_wipe_render.h"
#include "tests/support/params_read.h"

namespace {

// In radians: (30 + 90) × π / 180 ≈ 2.0944, the angle the defaults test below reads from the
// plug-in.
constexpr float kAngle = 2.0943951f;          // 30 + 90 degrees
constexpr float kAnimationAngle = 0.5235988f;  // 30 degrees

// Arguments run progress, blur, sample k of n, feather, angle, animation angle, and whether the
// sample is clip B's. The expected times put sample k at start + spread × k / n: 0.5 + 0.03 / 51 =
// 0.5005882 for the first, 0.5 + 0.03 = 0.53 for the last, so with the blur on no sample lies on
// the progress itself.
TEST(PlateauWipeSampleTest, SamplesSpreadOverTheBlurAfterTheProgress) {
  // Progress 0.5, blur 0.6, 51 samples: spread 0.03, start 0.5.
  const PlateauWipeSample first = PlateauWipeSampleAt(0.5f, 0.6f, 1, 51, 0.5f, 0, 0, false);
  const PlateauWipeSample last = PlateauWipeSampleAt(0.5f, 0.6f, 51, 51, 0.5f, 0, 0, false);
  EXPECT_NEAR(first.c, 0.5005882f, 1e-6);
  EXPECT_NEAR(last.c, 0.53f, 1e-6);
  // Without motion blur the one sample lies at the progress itself.
  EXPECT_EQ(PlateauWipeSampleAt(0.37f, 0.0f, 1, 1, 0.5f, 0, 0, false).c, 0.37f);
  // Motion blur 0: 32 samples at one time.
  for (int32_t k = 1; k <= 32; ++k)
    EXPECT_EQ(PlateauWipeSampleAt(0.37f, 0.0f, k, 32, 0.5f, 0, 0, false).c, 0.37f) << k;
}

// The tested samples, k = 1, 8, …, 64 of 64, are exactly the end at progress 0 and 1 whatever the
// blur, so the spread after the progress never carries a sample past 1.
TEST(PlateauWipeSampleTest, EndsClampEverySample) {
  for (const float blur : {0.0f, 0.6f, 1.0f}) {
    for (int32_t k = 1; k <= 64; k += 7) {
      EXPECT_EQ(PlateauWipeSampleAt(0.0f, blur, k, 64, 0.5f, 0, 0, false).c, 0.0f);
      EXPECT_EQ(PlateauWipeSampleAt(1.0f, blur, k, 64, 0.5f, 0, 0, false).c, 1.0f);
    }
  }
}

// One single-sample case: progress and feather in; clip A's two wipe edges and both clips' times
// expected out.
struct EdgeCase {
  float progress, feather;
  float wipeA[2];
  float timeA, timeB;
};

TEST(PlateauWipeSampleTest, EachClipsTimeMultiplierAndWipeEdges) {
  // The expected edges fit progress × (1 + w) − w and progress × (1 + w) with w = feather + 0.001
  // × (1 − feather): feather 0.2 gives w = 0.2008, 0.5 gives 0.5005, 1 gives 1, and 0 gives 0.001.
  // The times are progress² for clip A and (1 − progress)² for clip B, so 0.25 gives 0.0625 and
  // 0.5625.
  const EdgeCase cases[] = {
      {0.0f, 0.5f, {-0.5005f, 0.0f}, 0.0f, 1.0f},
      {1.0f, 0.5f, {1.0f, 1.5005f}, 1.0f, 0.0f},
      {0.0f, 0.0f, {-0.001f, 0.0f}, 0.0f, 1.0f},  // the feather's floor: the edges never meet
      {0.5f, 1.0f, {0.0f, 1.0f}, 0.25f, 0.25f},
      {0.25f, 0.2f, {0.25f * 1.2008f - 0.2008f, 0.25f * 1.2008f}, 0.0625f, 0.5625f},
  };
  for (const EdgeCase& e : cases) {
    SCOPED_TRACE(testing::Message() << e.progress << " " << e.feather);
    const PlateauWipeSample a = PlateauWipeSampleAt(e.progress, 0, 1, 1, e.feather, 0, 0, false);
    const PlateauWipeSample b = PlateauWipeSampleAt(e.progress, 0, 1, 1, e.feather, 0, 0, true);
    EXPECT_NEAR(a.wipe[0], e.wipeA[0], 1e-6);
    EXPECT_NEAR(a.wipe[1], e.wipeA[1], 1e-6);
    // Clip B gets clip A's edges in the opposite order and a multiplier of −1 where A has +1.
    EXPECT_EQ(b.wipe[0], a.wipe[1]);
    EXPECT_EQ(b.wipe[1], a.wipe[0]);
    EXPECT_NE(a.wipe[0], a.wipe[1]);
    EXPECT_FLOAT_EQ(a.time, e.timeA);
    EXPECT_FLOAT_EQ(b.time, e.timeB);
    EXPECT_EQ(a.multiplier, 1.0f);
    EXPECT_EQ(b.multiplier, -1.0f);
  }
}

// The rotation is angle + t²(3 − 2t) × animation angle at progress t: 0.25 gives 0.0625 × 2.5 =
// 0.15625. The start is compared exactly, the end only to float rounding, since it is a sum.
TEST(PlateauWipeSampleTest, RotationEasesByTheAnimationAngle) {
  EXPECT_EQ(PlateauWipeSampleAt(0.0f, 0, 1, 1, 0.5f, kAngle, kAnimationAngle, false).rotation,
            kAngle);
  EXPECT_FLOAT_EQ(PlateauWipeSampleAt(1.0f, 0, 1, 1, 0.5f, kAngle, kAnimationAngle, true).rotation,
                  kAngle + kAnimationAngle);
  // smoothstep(0.25) = 0.15625, the same for both clips.
  for (const bool clipB : {false, true})
    EXPECT_FLOAT_EQ(
        PlateauWipeSampleAt(0.25f, 0, 1, 1, 0.5f, kAngle, kAnimationAngle, clipB).rotation,
        kAngle + 0.15625f * kAnimationAngle);
  // No animation angle: one rotation over the whole transition.
  for (const float progress : {0.0f, 0.3f, 1.0f})
    EXPECT_EQ(PlateauWipeSampleAt(progress, 0, 1, 1, 0.5f, kAngle, 0.0f, false).rotation, kAngle);
}

// Each byte of the 0xRRGGBB word, red highest, becomes (byte / 255)²: 0x80 gives (128 / 255)² ≈
// 0.2520, while 0xFF and 0x00 stay exactly 1 and 0.
TEST(PlateauWipeColorTest, ChannelsSquared) {
  float rgb[3];
  PlateauWipeColorUniform(0xFFFFFF, rgb);
  EXPECT_EQ(rgb[0], 1.0f);
  EXPECT_EQ(rgb[1], 1.0f);
  EXPECT_EQ(rgb[2], 1.0f);
  PlateauWipeColorUniform(0x808080, rgb);
  for (const float v : rgb) EXPECT_NEAR(v, 0.252, 5e-4);
  PlateauWipeColorUniform(0xFF8000, rgb);
  EXPECT_EQ(rgb[0], 1.0f);
  EXPECT_NEAR(rgb[1], (128.0 / 255) * (128.0 / 255), 1e-7);
  EXPECT_EQ(rgb[2], 0.0f);
  // The GPU path's textures hold blue in red: its tint trades the two.
  ChainFrame gpuFrame{};
  gpuFrame.channels = ChannelOrder::BlueInRed;
  EXPECT_EQ(TextureColorWord(gpuFrame, 0xFF8000), 0x0080FF);
  EXPECT_EQ(TextureColorWord(gpuFrame, 0x123456), 0x563412);
}

// The parameter block read from the parameters the plug-in itself declared.
class PlateauWipeParamsReadTest
    : public testing_support::ParamsReadTest<PlateauWipeParams, PlateauWipeReadParams> {
 protected:
  PlateauWipeParamsReadTest() : ParamsReadTest("AE_Kelda_Plateau_Wipe") {}
};

// Both readers must give the same block; the angle is compared exactly with (30 + 90) × π / 180
// worked in double and narrowed once to float.
TEST_F(PlateauWipeParamsReadTest, DefaultsGiveTheDefaultBlockOnBothPaths) {
  for (const PlateauWipeParams& p : {ReadAe(), ReadGpu()}) {
    EXPECT_EQ(p.liftA, 1.0f);
    EXPECT_EQ(p.liftB, 0.5f);
    EXPECT_NEAR(p.angle, 2.0944f, 1e-4);
    EXPECT_EQ(p.angle, float((30.0 + 90.0) * 3.141592653589793 / 180.0));
    EXPECT_NEAR(p.animationAngle, 0.5236f, 1e-4);
    EXPECT_EQ(p.feather, 0.5f);
    EXPECT_EQ(p.desaturate, 0.0f);
    EXPECT_EQ(p.contrast, 0.0f);
    EXPECT_EQ(p.colorize, 0.0f);
    EXPECT_EQ(p.colour, 0);
    EXPECT_FLOAT_EQ(p.blurAmount, 0.6f);
    EXPECT_EQ(p.sampleCount, 51);
  }
}

// Motion blur off gives one sample and blur 0 whatever the amount. With it on, the counts fit 32 +
// 32 × amount / 100 taken to a whole number (60 gives 51.2, read as 51; 100 gives 64), and the
// blur is amount / 100.
TEST_F(PlateauWipeParamsReadTest, MotionBlurGivesTheSampleCount) {
  struct Case {
    int32_t on;
    double amount;
    int32_t samples;
    float blur;
  };
  const Case cases[] = {{1, 100, 64, 1}, {1, 60, 51, 0.6f}, {1, 0, 32, 0}, {0, 60, 1, 0},
                        {0, 100, 1, 0}};
  for (const Case& c : cases) {
    params[PlateauWipeEnableMotionBlur].u.bd.value = c.on;
    params[PlateauWipeMotionBlur].u.fs_d.value = c.amount;
    for (const PlateauWipeParams& p : {ReadAe(), ReadGpu()}) {
      EXPECT_EQ(p.sampleCount, c.samples) << c.on << " " << c.amount;
      EXPECT_FLOAT_EQ(p.blurAmount, c.blur) << c.on << " " << c.amount;
    }
  }
}

// An angle of 0 becomes π/2 through the 90-degree offset, while the animation angle gets no
// offset. PF_Pixel lists alpha, red, green, blue, so red 255, green 128, blue 0 packs to 0xFF8000.
// Sliders arrive as value / 100; contrast is compared exactly with 33.3 / 100 worked in double.
TEST_F(PlateauWipeParamsReadTest, AnglesColourAndSliders) {
  params[PlateauWipeAngle].u.ad.value = 0;
  params[PlateauWipeAnimationAngle].u.ad.value = -(45 << 16) - 32768;  // -45.5 degrees
  params[PlateauWipeColor].u.cd.value = PF_Pixel{255, 255, 128, 0};
  params[PlateauWipeLiftClipA].u.fs_d.value = 12.5;
  params[PlateauWipeWipeFeather].u.fs_d.value = 0;
  params[PlateauWipeDesaturate].u.fs_d.value = 100;
  params[PlateauWipeContrast].u.fs_d.value = 33.3;
  params[PlateauWipeColorize].u.fs_d.value = 7;
  for (const PlateauWipeParams& p : {ReadAe(), ReadGpu()}) {
    EXPECT_EQ(p.angle, float(3.141592653589793 / 2));
    EXPECT_FLOAT_EQ(p.animationAngle, float(-45.5 * 3.141592653589793 / 180.0));
    EXPECT_EQ(p.colour, 0xFF8000);
    EXPECT_EQ(p.liftA, 0.125f);
    EXPECT_EQ(p.feather, 0.0f);
    EXPECT_EQ(p.desaturate, 1.0f);
    EXPECT_EQ(p.contrast, float(33.3 / 100.0));
    EXPECT_EQ(p.colorize, 0.07f);
  }
}

}  // namespace
