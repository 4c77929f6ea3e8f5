// Vazud's numbers: the schedule of the strips, their travel and local progress, the sample
// times, the burn pass's uniforms, the step pass's NextBlock, the upright lanes' columns, how an
// upright strip shows and the scissor parts it is drawn in, and the values both workers read
// (effect-API parameters and the GPU path's GetParam records).
#include <gtest/gtest.h>

#include <array>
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
      EXPECT_LT(SliceSampleTime(0, count, blur, 0.5f),
                SliceSampleTime(count - 1, count, blur, 0.5f));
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

TEST(SliceLanesTest, UprightLanesAreTheColumnsWhoseCentresTheShaderPutsInThem) {
  // The first column of each lane, as InOwnLane's single-precision steps place each column's
  // centre: floor((x + 0.5) lanecoord.x + lanecoord.z), clamped to the lanes 0 to lanecoord.w.
  struct Case {
    const char* name;
    float laneCoord[4];
    int32_t width;
    std::vector<int32_t> first;  // lanecoord.w + 2 entries
  };
  const Case cases[] = {
      {"two lanes of four columns", {0.25f, 0, 0, 1}, 8, {0, 4, 8}},
      // Column 0's centre lies before lane 0, columns 5 to 7 beyond lane 1: both clamp.
      {"jittered to the right", {0.5f, 0, -0.5f, 1}, 8, {0, 3, 8}},
      // Lanes narrower than a column: lanes 1 and 3 hold no column centre.
      {"lanes narrower than a column", {1.5f, 0, 0, 3}, 2, {0, 1, 1, 2, 2}},
      // Column 9's centre lies below lane 1 by less than half a float step at 1: 9.5 x 0.1f
      // rounds up, and so does its sum with lanecoord.z, whose floor is then 1.
      {"rounded as the shader rounds", {0.1f, 0, 0.04999998211860657f, 1}, 20, {0, 9, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SliceLaneColumns columns = SliceLaneColumnsFor(c.laneCoord, c.width);
    ASSERT_TRUE(columns.upright);
    EXPECT_EQ(std::vector<int32_t>(columns.first, columns.first + c.first.size()), c.first);
  }
  // Lanes that cross the rows, or run from right to left, are not upright.
  const float turned[][4] = {{0.25f, 1e-9f, 0, 1}, {-0.25f, 0, 2, 1}, {0, 0.25f, 0, 1}};
  for (const auto& laneCoord : turned) EXPECT_FALSE(SliceLaneColumnsFor(laneCoord, 8).upright);
}

TEST(SliceLanesTest, AnUprightStripShowsAsItsPicturesStand) {
  // A 96 x 54 frame, its strips drawn 1.5 pixels longer at both ends; the lane of columns 24 to
  // 47 unless the case says otherwise. Shifts are window pixels from rest, y up; ShowsHere's tie
  // plus the coordinates' error is 1.2e-4 x 54 = 0.00648 pixels.
  struct Case {
    const char* name;
    int32_t firstColumn, lastColumn;
    double own[2], other[2];
    SliceShowing kind;
    int32_t rows[2], inside[2];
  };
  using S = SliceShowing;
  const Case cases[] = {
      {"at rest", 24, 47, {0, 0}, {0, -54}, S::Whole, {0, 53}, {0, 53}},
      {"half way up", 24, 47, {0, 27}, {0, -27}, S::Along, {24, 53}, {27, 53}},
      // Column 0's centre reads outside the picture across.
      {"jittered off the rim", 0, 23, {0.7, 27}, {0.7, -27}, S::Chosen, {24, 53}, {1, 0}},
      {"moved out of the frame", 24, 47, {0, 57}, {0, 3}, S::Hidden, {54, 53}, {57, 53}},
      // Rows 52 and 53 lie below the picture, where the other picture covers them.
      {"beyond its picture", 24, 47, {0, 55}, {0, 1}, S::Hidden, {52, 53}, {55, 53}},
      {"beyond by more than the tie", 24, 47, {0, 53.51}, {0, -0.49}, S::Hidden, {51, 53},
       {54, 53}},
      {"beyond by less than the tie", 24, 47, {0, 53.505}, {0, -0.495}, S::Along, {51, 53},
       {54, 53}},
      {"beyond, the other picture not there", 24, 47, {0, 55}, {0, 53}, S::Along, {52, 53},
       {55, 53}},
      {"a lane without columns", 30, 29, {0, 0}, {0, -54}, S::Hidden, {0, 53}, {0, 53}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SliceStripShowing s =
        SliceStripShowingFor(96, 54, c.firstColumn, c.lastColumn, c.own, c.other, 1.5);
    EXPECT_EQ(int(s.kind), int(c.kind));
    EXPECT_EQ(std::vector<int32_t>(s.rows, s.rows + 2), std::vector<int32_t>(c.rows, c.rows + 2));
    EXPECT_EQ(std::vector<int32_t>(s.inside, s.inside + 2),
              std::vector<int32_t>(c.inside, c.inside + 2));
  }
}

TEST(SliceLanesTest, AStripIsDrawnInScissorPartsWhenItsInsideRowsHoldEnoughFragments) {
  // A 320 x 180 frame; every part's boxes, as {part, x0, y0, x1, y1}, in the order of the parts.
  using P = SliceStripPart;
  using S = SliceShowing;
  struct Case {
    const char* name;
    SliceStripShowing showing;
    int32_t laneColumns;
    std::vector<std::array<int32_t, 5>> boxes;
  };
  const auto part = [](P p) { return int32_t(p); };
  const Case cases[] = {
      {"whole", {S::Whole, {0, 179}, {0, 179}}, 100, {{part(P::WholeStrip), 0, 0, 319, 179}}},
      {"hidden", {S::Hidden, {52, 179}, {200, 179}}, 100, {}},
      {"chosen", {S::Chosen, {0, 179}, {1, 0}}, 100, {{part(P::ChosenStrip), 0, 0, 319, 179}}},
      {"along, 100 x 120 inside, the outside rows below",
       {S::Along, {50, 179}, {60, 179}},
       100,
       {{part(P::InsideRows), 0, 60, 319, 179}, {part(P::OutsideRows), 0, 50, 319, 59}}},
      {"along, exactly 100 x 100 inside, outside rows on both sides",
       {S::Along, {0, 179}, {40, 139}},
       100,
       {{part(P::InsideRows), 0, 40, 319, 139},
        {part(P::OutsideRows), 0, 0, 319, 39},
        {part(P::OutsideRows), 0, 140, 319, 179}}},
      {"along, 100 x 99 inside: whole",
       {S::Along, {0, 179}, {40, 138}},
       100,
       {{part(P::AlongStrip), 0, 0, 319, 179}}},
      {"along, nothing inside: whole",
       {S::Along, {0, 179}, {1, 0}},
       320,
       {{part(P::AlongStrip), 0, 0, 319, 179}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::array<int32_t, 5>> boxes;
    for (const P p :
         {P::WholeStrip, P::InsideRows, P::OutsideRows, P::AlongStrip, P::ChosenStrip}) {
      SliceScissorBox found[2];
      const int count = SlicePartBoxes(c.showing, c.laneColumns, p, 320, 180, found);
      for (int b = 0; b < count; ++b)
        boxes.push_back({part(p), found[b].x0, found[b].y0, found[b].x1, found[b].y1});
    }
    EXPECT_EQ(boxes, c.boxes);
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
