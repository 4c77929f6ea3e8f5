// Voda Vede's numbers: the parameter block read from the host's parameters, the derived sample
// count and peeled progress, and the sample times and angles of the page pass.
#include <gtest/gtest.h>

#include <vector>

#include "effects/page_peel/page_peel_mesh.h"
#include "effects/page_peel/page_peel_params.h"
#include "effects/page_peel/page_peel_render.h"
#include "tests/support/params_read.h"

namespace {

TEST(PagePeelSampleTest, FourSamplesOfAHalfBlurSpreadOverTheWindow) {
  // progress 0.4, blurAmount 0.5, 4 samples: k = 0.015, t0 = 1.03 x 0.4 - 0.015 = 0.397.
  const PagePeelSampleWindow w = PagePeelWindowOf(0.4f, 0.5f);
  EXPECT_FLOAT_EQ(w.k, 0.015f);
  EXPECT_FLOAT_EQ(w.t0, 0.397f);
  const float times[] = {0.398875f, 0.402625f, 0.406375f, 0.410125f};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(PagePeelSampleAt(w, i, 4, 0.3f, 1.2f).timev, times[i], 1e-7) << i;
  EXPECT_NEAR(PagePeelSampleAt(w, 0, 4, 0.3f, 1.2f).vAngle, 0.77865f, 1e-6);
}

TEST(PagePeelSampleTest, EndsClampEverySample) {
  // Motion blur off: k = 0.0003. Progress 0 puts every sample at rest, progress 1 starts the
  // window at 1 + k and clamps every sample to 1.
  const PagePeelSampleWindow off = PagePeelWindowOf(0.5f, 0.01f);
  EXPECT_FLOAT_EQ(off.k, 0.0003f);
  for (const float progress : {0.0f, 1.0f}) {
    for (const float blur : {0.01f, 0.208f, 1.0f}) {
      const PagePeelSampleWindow w = PagePeelWindowOf(progress, blur);
      if (progress == 1.0f) {
        EXPECT_FLOAT_EQ(w.t0, 1.0f + w.k);
      }
      for (int i = 0; i < 80; i += 7) {
        const PagePeelSample s = PagePeelSampleAt(w, i, 80, -3.665191f, -1.570796f);
        EXPECT_EQ(s.timev, progress) << blur << " " << i;
        EXPECT_FLOAT_EQ(s.vAngle, -3.665191f + progress * -1.570796f);
      }
    }
  }
}

TEST(PagePeelPeeledProgressTest, RadiusShortensTheProgress) {
  struct Case {
    float radius, progress, peeled;
  };
  const Case cases[] = {
      {0.216f, 1.0f, 0.807328f},  // the default Radius 20
      {0.02f, 1.0f, 0.9802f},     // Radius 0
      {1.0f, 1.0f, 0.5f},         // Radius 100
      {0.216f, 0.5f, 0.403664f},
      {0.216f, 0.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PagePeelPeeledProgress(c.progress, c.radius), c.peeled, 1e-6) << c.radius;
}

// The parameter block of an effect-API job, read from the parameters that the plug-in itself
// declared (its defaults), with single values changed per case.
class PagePeelParamsTest
    : public testing_support::ParamsReadTest<PagePeelParams, PagePeelReadParams> {
 protected:
  PagePeelParamsTest() : ParamsReadTest("AE_Kelda_Page_Peel", 96, 54) {}
};

TEST_F(PagePeelParamsTest, DefaultsGiveTheDefaultBlock) {
  const PagePeelParams p = ReadAe();
  EXPECT_EQ(p.mode, PagePeelModePeel);
  EXPECT_FLOAT_EQ(p.radius, 0.216f);
  EXPECT_NEAR(p.angle, -3.665191f, 1e-6);
  EXPECT_NEAR(p.animationAngle, -1.570796f, 1e-6);
  EXPECT_FLOAT_EQ(p.lighting, 0.5f);
  EXPECT_FLOAT_EQ(p.shadow, 0.2f);
  EXPECT_EQ(p.backSide, PagePeelBackIncoming);
  EXPECT_EQ(p.opacity, 1.0f);
  EXPECT_FLOAT_EQ(p.desaturate, 0.2f);
  EXPECT_EQ(p.backRed, 0.0f);
  EXPECT_EQ(p.backGreen, 0.0f);
  EXPECT_EQ(p.backBlue, 0.0f);
  EXPECT_FLOAT_EQ(p.colorize, 0.25f);
  EXPECT_EQ(p.motionBlur, 1);
  EXPECT_FLOAT_EQ(p.blurAmount, 0.208f);
  EXPECT_EQ(p.sampleCount, 41);
  EXPECT_NEAR(PagePeelPeeledProgress(1.0f, p.radius), 0.807328f, 1e-6);
}

TEST_F(PagePeelParamsTest, MotionBlurSetsSampleCountAndSpread) {
  struct Case {
    int32_t on;
    double amount;
    int32_t samples;
    float blur;
  };
  const Case cases[] = {{1, 0, 32, 0.01f}, {1, 100, 80, 1.0f}, {1, 20, 41, 0.208f},
                        {0, 20, 16, 0.01f}, {0, 100, 16, 0.01f}};
  for (const Case& c : cases) {
    params[PagePeelEnableMotionBlur].u.bd.value = c.on;
    params[PagePeelMotionBlur].u.fs_d.value = c.amount;
    const PagePeelParams p = ReadAe();
    EXPECT_EQ(p.sampleCount, c.samples) << c.on << " " << c.amount;
    EXPECT_FLOAT_EQ(p.blurAmount, c.blur) << c.on << " " << c.amount;
  }
}

TEST_F(PagePeelParamsTest, SlidersAnglesPopupsAndColour) {
  params[PagePeelRadius].u.fs_d.value = 0;
  params[PagePeelAngle].u.ad.value = -(45 << 16) - 32768;  // -45.5 degrees in 16.16
  params[PagePeelAnimationAngle].u.ad.value = 0;
  params[PagePeelOpacity].u.fs_d.value = 35;
  params[PagePeelMode].u.pd.value = 2;
  params[PagePeelBackSide].u.pd.value = 2;
  params[PagePeelColor].u.cd.value = PF_Pixel{255, 255, 0, 0};  // pure red
  PagePeelParams p = ReadAe();
  EXPECT_FLOAT_EQ(p.radius, 0.02f);
  EXPECT_NEAR(p.angle, 0.794125f, 1e-6) << "the sign reversed";
  EXPECT_EQ(p.animationAngle, 0.0f);
  EXPECT_FLOAT_EQ(p.opacity, 0.35f);
  EXPECT_EQ(p.mode, PagePeelModeReversePeel);
  EXPECT_EQ(p.backSide, PagePeelBackOutgoing);
  EXPECT_EQ(p.backRed, 1.0f);
  EXPECT_EQ(p.backGreen, 0.0f);
  EXPECT_EQ(p.backBlue, 0.0f);
  params[PagePeelRadius].u.fs_d.value = 100;
  p = ReadAe();
  EXPECT_EQ(p.radius, 1.0f);
  EXPECT_EQ(PagePeelPeeledProgress(1.0f, p.radius), 0.5f);
}

}  // namespace
