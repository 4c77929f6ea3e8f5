// Vazud's numbers: the schedule of the strips, their travel and local progress, the sample
// times, the burn pass's uniforms, the step pass's NextBlock, and the values both workers read
// (effect-API parameters and the GPU path's GetParam records).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/common/gauss_random.h"
#include "effects/slice/slice_mesh.h"
#include "effects/slice/slice_params.h"
#include "effects/slice/slice_passes.h"
#include "effects/slice/slice_render.h"
#include "tests/support/params_read.h"

namespace {

constexpr double Pi = 3.141592653589793;

TEST(SliceScheduleTest, OrderedStripsLeaveOneAfterAnother) {
  // Delay 100 %, 7 strips from Start Center 0: windows 0.45 / 7 + 0.55 = 0.6143 long, starts
  // i / 6 of the rest 0.3857 apart; the last end is 1 already.
  const SliceSchedule s = SliceScheduleFor(7, 1, 0, 1, 0.0f, 1.0f);
  ASSERT_EQ(s.count, 7);
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_NEAR(s.strips[i].start, i / 6.0 * (1 - (0.45 / 7 + 0.55)), 1e-6) << i;
    EXPECT_NEAR(s.strips[i].end - s.strips[i].start, 0.45 / 7 + 0.55, 1e-6) << i;
    // Horizontal on: neighbours leave in opposite directions, the odd ones +1.
    EXPECT_EQ(s.strips[i].direction, i % 2 ? 1.0f : -1.0f) << i;
  }
  EXPECT_EQ(s.strips[0].start, 0.0f);
  EXPECT_EQ(s.strips[6].end, 1.0f);

  // Start Center 100 %: the last strip first. Horizontal off: all the same way.
  const SliceSchedule back = SliceScheduleFor(7, 0, 0, 1, 1.0f, 1.0f);
  EXPECT_EQ(back.strips[6].start, 0.0f);
  EXPECT_NEAR(back.strips[0].start, 1 - (0.45 / 7 + 0.55), 1e-6);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(back.strips[i].direction, -1.0f) << i;

  // Start Center 50 %: from the middle outwards, symmetrically.
  const SliceSchedule middle = SliceScheduleFor(7, 0, 0, 1, 0.5f, 1.0f);
  EXPECT_EQ(middle.strips[3].start, 0.0f);
  EXPECT_NEAR(middle.strips[0].start, middle.strips[6].start, 1e-6);
  EXPECT_EQ(middle.strips[0].end, 1.0f);
}

TEST(SliceScheduleTest, DelayZeroMovesEveryStripAtOnce) {
  const SliceSchedule s = SliceScheduleFor(12, 1, 0, 1, 0.3f, 0.0f);
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(s.strips[i].start, 0.0f) << i;
    EXPECT_EQ(s.strips[i].end, 1.0f) << i;
  }
}

TEST(SliceScheduleTest, RandomOrderIsSeededAndNormalised) {
  const SliceSchedule a = SliceScheduleFor(9, 1, 1, 42, 0.0f, 1.0f);
  const SliceSchedule again = SliceScheduleFor(9, 1, 1, 42, 0.7f, 1.0f);
  const SliceSchedule other = SliceScheduleFor(9, 1, 1, 43, 0.0f, 1.0f);
  float first = 1, last = 0;
  bool differs = false;
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(a.strips[i].start, again.strips[i].start) << "the start centre plays no part";
    EXPECT_EQ(a.strips[i].end, again.strips[i].end);
    EXPECT_LT(a.strips[i].start, a.strips[i].end);
    // Starts are drawn below 0.45 and ends above 0.55 before the schedule is stretched.
    first = std::min(first, a.strips[i].start);
    last = std::max(last, a.strips[i].end);
    differs |= a.strips[i].start != other.strips[i].start;
  }
  EXPECT_EQ(first, 0.0f);
  EXPECT_NEAR(last, 1.0f, 1e-6) << "up to the rounding of the stretch";
  EXPECT_TRUE(differs) << "another seed, another order";

  // The first draw of the seeded generator picks the way: |fmod(g, 1)| >= 0.5 sends the odd
  // strips +1.
  SeedGaussRandom(42);
  const float sign = std::fabs(std::fmod(GaussRandom(), 1.0f)) >= 0.5f ? 1.0f : -1.0f;
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(a.strips[i].direction, i % 2 ? sign : -sign) << i;
  const SliceSchedule off = SliceScheduleFor(9, 0, 1, 42, 0.0f, 1.0f);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(off.strips[i].direction, -sign) << i;
}

TEST(SliceScheduleTest, LocalProgressFollowsTheWindow) {
  const SliceStrip strip{0.25f, 0.75f, 1.0f};
  EXPECT_EQ(SliceLocalProgress(strip, 0.0f), 0.0f);
  EXPECT_EQ(SliceLocalProgress(strip, 0.25f), 0.0f);
  EXPECT_EQ(SliceLocalProgress(strip, 0.5f), 0.5f);
  EXPECT_EQ(SliceLocalProgress(strip, 0.75f), 1.0f);
  EXPECT_EQ(SliceLocalProgress(strip, 1.0f), 1.0f);
  EXPECT_EQ(SliceLocalProgress(SliceStrip{0, 1, 1}, 1.0f), 1.0f);
}

struct TravelCase {
  const char* what;
  int32_t width, height;
  float angleDegrees;
  float length, scale;
  double verticalTravel, horizontalTravel;  // of a full travel, in world units
};

TEST(SliceTravelTest, FullTravelIsCutToTheFrame) {
  const float wide = 8 * 16.0f / 9;
  const TravelCase cases[] = {
      // Vertical strips travel one frame height.
      {"angle 0", 1920, 1080, 0, 8, 1, 8, 0},
      // L = (sin 45 x 16 / 9 + cos 45) x 8 = 15.71; its vertical extent 11.11 is cut to 8.
      {"angle 45", 1920, 1080, 45, 15.713484f, 0.7199707f, 8, 8},
      // Horizontal strips travel one frame width.
      {"angle 90", 1920, 1080, 90, wide, 1, 0, wide},
      // A tall frame: at 60 degrees the horizontal extent is cut to the frame width.
      {"angle 60, tall frame", 540, 960, 60, 0, 0, 0, 0},
  };
  for (const TravelCase& c : cases) {
    const float angle = float(c.angleDegrees * -Pi / 180);
    const SliceTravel t = SliceTravelFor(c.width, c.height, 1.0f, angle);
    const double full = double(t.length) * t.scale;
    const double x = full * t.along[0], y = full * t.along[1];
    EXPECT_NEAR(t.along[0], std::cos(angle + Pi / 2), 1e-12) << c.what;
    EXPECT_NEAR(t.along[1], std::sin(angle + Pi / 2), 1e-12) << c.what;
    if (c.length == 0) {
      const double ratio = double(c.width) / c.height;
      EXPECT_NEAR(std::fabs(x), 8 * ratio, 1e-4) << c.what;
      EXPECT_LT(std::fabs(y), 8.0) << c.what;
      continue;
    }
    EXPECT_NEAR(t.length, c.length, 1e-4) << c.what;
    EXPECT_NEAR(t.scale, c.scale, 1e-4) << c.what;
    EXPECT_NEAR(std::fabs(y), c.verticalTravel, 1e-4) << c.what;
    EXPECT_NEAR(std::fabs(x), c.horizontalTravel, 1e-4) << c.what;
  }
}

TEST(SliceTravelTest, DistanceRunsFromRestToAFullTravel) {
  const SliceTravel t = SliceTravelFor(1920, 1080, 1.0f, 0.0f);
  // At rest: nothing moves, whatever End Center says.
  for (const float endCenter : {0.0f, 0.4f, 1.0f}) {
    EXPECT_EQ(SliceDistance(t, 1, 0, 0, endCenter), 0.0);
    EXPECT_EQ(SliceDistance(t, -1, 1, 1, endCenter), -8.0) << "arrived: a full travel";
  }
  // Halfway through its window at the transition's middle: the cosine ease gives 1/2, and
  // End Center 100 % scales by sin(pi / 4).
  EXPECT_NEAR(SliceDistance(t, 1, 0.5f, 0.5f, 1.0f), 8 * 0.5 * std::sin(Pi / 4), 1e-6);
  EXPECT_NEAR(SliceDistance(t, 1, 0.5f, 0.5f, 0.0f), 4.0, 1e-6) << "End Center 0: no scaling";
  // End Center 100 % holds a strip that has finished early back until the transition ends.
  EXPECT_NEAR(SliceDistance(t, 1, 1.0f, 0.2f, 1.0f), 8 * std::sin(0.1 * Pi), 1e-5);
}

TEST(SliceSampleTest, SamplesSpreadAroundTheProgressAndClampAtTheEnds) {
  // Motion blur off (blurAmount 0.01, 12 samples): sigma 0.0006.
  const float sigma = 0.01f * 0.06f;
  for (int32_t j = 0; j < 12; ++j) {
    const double expected = double(float((2.0 * sigma + 1) * 0.5 - sigma)) + (j + 0.5) * sigma / 12;
    EXPECT_NEAR(SliceSampleTime(j, 12, 0.01f, 0.5f), expected, 1e-7) << j;
  }
  for (const float blur : {0.01f, 0.3268f, 1.0f}) {
    for (const int32_t count : {12, 16, 52, 96}) {
      for (int32_t j = 0; j < count; j += 5) {
        EXPECT_EQ(SliceSampleTime(j, count, blur, 0.0f), 0.0f);
        EXPECT_EQ(SliceSampleTime(j, count, blur, 1.0f), 1.0f);
      }
      EXPECT_LT(SliceSampleTime(0, count, blur, 0.5f), SliceSampleTime(count - 1, count, blur, 0.5f));
    }
  }
}

TEST(SliceBurnUniformTest, AnOrangeBurnAtTheMiddleAndNoneAtTheEnds) {
  const SliceBurnUniforms mid = SliceBurnUniformsFor(0.5f, 0.1f, 0xFF8000, 0.5f);
  EXPECT_NEAR(mid.amountOverProgress, 2.8 * 0.875 * 3 * 0.25 * 0.5, 1e-6);
  EXPECT_NEAR(mid.lineWidth, 2.7f, 1e-6);
  EXPECT_NEAR(mid.preLineWidth, 0.9f, 1e-6);
  const float g = 128.0f / 255;
  EXPECT_EQ(std::vector<float>(mid.glowColor, mid.glowColor + 4),
            (std::vector<float>{1.0f, g * g, 0.0f, 1.0f}));
  EXPECT_EQ(std::vector<float>(mid.highlightColor, mid.highlightColor + 4),
            (std::vector<float>{0.25f, 0.25f, 0.25f, 1.0f}));
  // Nothing burns at either end of the transition.
  EXPECT_EQ(SliceBurnUniformsFor(0.0f, 0.1f, 0xFF8000, 0.5f).amountOverProgress, 0.0f);
  EXPECT_EQ(SliceBurnUniformsFor(1.0f, 0.1f, 0xFF8000, 0.5f).amountOverProgress, 0.0f);
  // The default deep blue.
  const SliceBurnUniforms blue = SliceBurnUniformsFor(0.3f, 0.1f, 219, 0.5f);
  EXPECT_EQ(blue.glowColor[0], 0.0f);
  EXPECT_NEAR(blue.glowColor[2], (219 / 255.0) * (219 / 255.0), 1e-6);
}

TEST(SliceStepValuesTest, NextBlockIsAThirdOfAStrip) {
  // Angle 0: strips 1 / N of the width apart in texture coordinates, across in x.
  float block[2];
  SliceNextBlock(1920, 1080, 1.0f, 0.0f, 7, block);
  EXPECT_NEAR(block[0], 1.0 / 21, 1e-7);
  EXPECT_EQ(block[1], 0.0f);
  // Angle 90: across in y, 1 / N of the height.
  SliceNextBlock(1920, 1080, 1.0f, float(Pi / 2), 8, block);
  EXPECT_NEAR(block[0], 0.0, 1e-7);
  EXPECT_NEAR(block[1], 1.0 / 24, 1e-6);
}

TEST(SliceStepValuesTest, JitterIsSubPixelAndVanishesAtTheEnds) {
  for (const float time : {0.0f, 1.0f}) {
    double jitter[2];
    SliceJitter(96, 54, time, jitter);
    EXPECT_LT(std::fabs(jitter[0]), 1e-15);
    EXPECT_LT(std::fabs(jitter[1]), 1e-15);
  }
  // Four pixels of world units per frame size at most: the frame spans 8 rho by 8 units.
  for (int k = 0; k < 100; ++k) {
    double jitter[2];
    SliceJitter(96, 54, 0.5f, jitter);
    EXPECT_LT(std::fabs(jitter[0]), 4.0 / 96);
    EXPECT_LT(std::fabs(jitter[1]), 4.0 / 54);
  }
}

TEST(SliceRoundingTest, HalfAwayFromZero) {
  const std::pair<double, int32_t> cases[] = {{6.5, 7}, {6.49, 6}, {10.5, 11}, {2, 2},
                                              {-1.5, -2}, {-1.49, -1}, {0.0, 0}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(SliceRoundedCount(value), rounded) << value;
}

// The values of a job, read from the parameters the plug-in itself declared (its defaults), on
// the effect-API path and through GetParam records on the GPU path.
class SliceParamsReadTest
    : public testing_support::ParamsReadTest<SliceParams, SliceReadParams> {
 protected:
  SliceParamsReadTest() : ParamsReadTest("AE_Kelda_Slice") {}
};

TEST_F(SliceParamsReadTest, DefaultsGiveTheDefaultValuesOnBothPaths) {
  for (const SliceParams& p : {ReadAe(), ReadGpu()}) {
    EXPECT_EQ(p.slices, 7);
    EXPECT_EQ(p.angleDegrees, 0.0f);
    EXPECT_EQ(SliceCutAngle(p.angleDegrees), 0.0f);
    EXPECT_EQ(p.horizontal, 1);
    EXPECT_EQ(p.startCenter, 0.0f);
    EXPECT_EQ(p.endCenter, 1.0f);
    EXPECT_EQ(p.delay, 1.0f);
    EXPECT_EQ(p.randomOrder, 0);
    EXPECT_EQ(p.seed, 1);
    EXPECT_EQ(p.burnAmount, 1.0f);
    EXPECT_FLOAT_EQ(p.burnWidth, 0.1f);
    EXPECT_EQ(p.burnColor, 0x0000DB);
    EXPECT_EQ(p.burnWhite, 0.5f);
    EXPECT_EQ(p.motionBlurOn, 1);
    EXPECT_FLOAT_EQ(p.blurAmount, 0.3268f);
    EXPECT_EQ(p.sampleCount, 52);
  }
}

TEST_F(SliceParamsReadTest, MotionBlurSetsTheSampleCount) {
  struct Case {
    int32_t on;
    double amount;
    int32_t samples;
    float blur;
  };
  const Case cases[] = {{1, 0, 32, 0.01f}, {1, 32, 52, 0.3268f}, {1, 100, 96, 1.0f},
                        {0, 32, 12, 0.01f}, {0, 100, 12, 0.01f}};
  for (const Case& c : cases) {
    params[SliceEnableMotionBlur].u.bd.value = c.on;
    params[SliceMotionBlur].u.fs_d.value = c.amount;
    for (const SliceParams& p : {ReadAe(), ReadGpu()}) {
      EXPECT_EQ(p.sampleCount, c.samples) << c.on << " " << c.amount;
      EXPECT_FLOAT_EQ(p.blurAmount, c.blur) << c.on << " " << c.amount;
    }
  }
}

TEST_F(SliceParamsReadTest, CountsAnglesAndColours) {
  params[SliceSlices].u.fs_d.value = 6.5;
  params[SliceSeed].u.fs_d.value = 10.5;
  params[SliceAngle].u.ad.value = 30 << 16;
  params[SliceBurnColor].u.cd.value = PF_Pixel{255, 255, 128, 0};
  params[SliceBurnWidth].u.fs_d.value = 0;
  for (const SliceParams& p : {ReadAe(), ReadGpu()}) {
    EXPECT_EQ(p.slices, 7);
    EXPECT_EQ(p.seed, 11);
    EXPECT_EQ(p.angleDegrees, 30.0f);
    EXPECT_NEAR(SliceCutAngle(p.angleDegrees), -0.5235988f, 1e-7);
    EXPECT_EQ(p.burnColor, 0xFF8000);
    EXPECT_EQ(p.burnWidth, 0.0f);
  }
  params[SliceSlices].u.fs_d.value = 6.49;
  EXPECT_EQ(ReadAe().slices, 6);
  EXPECT_EQ(ReadGpu().slices, 6);
}

}  // namespace
