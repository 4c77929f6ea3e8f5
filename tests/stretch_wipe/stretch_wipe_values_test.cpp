// Vudurad Iror's numbers: the motion-blur sample times and the streak time, the blur strengths,
// the wrap of a frame, and the parameter block both workers read (effect-API parameters and the
// GPU path's GetParam records).
#include <gtest/gtest.h>

#include <cmath>

#include "effects/stretch_wipe/stretch_wipe_mesh.h"
#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "effects/stretch_wipe/stretch_wipe_render.h"
#include "tests/support/params_read.h"

namespace {

constexpr double Pi = 3.141592653589793;

TEST(StretchWipeTimeTest, SamplesSpreadEvenlyOverTheShutter) {
  // p = 0.5, m = 0.8, N = 43: s = 0.024, t0 = 0.5 x 1.048 - 0.024 = 0.5.
  EXPECT_FLOAT_EQ(StretchWipeShutterSpan(0.8f), 0.024f);
  EXPECT_FLOAT_EQ(StretchWipeShutterStart(0.5f, 0.8f), 0.5f);
  EXPECT_NEAR(StretchWipeSampleTime(0.5f, 0.8f, 0, 43), 0.5f + 0.5f * 0.024f / 43, 1e-7);
  EXPECT_NEAR(StretchWipeSampleTime(0.5f, 0.8f, 42, 43), 0.5f + 42.5f * 0.024f / 43, 1e-7);
  // The streak's one time is the middle of the same span.
  EXPECT_NEAR(StretchWipeStreakTime(0.5f, 0.8f), 0.512f, 1e-7);
  // The span slides with the progress: at p = 0.25 it starts at 0.25 x 1.048 - 0.024.
  EXPECT_NEAR(StretchWipeSampleTime(0.25f, 0.8f, 0, 1), 0.238f + 0.012f, 1e-7);
}

TEST(StretchWipeTimeTest, MotionBlurOffDrawsOneSampleAtTheProgressItself) {
  for (const float p : {0.0f, 0.1f, 0.37f, 0.5f, 0.999f, 1.0f}) {
    EXPECT_EQ(StretchWipeSampleTime(p, 0.0f, 0, 1), p);
    EXPECT_EQ(StretchWipeStreakTime(p, 0.0f), p);
  }
}

TEST(StretchWipeTimeTest, EndsClampEverySample) {
  // p = 0, m = 1: t0 = -0.03 and every sample lies below zero; p = 1: t0 = 1.03.
  EXPECT_FLOAT_EQ(StretchWipeShutterStart(0.0f, 1.0f), -0.03f);
  EXPECT_FLOAT_EQ(StretchWipeShutterStart(1.0f, 1.0f), 1.03f);
  for (const float m : {0.0f, 0.25f, 0.8f, 1.0f}) {
    for (int32_t i = 0; i < 48; i += 5) {
      EXPECT_EQ(StretchWipeSampleTime(0.0f, m, i, 48), 0.0f) << m << " " << i;
      EXPECT_EQ(StretchWipeSampleTime(1.0f, m, i, 48), 1.0f) << m << " " << i;
    }
    EXPECT_EQ(StretchWipeStreakTime(0.0f, m), 0.0f);  // m = 1: -0.015 before the clamp
    EXPECT_EQ(StretchWipeStreakTime(1.0f, m), 1.0f);
  }
}

TEST(StretchWipeBlurTest, StrengthsGrowBySevenThirdsAndOne) {
  const StretchWipeBlurStrengths at80 = StretchWipeBlurStrengthsOf(0.8f);
  EXPECT_EQ(at80.first, float(double(0.8f) / 7.0));
  EXPECT_EQ(at80.second, float(double(0.8f) / 3.0));
  EXPECT_EQ(at80.third, 0.8f);
  const StretchWipeBlurStrengths off = StretchWipeBlurStrengthsOf(0.0f);
  EXPECT_EQ(off.first + off.second + off.third, 0.0f);
}

TEST(StretchWipeWrapTest, AMissingClipForcesTheTransparentBorder) {
  StretchWipeParams p{};
  p.edgeBehavior = StretchWipeEdgeRepeatEdgePixels;
  StretchWipeDeriveValues(p);
  EXPECT_EQ(StretchWipeFrameWrap(p, 0), GLenum(GL_CLAMP_TO_EDGE));
  EXPECT_EQ(StretchWipeFrameWrap(p, MissingA), GLenum(GL_CLAMP_TO_BORDER));
  EXPECT_EQ(StretchWipeFrameWrap(p, MissingB), GLenum(GL_CLAMP_TO_BORDER));
  // The timeline's node flags alone change nothing.
  EXPECT_EQ(StretchWipeFrameWrap(p, 8 | 16), GLenum(GL_CLAMP_TO_EDGE));
}

// The parameter block read from the parameters the plug-in itself declared.
class StretchWipeParamsReadTest
    : public testing_support::ParamsReadTest<StretchWipeParams, StretchWipeReadParams> {
 protected:
  StretchWipeParamsReadTest() : ParamsReadTest("AE_Kelda_Stretch_Wipe") {}
};

TEST_F(StretchWipeParamsReadTest, DefaultsGiveTheDefaultBlockOnBothPaths) {
  for (const StretchWipeParams& p : {ReadAe(), ReadGpu()}) {
    // Angle 0: a = pi (SinAngle about 0, CosAngle -1), blur angle -180.
    EXPECT_EQ(p.wipeAngle, float(Pi));
    EXPECT_NEAR(std::sin(p.wipeAngle), 0.0f, 1e-6);
    EXPECT_EQ(std::cos(p.wipeAngle), -1.0f);
    EXPECT_EQ(StretchWipeBlurAngle(p.wipeAngle), -180.0f);
    EXPECT_FLOAT_EQ(p.feather, 0.575f);  // Stretch 25
    EXPECT_EQ(p.stretchA, 1.0f);
    EXPECT_EQ(p.stretchB, 1.0f);
    EXPECT_EQ(p.motionBlur, 1);
    EXPECT_EQ(p.blurAmount, 0.8f);
    EXPECT_EQ(p.sampleCount, 43);
    EXPECT_EQ(p.exposure, 0.1f);
    EXPECT_EQ(p.edgeBehavior, StretchWipeEdgeMirrorRepeat);
    EXPECT_EQ(p.wrapMode, GLenum(GL_MIRRORED_REPEAT));
  }
}

TEST_F(StretchWipeParamsReadTest, MotionBlurGivesTheSampleCount) {
  struct Case {
    int32_t on;
    double amount;
    int32_t samples;
    float blur;
  };
  const Case cases[] = {{1, 0, 24, 0},    {1, 25, 30, 0.25f}, {1, 50, 36, 0.5f},
                        {1, 80, 43, 0.8f}, {1, 100, 48, 1},    {0, 80, 1, 0},
                        {0, 100, 1, 0}};
  for (const Case& c : cases) {
    params[StretchWipeEnableMotionBlur].u.bd.value = c.on;
    params[StretchWipeMotionBlur].u.fs_d.value = c.amount;
    for (const StretchWipeParams& p : {ReadAe(), ReadGpu()}) {
      EXPECT_EQ(p.sampleCount, c.samples) << c.on << " " << c.amount;
      EXPECT_EQ(p.blurAmount, c.blur) << c.on << " " << c.amount;
    }
  }
}

TEST_F(StretchWipeParamsReadTest, AnglesStretchExposureAndSwitches) {
  struct Case {
    PF_Fixed angle;  // 16.16 degrees
    double stretch, exposure;
    int32_t clipA, clipB;
    float wipeAngle, feather, exposureAmount;
  };
  // Angle 90: a = pi / 2 and blur angle -90; -45.5: a = 225.5 degrees; 270: a = -90 degrees.
  const Case cases[] = {
      {90 << 16, 0, 0, 0, 1, float(Pi / 2), 0.1f, 0.0f},
      {-(45 << 16) - 32768, 100, 100, 1, 0, float(225.5 * Pi / 180.0), 2.0f, 1.0f},
      {270 << 16, 50, 33.3, 0, 0, float(-90.0 * Pi / 180.0), 1.05f, float(33.3 / 100.0)},
  };
  for (const Case& c : cases) {
    params[StretchWipeAngle].u.ad.value = c.angle;
    params[StretchWipeStretch].u.fs_d.value = c.stretch;
    params[StretchWipeExposure].u.fs_d.value = c.exposure;
    params[StretchWipeStretchClipA].u.bd.value = c.clipA;
    params[StretchWipeStretchClipB].u.bd.value = c.clipB;
    for (const StretchWipeParams& p : {ReadAe(), ReadGpu()}) {
      SCOPED_TRACE(c.angle / 65536.0);
      EXPECT_FLOAT_EQ(p.wipeAngle, c.wipeAngle);
      EXPECT_NEAR(StretchWipeBlurAngle(p.wipeAngle), double(c.angle) / 65536.0 - 180.0, 1e-4);
      EXPECT_FLOAT_EQ(p.feather, c.feather);
      EXPECT_EQ(p.exposure, c.exposureAmount);
      EXPECT_EQ(p.stretchA, float(c.clipA));
      EXPECT_EQ(p.stretchB, float(c.clipB));
    }
  }
}

TEST_F(StretchWipeParamsReadTest, EdgeBehaviourChoosesTheWrap) {
  const GLenum wraps[] = {GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};
  for (int32_t item = 1; item <= 3; ++item) {
    params[StretchWipeEdgeBehavior].u.pd.value = item;
    for (const StretchWipeParams& p : {ReadAe(), ReadGpu()}) {
      EXPECT_EQ(p.edgeBehavior, item - 1);
      EXPECT_EQ(p.wrapMode, wraps[item - 1]) << item;
    }
  }
  // A value outside the list (a damaged project) mirrors like the default.
  params[StretchWipeEdgeBehavior].u.pd.value = 9;
  EXPECT_EQ(ReadAe().wrapMode, GLenum(GL_MIRRORED_REPEAT));
}

}  // namespace
