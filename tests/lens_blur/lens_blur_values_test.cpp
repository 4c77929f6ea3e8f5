// Lens Blur's numbers: the iris outline that places each bokeh sample, the layout of the four
// bokeh stages, their rings, batches and weights, the frame values that ease the defocus in and
// out, and the parameter block both workers read (effect-API parameters and the GPU path's
// GetParam records).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/lens_blur/lens_blur_bokeh.h"
#include "effects/lens_blur/lens_blur_params.h"
#include "effects/lens_blur/lens_blur_passes.h"
#include "effects/lens_blur/lens_blur_render.h"
#include "tests/support/params_read.h"

namespace {

constexpr double Pi = 3.141592653589793;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct Point {
  float x, y;
};

// The iris point with a NaN fallback, so that a kept fallback shows.
Point Iris(int32_t blades, float r, float theta, float phi, float roundness) {
  Point p{NaN, NaN};
  LensBlurAperturePoint(blades, r, theta, phi, &p.x, &p.y, roundness);
  return p;
}

// --- The iris --------------------------------------------------------------------------------

TEST(LensBlurIrisTest, CornersLieAtWholeSectorsMinusTheTurn) {
  // With straight edges the angle k x 2 pi / n lands on corner k, at k x 2 pi / n - phi.
  for (const int32_t n : {3, 5, 8}) {
    const float sector = float(2 * Pi / n);
    for (const float phi : {0.0f, 0.3f, 2.5f}) {
      for (int32_t k = 0; k < n; ++k) {
        const Point p = Iris(n, 0.2f, float(k) * sector, phi, 0.0f);
        const double corner = k * 2 * Pi / n - phi;
        EXPECT_NEAR(p.x, 0.2 * std::cos(corner), 2e-6) << n << " " << phi << " " << k;
        EXPECT_NEAR(p.y, 0.2 * std::sin(corner), 2e-6) << n << " " << phi << " " << k;
      }
    }
  }
}

TEST(LensBlurIrisTest, StraightEdgesRunBetweenNeighbouringCorners) {
  // Halfway through a sector the point is the midpoint of the edge, r cos(pi / n) from the
  // centre; everywhere it lies on the chord between the sector's two corners.
  const int32_t n = 6;
  const float r = 0.1f, phi = 0.7f;
  const double sector = 2 * Pi / n;
  for (int32_t k = 0; k < n; ++k) {
    const Point mid = Iris(n, r, float((k + 0.5) * sector), phi, 0.0f);
    EXPECT_NEAR(std::hypot(mid.x, mid.y), r * std::cos(Pi / n), 1e-6) << k;
    for (const double t : {0.1, 0.37, 0.9}) {
      const Point p = Iris(n, r, float((k + t) * sector), phi, 0.0f);
      const double a0 = k * sector - phi, a1 = (k + 1) * sector - phi;
      const double ex = r * (std::cos(a1) - std::cos(a0)), ey = r * (std::sin(a1) - std::sin(a0));
      const double px = p.x - r * std::cos(a0), py = p.y - r * std::sin(a0);
      EXPECT_NEAR(ex * py - ey * px, 0.0, 1e-8) << k << " " << t;
    }
  }
}

TEST(LensBlurIrisTest, RoundnessPullsTheEdgeOntoTheCircle) {
  // Roundness 1 puts every point on the circle of radius r, whatever the blade count; half
  // roundness lies halfway between the edge and the circle.
  for (int32_t n = 1; n <= 12; ++n) {
    for (float theta = -6.2f; theta < 6.3f; theta += 0.173f) {
      const Point round = Iris(n, 0.05f, theta, 1.1f, 1.0f);
      EXPECT_NEAR(std::hypot(round.x, round.y), 0.05, 1e-7) << n << " " << theta;
      EXPECT_NEAR(std::atan2(round.y, round.x),
                  std::remainder(double(theta) - 1.1, 2 * Pi), 1e-5)
          << n << " " << theta;
      const Point edge = Iris(n, 0.05f, theta, 1.1f, 0.0f);
      const Point half = Iris(n, 0.05f, theta, 1.1f, 0.5f);
      EXPECT_NEAR(half.x, (edge.x + round.x) / 2, 1e-7);
      EXPECT_NEAR(half.y, (edge.y + round.y) / 2, 1e-7);
    }
  }
}

TEST(LensBlurIrisTest, SectorsCoverEverySampleAngleForOneToTwelveBlades) {
  // The samples' angles run from 0 down towards -2 pi; after normalising, the sectors take every
  // one of them, so for 1 to 12 blades no sample keeps its fallback.
  for (int32_t n = 1; n <= 12; ++n) {
    for (const float phi : {0.0f, float(Pi / 4), float(2 * Pi), 9.5f, -3.0f}) {
      for (float theta = -6.3f; theta < 6.3f; theta += 0.0137f) {
        const Point p = Iris(n, 1.0f, theta, phi, 0.25f);
        ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y)) << n << " " << theta << " " << phi;
      }
      for (const float theta : {0.0f, -0.0f, float(2 * Pi), -float(2 * Pi)}) {
        const Point p = Iris(n, 1.0f, theta, phi, 0.25f);
        ASSERT_FALSE(std::isnan(p.x) || std::isnan(p.y)) << n << " " << theta << " " << phi;
      }
    }
    // Every angle a ring of up to 400 samples steps through, as the batches step.
    for (int32_t samples = 1; samples <= 400; ++samples) {
      const float step = float(-2 * Pi / samples);
      for (int32_t j = 0; j * 16 < samples; ++j) {
        float a = float(double(step) * 16.0) * float(j);
        for (int32_t k = 0; k < 16; ++k, a = a + step) {
          const Point p = Iris(n, 1.0f, a, 0.8f, 0.0f);
          ASSERT_FALSE(std::isnan(p.x)) << n << " " << samples << " " << a;
        }
      }
    }
  }
  // Only an angle a hair below 0, which no ring produces, can fall between the sectors: it
  // normalises to float(2 pi), above the nine sectors' float(9 x float(2 pi / 9)), and keeps
  // the fallback.
  EXPECT_TRUE(std::isnan(Iris(9, 1.0f, -1e-30f, 0.0f, 0.25f).x));
}

TEST(LensBlurIrisTest, BelowOneBladeTheFallbackStays) {
  for (const int32_t n : {0, -1, -7}) {
    float x = 0.25f, y = -0.5f;
    LensBlurAperturePoint(n, 0.3f, 1.0f, 0.5f, &x, &y, 0.4f);
    EXPECT_EQ(x, 0.25f) << n;
    EXPECT_EQ(y, -0.5f) << n;
  }
}

TEST(LensBlurIrisTest, AnglesThatAreNotFiniteOrHugeEndAtOnce) {
  // Stepping by 2 pi would never bring an angle of 1e30 into range (its float steps are far
  // coarser than 2 pi): such an angle is reduced first, and an angle that is not finite keeps
  // the fallback.
  for (const float bad : {std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), NaN}) {
    const Point theta = Iris(5, 0.1f, bad, 0.2f, 0.0f);
    const Point phi = Iris(5, 0.1f, 0.2f, bad, 0.0f);
    EXPECT_TRUE(std::isnan(theta.x) && std::isnan(theta.y)) << bad;
    EXPECT_TRUE(std::isnan(phi.x) && std::isnan(phi.y)) << bad;
  }
  for (const float huge : {1e30f, -3e12f, 1e8f}) {
    const Point p = Iris(5, 0.1f, huge, huge, 0.0f);
    const double d = std::hypot(p.x, p.y);
    EXPECT_LE(d, 0.1 + 1e-7) << huge;
    EXPECT_GE(d, 0.1 * std::cos(Pi / 5) - 1e-7) << huge;
  }
  // Below the reduction's threshold the steps of 2 pi are taken as they are: 600 radians (a
  // Rotation of some 34000 degrees) turns the iris like 600 - 95 x 2 pi.
  const Point far = Iris(5, 0.1f, 1.0f, 600.0f, 1.0f);
  float phi = 600.0f;
  while (double(phi) > 2 * Pi) phi = float(double(phi) - 2 * Pi);
  const Point near = Iris(5, 0.1f, 1.0f, phi, 1.0f);
  EXPECT_EQ(far.x, near.x);
  EXPECT_EQ(far.y, near.y);
}

TEST(LensBlurIrisTest, TurnAddsAQuarterTurnToTheRotation) {
  EXPECT_FLOAT_EQ(LensBlurIrisTurn(0.0f), float(Pi / 4));
  EXPECT_FLOAT_EQ(LensBlurIrisTurn(90.0f), float(3 * Pi / 4));  // Rotation 0 reaches it as 90
  EXPECT_FLOAT_EQ(LensBlurIrisTurn(145.0f), float(145 * Pi / 180 + Pi / 4));  // the default 55
}

// --- Stages, rings and batches ------------------------------------------------------------

TEST(LensBlurStageTest, FullHdAtTheDefaultBlur) {
  // 1920 x 1080, square pixels, Blur 30: A = 16/9, Q = 0.045, R = 48.6 px, D = 20, S = 7.
  struct Expected {
    int32_t stage;
    float spacing, divisor;
    int32_t rings;
  };
  const Expected expected[] = {
      {0, 7.0f, 1.0f, 6},                   // 48.6 / 7 = 6.9
      {1, 3.5f, 48.6f / 7.0f, 13},          // the outer radius R / G = S = 7 px
      {2, 1.75f, 48.6f / 3.5f, 27},         // R / G = S / 2
      {3, 1.0f, 1.0f, 1},                   // S / 8 < 1: the centre sample alone
  };
  for (const Expected& e : expected) {
    const LensBlurStage s = LensBlurStageOf(1920, 1080, 1.0f, 0.3f, e.stage, 0.0f);
    SCOPED_TRACE(e.stage);
    EXPECT_FLOAT_EQ(s.aspect, 16.0f / 9.0f);
    EXPECT_EQ(s.spacingBase, 20.0f);
    EXPECT_FLOAT_EQ(s.spacingStart, 7.0f);
    EXPECT_FLOAT_EQ(s.spacing, e.spacing);
    EXPECT_FLOAT_EQ(s.divisor, e.divisor);
    EXPECT_EQ(s.rings, e.rings);
    EXPECT_FLOAT_EQ(s.outerPixels, e.stage == 3 ? 0.0f : 48.6f);
  }
  // A pixel aspect of 2 doubles A; the spacing bias sets D = 4 + 16 (1 - t).
  EXPECT_FLOAT_EQ(LensBlurStageOf(1920, 1080, 2.0f, 0.3f, 0, 0.0f).aspect, 32.0f / 9.0f);
  EXPECT_EQ(LensBlurStageOf(1920, 1080, 1.0f, 0.3f, 0, 1.0f).spacingBase, 4.0f);
  EXPECT_EQ(LensBlurStageOf(1920, 1080, 1.0f, 0.3f, 0, 0.5f).spacingBase, 12.0f);
}

TEST(LensBlurStageTest, AStageCollapsesWhenItsSpacingDropsBelowAPixel) {
  // S / 2^k < 1 with S = 20 B + 1: stage 1 below Blur 5, stage 2 below 15, stage 3 below 35;
  // stage 0 never. Blur 0 collapses every stage but leaves stage 0 its one centre ring.
  struct Case {
    double blur;
    bool collapsed[4];
  };
  const Case cases[] = {
      {0, {false, true, true, true}},      {4.9, {false, true, true, true}},
      {5, {false, false, true, true}},     {14.9, {false, false, true, true}},
      {15, {false, false, false, true}},   {30, {false, false, false, true}},
      {34.9, {false, false, false, true}}, {35, {false, false, false, false}},
      {100, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    const float B = float(c.blur / 100.0);
    for (int32_t stage = 0; stage < 4; ++stage) {
      const LensBlurStage s = LensBlurStageOf(1920, 1080, 1.0f, B, stage, 0.0f);
      SCOPED_TRACE(std::to_string(c.blur) + " stage " + std::to_string(stage));
      if (c.collapsed[stage]) {
        EXPECT_EQ(s.outer, 0.0f);
        EXPECT_EQ(s.spacing, 1.0f);
        EXPECT_EQ(s.divisor, 1.0f);
        EXPECT_EQ(s.rings, 1);
      } else {
        EXPECT_GE(s.spacing, 1.0f);
        EXPECT_GE(s.divisor, 1.0f);
      }
    }
  }
  // Blur 0: S = 1, one ring of one sample at the centre.
  const LensBlurStage zero = LensBlurStageOf(96, 54, 1.0f, 0.0f, 0, 0.0f);
  EXPECT_EQ(zero.spacingStart, 1.0f);
  EXPECT_EQ(zero.rings, 1);
  const LensBlurRing centre = LensBlurRingOf(zero, 0, 54, 0, 0.5f, 1.0f);
  EXPECT_EQ(centre.samples, 1);
  EXPECT_EQ(centre.batches, 1);
  EXPECT_EQ(centre.radius, 0.0f);
  // A stage number outside 0 to 3 spaces its samples a pixel apart with no divisor.
  const LensBlurStage other = LensBlurStageOf(1920, 1080, 1.0f, 1.0f, 7, 0.0f);
  EXPECT_EQ(other.spacing, 1.0f);
  EXPECT_EQ(other.divisor, 1.0f);
  EXPECT_EQ(other.rings, 162);
}

TEST(LensBlurRingTest, RingsOfTheFullHdFirstStage) {
  // Stage 0 at Blur 30 on 1920 x 1080 has 6 rings; f = i / 6, r0 = 0.045 f frame heights.
  const LensBlurStage s = LensBlurStageOf(1920, 1080, 1.0f, 0.3f, 0, 0.0f);
  struct Expected {
    int32_t ring, samples, batches;
  };
  // M = floor(1080 x r0 x 2 pi / 7): ring 1 at 8.1 px has 7 samples, ring 5 at 40.5 px has 36.
  const Expected expected[] = {{0, 1, 1},  {1, 7, 1},  {2, 14, 1},
                               {3, 21, 2}, {4, 29, 2}, {5, 36, 3}};
  for (const Expected& e : expected) {
    const LensBlurRing ring = LensBlurRingOf(s, 0, 1080, e.ring, 0.5f, 0.25f);
    EXPECT_EQ(ring.samples, e.samples) << e.ring;
    EXPECT_EQ(ring.batches, e.batches) << e.ring;
    EXPECT_FLOAT_EQ(ring.radius, 0.045f * e.ring / 6 * 0.25f) << "radius scale 0.25";
    EXPECT_FLOAT_EQ(ring.angleStep, float(-2 * Pi / e.samples));
  }
}

TEST(LensBlurRingTest, DiffractionWeighsTheRimInTheFirstStageOnly) {
  const LensBlurStage s0 = LensBlurStageOf(1920, 1080, 1.0f, 0.3f, 0, 0.0f);  // 6 rings
  // Diffraction 0.5: ring i weighs 0.5 (i / 6)^3 + 0.5, the last ring also (1 + 100 q^3) with
  // q = 0.5 / 20; the centre weighs 1 - 0.5.
  for (int32_t i = 0; i < 6; ++i) {
    const double f = i / 6.0;
    const double w0 = i == 5 ? 1 + 100 * std::pow(0.025, 3) : 1;
    EXPECT_NEAR(LensBlurRingOf(s0, 0, 1080, i, 0.5f, 1).weight, w0 * (0.5 * f * f * f + 0.5),
                1e-6)
        << i;
  }
  // Full diffraction leaves the centre out; none weighs every ring 1, the last one included.
  EXPECT_EQ(LensBlurRingOf(s0, 0, 1080, 0, 1.0f, 1).weight, 0.0f);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(LensBlurRingOf(s0, 0, 1080, i, 0.0f, 1).weight, 1.0f);
  // The later stages weigh every ring 1.
  const LensBlurStage s1 = LensBlurStageOf(1920, 1080, 1.0f, 0.3f, 1, 0.0f);
  for (int32_t i = 0; i < s1.rings; ++i)
    EXPECT_EQ(LensBlurRingOf(s1, 1, 1080, i, 1.0f, 1).weight, 1.0f) << i;
}

TEST(LensBlurRingTest, ASingleRingKeepsItsWeightAtFullDiffraction) {
  // Small frames and small blurs give stage 0 a single ring, the centre sample, which is also
  // the last ring. Weighed by the rim factor (1 - diffraction) it would count nothing at full
  // diffraction, and the resolve would divide 0 by 0; it keeps the last ring's 1 + 100 q^3.
  const LensBlurStage s = LensBlurStageOf(96, 54, 1.0f, 1.0f, 0, 0.0f);
  ASSERT_EQ(s.rings, 1);
  for (const float d : {0.0f, 0.5f, 1.0f}) {
    const double q = d / 20.0;
    EXPECT_NEAR(LensBlurRingOf(s, 0, 54, 0, d, 1).weight, 1 + 100 * q * q * q, 1e-6) << d;
  }
}

TEST(LensBlurBatchTest, TheLastBatchEnablesOnlyTheRingsLastSamples) {
  // Ring 5 of stage 0 above: 36 samples in batches of 16, 16 and 4.
  const LensBlurStage s = LensBlurStageOf(1920, 1080, 1.0f, 0.3f, 0, 0.0f);
  const LensBlurRing ring = LensBlurRingOf(s, 0, 1080, 5, 0.5f, 1.0f);
  const float turn = LensBlurIrisTurn(145.0f);
  float total = 0;
  std::vector<Point> offsets;
  for (int32_t j = 0; j < ring.batches; ++j) {
    const LensBlurBatch b = LensBlurBatchOf(ring, j, s.aspect, turn, 5, 0.25f);
    EXPECT_EQ(b.remaining, 36 - 16 * j);
    for (int32_t k = 0; k < LensBlurBatchSize; ++k) {
      const bool used = k < b.remaining;
      EXPECT_EQ(b.enable[k], used ? 1.0f : 0.0f) << j << " " << k;
      if (used) {
        offsets.push_back({b.addcoord[k][0], b.addcoord[k][1]});
      } else {
        // A slot not in use repeats the one before it.
        EXPECT_EQ(b.addcoord[k][0], b.addcoord[k - 1][0]);
        EXPECT_EQ(b.addcoord[k][1], b.addcoord[k - 1][1]);
      }
    }
    total = LensBlurAddBatchWeight(total, b.remaining, ring.weight);
  }
  EXPECT_FLOAT_EQ(total, 36 * ring.weight);
  // Sample m sits at angle -2 pi m / 36 on the iris outline, its x divided by A.
  ASSERT_EQ(offsets.size(), 36u);
  for (size_t m = 0; m < offsets.size(); ++m) {
    Point iris{NaN, NaN};
    LensBlurAperturePoint(5, ring.radius, float(-2 * Pi * m / 36), turn, &iris.x, &iris.y, 0.25f);
    EXPECT_NEAR(offsets[m].x, iris.x / s.aspect, 2e-7) << m;
    EXPECT_NEAR(offsets[m].y, iris.y, 2e-7) << m;
  }
}

TEST(LensBlurBatchTest, RadiusScaleZeroPutsEverySampleOnItsTexel) {
  const LensBlurStage s = LensBlurStageOf(1920, 1080, 1.0f, 1.0f, 0, 0.0f);
  for (int32_t i = 0; i < s.rings; ++i) {
    const LensBlurRing ring = LensBlurRingOf(s, 0, 1080, i, 0.5f, 0.0f);
    EXPECT_GE(ring.samples, 1);
    for (int32_t j = 0; j < ring.batches; ++j) {
      const LensBlurBatch b = LensBlurBatchOf(ring, j, s.aspect, 1.0f, 7, 0.6f);
      for (int32_t k = 0; k < LensBlurBatchSize; ++k) {
        ASSERT_EQ(b.addcoord[k][0], 0.0f);
        ASSERT_EQ(b.addcoord[k][1], 0.0f);
      }
    }
  }
}

TEST(LensBlurBatchTest, WeightAddsTheUsedSamplesOnly) {
  EXPECT_EQ(LensBlurAddBatchWeight(0, 40, 0.5f), 8.0f);   // a full batch: 16 w
  EXPECT_EQ(LensBlurAddBatchWeight(8, 3, 0.5f), 9.5f);    // the last 3
  EXPECT_EQ(LensBlurAddBatchWeight(0, 1, 0.0f), 0.0f);
}

// --- The RGB split's scales ----------------------------------------------------------------

TEST(LensBlurSplitScalesTest, GreenAndBlueShrinkWithTheSplit) {
  // 16:9 square pixels: the horizontal parts differ from 1 by 9/16 of the vertical ones.
  const LensBlurChannelScales none = LensBlurChannelScalesOf(1920, 1080, 1.0f, 0.0f);
  for (const float* scale : {none.red, none.green, none.blue}) {
    EXPECT_EQ(scale[0], 1.0f);
    EXPECT_EQ(scale[1], 1.0f);
  }
  const LensBlurChannelScales full = LensBlurChannelScalesOf(1920, 1080, 1.0f, 1.0f);
  EXPECT_EQ(full.red[0], 1.0f);
  EXPECT_EQ(full.red[1], 1.0f);
  EXPECT_FLOAT_EQ(full.green[1], 0.95f);
  EXPECT_FLOAT_EQ(full.blue[1], 0.9f);
  EXPECT_FLOAT_EQ(full.green[0], 1.0f - 0.05f * 9 / 16);
  EXPECT_FLOAT_EQ(full.blue[0], 1.0f - 0.1f * 9 / 16);
  const LensBlurChannelScales half = LensBlurChannelScalesOf(96, 54, 2.0f, 0.5f);  // A = 32/9
  EXPECT_FLOAT_EQ(half.green[1], 0.975f);
  EXPECT_FLOAT_EQ(half.blue[0], 1.0f - 0.05f * 9 / 32);
}

// --- Frame values ----------------------------------------------------------------------------

LensBlurParams Defaults() {
  LensBlurParams p{};
  p.blurAmount = 0.3f, p.highlights = 0.9f, p.split = 0.2f, p.dissolveTime = 0.4f;
  return p;
}

TEST(LensBlurFrameTest, BothClipsSwellInTheMiddleAndDissolveAroundIt) {
  const LensBlurParams p = Defaults();
  struct Case {
    float progress, e, blend;
  };
  // e = sin^2(pi p); the blend is a smoothstep over [0.3, 0.7].
  const Case cases[] = {{0.0f, 0, 0},
                        {0.25f, 0.5f, 0},
                        {0.3f, float(0.6545084971874737), 0},
                        {0.5f, 1, 0.5f},
                        {0.6f, float(0.9045084971874737), 0.84375f},
                        {0.75f, 0.5f, 1},
                        {1.0f, 0, 1}};
  for (const Case& c : cases) {
    const LensBlurFrameValues v = LensBlurFrameValuesAt(c.progress, 0, p);
    SCOPED_TRACE(c.progress);
    // At p = 1 the double sine leaves e at 1.5e-32: no offset, gain or split that a float shows.
    EXPECT_NEAR(v.radiusScale, 0.3f * c.e, 1e-7);
    EXPECT_NEAR(v.highlightAmount, 0.9f * c.e, 1e-7);
    EXPECT_NEAR(v.splitAmount, 0.2f * c.e, 1e-7);
    EXPECT_NEAR(v.blend, c.blend, 1e-6);
  }
  EXPECT_EQ(LensBlurFrameValuesAt(0.0f, 0, p).radiusScale, 0.0f);
  EXPECT_EQ(LensBlurFrameValuesAt(0.0f, 0, p).blend, 0.0f);
  EXPECT_LT(LensBlurFrameValuesAt(1.0f, 0, p).radiusScale, 1e-30f);
  EXPECT_EQ(LensBlurFrameValuesAt(1.0f, 0, p).blend, 1.0f);
  // The timeline's node flags alone change nothing.
  EXPECT_EQ(LensBlurFrameValuesAt(0.6f, 8 | 16, p).blend, LensBlurFrameValuesAt(0.6f, 0, p).blend);
}

TEST(LensBlurFrameTest, DissolveTimeSetsTheWindow) {
  LensBlurParams p = Defaults();
  p.dissolveTime = 0;  // a hard cut: p = 0.5 already shows clip B
  EXPECT_EQ(LensBlurFrameValuesAt(0.4999f, 0, p).blend, 0.0f);
  EXPECT_EQ(LensBlurFrameValuesAt(0.5f, 0, p).blend, 1.0f);
  p.dissolveTime = 1;  // Smoothstep(0, 1, p)
  for (const float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f})
    EXPECT_FLOAT_EQ(LensBlurFrameValuesAt(t, 0, p).blend, t * t * (3 - 2 * t)) << t;
}

TEST(LensBlurFrameTest, MissingClipAFadesOutFromTheStart) {
  LensBlurParams p = Defaults();
  const LensBlurFrameValues start = LensBlurFrameValuesAt(0.0f, MissingA, p);
  EXPECT_EQ(start.radiusScale, 0.3f);  // the full Blur at p = 0
  EXPECT_EQ(start.highlightAmount, 0.9f);
  EXPECT_EQ(start.splitAmount, 0.2f);
  EXPECT_EQ(start.blend, 0.0f);
  const LensBlurFrameValues quarter = LensBlurFrameValuesAt(0.25f, MissingA, p);
  EXPECT_FLOAT_EQ(quarter.radiusScale, 0.3f * 0.5625f);  // (1 - p)^2
  // The window [0, 0.4006]: p = 0.2003 is its middle.
  EXPECT_NEAR(LensBlurFrameValuesAt(0.2003f, MissingA, p).blend, 0.5f, 1e-5);
  const LensBlurFrameValues end = LensBlurFrameValuesAt(1.0f, MissingA, p);
  EXPECT_EQ(end.radiusScale, 0.0f);
  EXPECT_EQ(end.blend, 1.0f);
  // Dissolve Time 0: the window is Smoothstep(0, 0.001, p), clip B shows almost at once.
  p.dissolveTime = 0;
  EXPECT_NEAR(LensBlurFrameValuesAt(0.0005f, MissingA, p).blend, 0.5f, 1e-4);
  EXPECT_EQ(LensBlurFrameValuesAt(0.01f, MissingA, p).blend, 1.0f);
  // With both clips missing the rules of clip A's apply.
  EXPECT_EQ(LensBlurFrameValuesAt(0.0f, MissingA | MissingB, p).radiusScale, 0.3f);
}

TEST(LensBlurFrameTest, MissingClipBFadesInToTheEnd) {
  const LensBlurParams p = Defaults();
  const LensBlurFrameValues start = LensBlurFrameValuesAt(0.0f, MissingB, p);
  EXPECT_EQ(start.radiusScale, 0.0f);
  EXPECT_EQ(start.blend, 0.0f);
  EXPECT_FLOAT_EQ(LensBlurFrameValuesAt(0.5f, MissingB, p).radiusScale, 0.075f);  // B p^2
  EXPECT_FLOAT_EQ(LensBlurFrameValuesAt(0.5f, MissingB, p).splitAmount, 0.05f);
  EXPECT_NEAR(LensBlurFrameValuesAt(0.7997f, MissingB, p).blend, 0.5f, 1e-5);  // [0.5994, 1]
  const LensBlurFrameValues end = LensBlurFrameValuesAt(1.0f, MissingB, p);
  EXPECT_EQ(end.radiusScale, 0.3f);
  EXPECT_EQ(end.highlightAmount, 0.9f);
  EXPECT_EQ(end.blend, 1.0f);
}

// --- The parameter block -------------------------------------------------------------------

// The parameter block read from the parameters the plug-in itself declared.
class LensBlurParamsReadTest
    : public testing_support::ParamsReadTest<LensBlurParams, LensBlurReadParams> {
 protected:
  LensBlurParamsReadTest() : ParamsReadTest("AE_Kelda_Lens_Blur") {}
};

TEST_F(LensBlurParamsReadTest, DefaultsGiveTheDefaultBlockOnBothPaths) {
  for (const LensBlurParams& p : {ReadAe(), ReadGpu()}) {
    EXPECT_EQ(p.blurAmount, 0.3f);
    EXPECT_EQ(p.blades, 5);
    EXPECT_EQ(p.roundness, 0.25f);
    EXPECT_EQ(p.rotation, 145.0f);  // Rotation 55 + 90
    EXPECT_EQ(p.diffraction, 0.5f);
    EXPECT_EQ(p.highlights, 0.9f);
    EXPECT_EQ(p.split, 0.2f);
    EXPECT_EQ(p.dissolveTime, 0.4f);
    EXPECT_EQ(p.edgeBehavior, LensBlurEdgeMirrorRepeat);
    EXPECT_EQ(p.wrap, GLenum(GL_MIRRORED_REPEAT));
  }
}

TEST_F(LensBlurParamsReadTest, BladesRoundHalfAwayFromZeroAndRotationGainsAQuarterTurn) {
  struct Case {
    double blades;
    int32_t whole;
    PF_Fixed rotation;  // 16.16 degrees
    float degrees;
  };
  const Case cases[] = {{4.5, 5, 0, 90.0f},
                        {4.49, 4, 90 << 16, 180.0f},
                        {3, 3, -(30 << 16) - 32768, 59.5f},
                        {9.5, 10, 720 << 16, 810.0f}};
  for (const Case& c : cases) {
    params[LensBlurIrisBlades].u.fs_d.value = c.blades;
    params[LensBlurRotation].u.ad.value = c.rotation;
    for (const LensBlurParams& p : {ReadAe(), ReadGpu()}) {
      EXPECT_EQ(p.blades, c.whole) << c.blades;
      EXPECT_EQ(p.rotation, c.degrees) << c.rotation;
    }
  }
  // The rounding itself, both signs.
  EXPECT_EQ(LensBlurBladeCount(2.5), 3);
  EXPECT_EQ(LensBlurBladeCount(-2.5), -3);
  EXPECT_EQ(LensBlurBladeCount(-2.49), -2);
}

TEST_F(LensBlurParamsReadTest, EdgeBehaviourChoosesTheWrap) {
  const GLenum wraps[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};
  for (int32_t item = 1; item <= 4; ++item) {
    params[LensBlurEdgeBehavior].u.pd.value = item;
    for (const LensBlurParams& p : {ReadAe(), ReadGpu()}) {
      EXPECT_EQ(p.edgeBehavior, item - 1);
      EXPECT_EQ(p.wrap, wraps[item - 1]) << item;
    }
  }
  // A value outside the list (a damaged project) mirrors like the default.
  params[LensBlurEdgeBehavior].u.pd.value = 9;
  EXPECT_EQ(ReadAe().wrap, GLenum(GL_MIRRORED_REPEAT));
  params[LensBlurEdgeBehavior].u.pd.value = 0;
  EXPECT_EQ(ReadGpu().wrap, GLenum(GL_MIRRORED_REPEAT));
}

TEST_F(LensBlurParamsReadTest, SlidersArePercentages) {
  params[LensBlurBlur].u.fs_d.value = 100;
  params[LensBlurIrisRoundness].u.fs_d.value = 0;
  params[LensBlurDiffractionRings].u.fs_d.value = 12.5;
  params[LensBlurHighlights].u.fs_d.value = 33.3;
  params[LensBlurRgbSplit].u.fs_d.value = 100;
  params[LensBlurDissolveTime].u.fs_d.value = 0;
  for (const LensBlurParams& p : {ReadAe(), ReadGpu()}) {
    EXPECT_EQ(p.blurAmount, 1.0f);
    EXPECT_EQ(p.roundness, 0.0f);
    EXPECT_EQ(p.diffraction, 0.125f);
    EXPECT_EQ(p.highlights, float(33.3 / 100.0));
    EXPECT_EQ(p.split, 1.0f);
    EXPECT_EQ(p.dissolveTime, 0.0f);
  }
}

}  // namespace
