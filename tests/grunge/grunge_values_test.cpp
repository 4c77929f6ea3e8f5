// The Zodovi values of a frame: the blend window, the stains' blur amount, the progress and blend
// with a clip missing, and the parameter block read from an effect-API job.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/grunge/grunge_params.h"
#include "effects/grunge/grunge_render.h"
#include "framework/timing/easing.h"

namespace {

TEST(GrungeBlendTest, DissolveTimeSetsTheWindowAboutTheMiddle) {
  struct Case {
    float dissolveTime, progress, blend;
  };
  const Case cases[] = {
      // A cut at 0.5 exactly (0.5 already shows clip B).
      {0.0f, 0.0f, 0.0f}, {0.0f, 0.4999f, 0.0f}, {0.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 1.0f},
      // The default 40: from 0 at 0.3 to 1 at 0.7.
      {0.4f, 0.3f, 0.0f}, {0.4f, 0.5f, 0.5f}, {0.4f, 0.7f, 1.0f}, {0.4f, 0.0f, 0.0f},
      {0.4f, 1.0f, 1.0f},
      // 100: the smoothstep over the whole transition.
      {1.0f, 0.25f, Smoothstep(0.0f, 1.0f, 0.25f)}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GrungeBlend(c.progress, c.dissolveTime), c.blend)
        << c.dissolveTime << " at " << c.progress;
  EXPECT_EQ(GrungeBlend(std::nanf(""), 0.0f), 1.0f) << "a progress that is not a number";
}

TEST(GrungeBlurAmountTest, RandomFactorTimesEnvelopePlusOneHundredth) {
  // Colour Zodovi 0, and both ends: 0.01 on every frame.
  for (const float p : {0.0f, 0.2f, 0.5f, 0.9f})
    EXPECT_EQ(GrungeBlurAmount(p, 0.0f, 0.444f), 0.01f);
  EXPECT_NEAR(GrungeBlurAmount(0.0f, 1.0f, 0.444f), 0.01f, 1e-12f);
  EXPECT_NEAR(GrungeBlurAmount(1.0f, 1.0f, 0.444f), 0.01f, 1e-12f);
  // The steps written out: R from sinf of a float sum, the seed's term rounded to float, the
  // remainder keeping its sign.
  for (const float seed : {0.0f, 0.444f, 0.777f, 1.0f}) {
    for (const float p : {0.1f, 0.5f, 0.83f}) {
      const float x = float(double(p) + 156.378422);
      const float sum = float(double(std::sin(x)) * 43758.5453 + double(float(seed * 345.0)));
      const float r = std::fmod(sum, 1.0f);
      ASSERT_GT(r, -1.0f);
      ASSERT_LT(r, 1.0f);
      EXPECT_EQ(GrungeBlurAmount(p, 0.6f, seed),
                float(double(r) * std::sin(3.141592653589793 * p) * double(0.6f) + 0.01))
          << seed << " " << p;
    }
  }
  EXPECT_NE(GrungeBlurAmount(0.5f, 0.6f, 0.444f), GrungeBlurAmount(0.5f, 0.6f, 0.445f))
      << "the seed changes the blur";
}

TEST(GrungeProgressTest, AMissingClipRunsHalfTheRange) {
  struct Case {
    uint32_t flags;
    float progress;
    float seen;   // the progress the passes see
    float blend;  // with Dissolve Time 40
  };
  const Case cases[] = {
      {0, 0.5f, 0.5f, 0.5f},
      // Clip A missing: 0.5 .. 1; clip B in by progress 0.4.
      {MissingA, 0.0f, 0.5f, 0.0f}, {MissingA, 0.4f, 0.7f, 1.0f}, {MissingA, 1.0f, 1.0f, 1.0f},
      // Clip B missing: 0 .. 0.5; blend 0 until 0.6, 1 at the end.
      {MissingB, 0.0f, 0.0f, 0.0f}, {MissingB, 0.6f, 0.3f, 0.0f}, {MissingB, 1.0f, 0.5f, 1.0f},
      // Both missing: the rule of clip A.
      {MissingA | MissingB, 0.0f, 0.5f, 0.0f},
      // The timeline's flags alone change nothing.
      {FlaggedA | FlaggedB, 0.5f, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    const GrungeProgress run = GrungeProgressFor(c.progress, c.flags, 0.4f);
    EXPECT_FLOAT_EQ(run.progress, c.seen) << c.flags << " at " << c.progress;
    EXPECT_FLOAT_EQ(run.blend, c.blend) << c.flags << " at " << c.progress;
  }
  // A zero-width window cuts at the middle of the half that is run through.
  EXPECT_EQ(GrungeProgressFor(0.0f, MissingA, 0.0f).blend, 1.0f);
  EXPECT_EQ(GrungeProgressFor(0.99f, MissingB, 0.0f).blend, 0.0f);
  EXPECT_EQ(GrungeProgressFor(1.0f, MissingB, 0.0f).blend, 1.0f);
}

TEST(GrungeParamsTest, EffectApiJobReadsTheRowsAtTheirIndices) {
  std::vector<PF_ParamDef> rows(GrungeNumParams);
  std::vector<PF_ParamDef*> params;
  for (PF_ParamDef& row : rows) params.push_back(&row);
  const double values[][2] = {
      {GrungeSeed, 444.5},    {GrungeWiggleX, 6},    {GrungeWiggleY, 8},  {GrungeWiggleScale, 1},
      {GrungeRoll, -2.5},     {GrungeColorGrunge, 60}, {GrungeDirt, 80},  {GrungeScratches, 60},
      {GrungeDetail, 70},     {GrungeFlashIntensity, 50}, {GrungeColorize, 40},
      {GrungeVignette, 10},   {GrungeDissolveTime, 40},
  };
  for (const auto& v : values) rows[size_t(v[0])].u.fs_d.value = v[1];
  rows[GrungeColor].u.cd.value = PF_Pixel{7, 255, 128, 0};
  MyThreadInData job{};
  job.params = params.data();
  GrungeParams p{};
  GrungeReadParams(ReaderOf(job), p);
  EXPECT_EQ(p.seed, float(445.0 / 1000.0)) << "half away from zero, then thousandths";
  EXPECT_EQ(p.roll, -3.0f);
  EXPECT_EQ(p.wiggleX, float(6 / 100.0));
  EXPECT_EQ(p.wiggleY, float(8 / 100.0));
  EXPECT_EQ(p.wiggleScale, float(1 / 100.0));
  EXPECT_EQ(p.colorGrunge, float(60 / 100.0));
  EXPECT_EQ(p.dirt, float(80 / 100.0));
  EXPECT_EQ(p.scratches, float(60 / 100.0));
  EXPECT_EQ(p.inverseDetail, float(1 - 70 / 100.0));
  EXPECT_EQ(p.flashes, float(50 / 100.0));
  EXPECT_EQ(p.color, 0xFF8000u) << "alpha is dropped";
  EXPECT_EQ(p.colorize, float(40 / 100.0));
  EXPECT_EQ(p.vignette, float(10 / 100.0));
  EXPECT_EQ(p.scratchEdges, p.vignette * p.scratches);
  EXPECT_EQ(p.dissolveTime, float(40 / 100.0));
}

TEST(GrungeParamsTest, WholeNumbersRoundHalvesAwayFromZero) {
  struct Case {
    float value, whole;
  };
  for (const Case c : {Case{2.5f, 3}, Case{2.49f, 2}, Case{-2.5f, -3}, Case{-2.49f, -2},
                       Case{0.0f, 0}, Case{6.0f, 6}})
    EXPECT_EQ(GrungeRoundHalfAway(c.value), c.whole) << c.value;
}

}  // namespace
