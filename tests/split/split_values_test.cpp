// Split's parameter block as its effect-API worker reads it from the plug-in's own parameter
// list: the curve's arguments, the radians of the angle, the point as frame fractions, the
// factors of the sliders, and the sample count and blur amount of the motion-blur controls.
#include <gtest/gtest.h>

#include <vector>

#include "effects/split/split_params.h"
#include "effects/split/split_render.h"
#include "tests/support/params_read.h"

namespace {

// Reads SplitParams from the plug-in's own parameter list for a 96 x 54 layer, so pixel values of
// the Split Point map onto that frame.
class SplitValuesTest : public testing_support::ParamsReadTest<SplitParams, SplitReadParams> {
 protected:
  SplitValuesTest() : ParamsReadTest("AE_Kelda_Split", 96, 54) {}
};

// Each slider default from the stored rows becomes a fraction: Simple Ease 40, Stop 20 and Drive
// 25 give 0.4, 0.2 and 0.25, and Scale 200 of its 400 range gives 0.5.
TEST_F(SplitValuesTest, DefaultsAsThePassTakesThem) {
  const SplitParams p = ReadAe();
  EXPECT_FLOAT_EQ(p.ease, 0.4f);
  EXPECT_FLOAT_EQ(p.stop, 0.2f);
  EXPECT_FLOAT_EQ(p.drive, 0.25f);
  EXPECT_EQ(p.mode, SplitModeOpen);
  EXPECT_NEAR(p.angle, 0.1309f, 1e-4) << "-7.5 degrees turn the other way in radians";
  EXPECT_EQ(p.splitX, 0.5f);
  EXPECT_EQ(p.splitY, 0.5f);
  EXPECT_EQ(p.stretch, 0.5f);
  EXPECT_EQ(p.scale, 0.5f);
  EXPECT_EQ(p.backgroundZoom, 0.0f);
  EXPECT_EQ(p.sampleCount, 70);
  EXPECT_FLOAT_EQ(p.blurAmount, 0.8f);
  EXPECT_EQ(p.edgeBehavior, SplitEdgeMirrorRepeat);
  EXPECT_EQ(p.wrapMode, GLenum(GL_MIRRORED_REPEAT));
}

TEST_F(SplitValuesTest, MotionBlurControlsGiveTheSampleCount) {
  struct Case {
    int32_t on;
    double amount;
    int32_t samples;
    float blur;
  };
  for (const Case c : {Case{1, 0, 32, 0}, Case{1, 25, 44, 0.25f}, Case{1, 50, 56, 0.5f},
                       Case{1, 80, 70, 0.8f}, Case{1, 100, 80, 1}, Case{0, 80, 12, 0.01f},
                       Case{0, 0, 12, 0.01f}}) {
    Param(SplitEnableMotionBlur).u.bd.value = c.on;
    Param(SplitMotionBlur).u.fs_d.value = c.amount;
    const SplitParams p = ReadAe();
    EXPECT_EQ(p.sampleCount, c.samples) << c.on << " " << c.amount;
    EXPECT_FLOAT_EQ(p.blurAmount, c.blur) << c.on << " " << c.amount;
  }
}

// Stretch runs the other way (100 gives 0), Scale 100 of 400 gives 0.25, Move -200 against -400
// gives a zoom of 0.5; x 24 of 96 and y 54 of 54 give 0.25 and 1.
TEST_F(SplitValuesTest, ControlsBecomeThePassesFactors) {
  Param(SplitMode).u.pd.value = 2;
  Param(SplitAngle).u.ad.value = 0;
  Param(SplitSplitPoint).u.td.x_value = 24 << 16;
  Param(SplitSplitPoint).u.td.y_value = 54 << 16;
  Param(SplitStretch).u.fs_d.value = 100;
  Param(SplitScale).u.fs_d.value = 100;
  Param(SplitMove).u.fs_d.value = -200;
  Param(SplitEdgeBehavior).u.pd.value = 2;
  const SplitParams p = ReadAe();
  EXPECT_EQ(p.mode, SplitModeClose);
  EXPECT_EQ(p.angle, 0.0f) << "a level line";
  EXPECT_EQ(p.splitX, 0.25f);
  EXPECT_EQ(p.splitY, 1.0f);
  EXPECT_EQ(p.stretch, 0.0f);
  EXPECT_EQ(p.scale, 0.25f);
  EXPECT_EQ(p.backgroundZoom, 0.5f);
  EXPECT_EQ(p.edgeBehavior, SplitEdgeTransparent);
  EXPECT_EQ(p.wrapMode, GLenum(GL_CLAMP_TO_BORDER));
}

}  // namespace
