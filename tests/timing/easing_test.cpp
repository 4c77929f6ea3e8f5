/*
 * Checks the timing curves against fixed reference values and against properties that hold for
 * whole families of inputs. EaseBezier is tried with the default handles, with zero and equal
 * handles, and for monotonicity over a grid of handles. EaseOvershoot goes through a helper that
 * fixes all but t and the undershoot flag. EaseBounce is tried below one bounce, at one and at
 * six, and Smoothstep with equal, ordinary and reversed edges and NaN. Table-driven cases go
 * through ExpectCurve, where a tolerance of 0 demands exact equality.
 */
#include "framework/timing/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Zizo's default Ease In and Ease Out, as the callers pass them (/ 100).
constexpr float kDefaultIn = 0.32f;
constexpr float kDefaultOut = 1.0f;

struct CurveCase {
  const char* what;
  float t;
  float expected;
  float tolerance;  // 0: exact
};

void ExpectCurve(const CurveCase& c, float actual) {
  // Labels any failure with the case's description and t, since one loop runs every case.
  SCOPED_TRACE(::testing::Message() << c.what << " at t = " << c.t);
  if (c.tolerance == 0.0f)
    EXPECT_EQ(actual, c.expected);
  else
    EXPECT_NEAR(actual, c.expected, c.tolerance);
}

TEST(EaseBezier, DefaultHandlesHitReferenceValuesAndExtrapolateOutsideTheRange) {
  const CurveCase cases[] = {
      {"start", 0.0f, 0.0f, 0.0f},
      {"end", 1.0f, 1.0f, 0.0f},
      {"quarter", 0.25f, 0.506997f, 1e-6f},
      {"half", 0.5f, 0.866106f, 1e-6f},
      {"three quarters", 0.75f, 0.974340f, 1e-6f},
      {"before the start, along the first interval", -0.1f, 0.036028f, 1e-6f},
      {"after the end, along the first interval", 1.1f, 0.909311f, 1e-6f},
  };
  for (const CurveCase& c : cases) ExpectCurve(c, EaseBezier(c.t, kDefaultIn, kDefaultOut));
}

TEST(EaseBezier, ZeroHandlesGiveTheIdentityAndEqualHandlesAreSymmetric) {
  // Zero handles give the identity only to within 4e-6, not exactly; equal handles map 0.5 to 0.5.
  for (float t : {0.1f, 0.3f, 0.7f}) EXPECT_NEAR(EaseBezier(t, 0.0f, 0.0f), t, 4e-6f) << t;
  EXPECT_NEAR(EaseBezier(0.5f, 0.5f, 0.5f), 0.5f, 1e-6f);
}

// For handles in [0, 1] the curve is a monotone map of [0, 1] onto [0, 1]: a wrong interval
// search or interpolation shows up as a step back or a value outside.
TEST(EaseBezier, StaysMonotoneWithinTheUnitRangeForEveryHandle) {
  // Steps of 0.25 are exact in float, so each loop reaches 1.0 and runs five times, 25 handle
  // pairs in all.
  for (float in = 0.0f; in <= 1.0f; in += 0.25f) {
    for (float out = 0.0f; out <= 1.0f; out += 0.25f) {
      // Starting from 0 also checks that the first value is not negative.
      float previous = 0.0f;
      for (int i = 0; i <= 1000; ++i) {
        const float v = EaseBezier(i / 1000.0f, in, out);
        ASSERT_GE(v, previous) << "in " << in << " out " << out << " i " << i;
        ASSERT_LE(v, 1.0f);
        previous = v;
      }
    }
  }
}

// Fixes every argument but t and the last one, so the tests vary only those two.
float Overshoot(float t, float preventUndershoot) {
  return EaseOvershoot(t, 3.0f, 0.2f, 0.8f, 1.0f, preventUndershoot);
}

TEST(EaseOvershoot, ReferenceValuesWithAndWithoutUndershoot) {
  const CurveCase swinging[] = {
      {"start", 0.0f, 0.0f, 1e-6f},
      {"end", 1.0f, 1.0f, 0.0f},
      {"quarter", 0.25f, 0.384557f, 1e-6f},
      {"half", 0.5f, 0.922492f, 1e-6f},
      {"three quarters", 0.75f, 0.993372f, 1e-6f},
  };
  for (const CurveCase& c : swinging) ExpectCurve(c, Overshoot(c.t, 0.0f));

  const CurveCase lifted[] = {
      {"start", 0.0f, 0.0f, 1e-6f},
      {"end", 1.0f, 1.0f, 0.0f},
      {"three quarters, above 1", 0.75f, 1.006473f, 1e-6f},
  };
  // With the flag set the curve rises past 1 at t = 0.75: 1.006473, against 0.993372 without it.
  for (const CurveCase& c : lifted) ExpectCurve(c, Overshoot(c.t, 1.0f));
}

TEST(EaseOvershoot, PreventUndershootKeepsTheOscillationAtOrAboveOne) {
  // Only samples after the curve first reaches 1 are checked, since the rise before that is below
  // 1; the final expectation makes sure that point came.
  bool reached = false;
  for (int i = 0; i <= 2000; ++i) {
    const float v = Overshoot(i / 2000.0f, 1.0f);
    if (reached) {
      ASSERT_GE(v, 1.0f - 1e-6f) << "t " << i / 2000.0f;
    }
    reached = reached || v >= 1.0f;
  }
  EXPECT_TRUE(reached);
}

TEST(EaseBounce, FewerThanOneBounceIsFlat) {
  // A bounce count of 0.9, below one, gives exactly 0 at every t.
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) EXPECT_EQ(EaseBounce(t, 0.9f, 0.5f, 0.5f), 0.0f) << t;
}

TEST(EaseBounce, OneBounceIsAParabolaWhateverTheElasticity) {
  for (float elasticity : {0.0f, 0.12f, 0.7f, 1.0f}) {
    SCOPED_TRACE(elasticity);
    // Both values fit 1 − t²: 1 − 0.25 = 0.75 and 1 − 0.0625 = 0.9375, compared exactly for each
    // elasticity.
    EXPECT_EQ(EaseBounce(0.5f, 1.0f, 0.0f, elasticity), 0.75f);
    EXPECT_EQ(EaseBounce(0.25f, 1.0f, 0.0f, elasticity), 0.9375f);
  }
}

TEST(EaseBounce, SixBouncesReferenceValues) {
  const CurveCase cases[] = {
      {"start at height 1", 0.0f, 1.0f, 1e-6f},
      {"quarter", 0.25f, 0.736129f, 1e-6f},
      {"half", 0.5f, 0.018212f, 1e-6f},
      {"landed", 1.0f, 0.0f, 1e-6f},
  };
  // Starts at height 1 and is at rest on 0 at t = 1.
  for (const CurveCase& c : cases) ExpectCurve(c, EaseBounce(c.t, 6.0f, 0.0f, 0.12f));
}

TEST(Smoothstep, EqualEdgesGiveOneEverywhere) {
  // Equal edges give 1 even for x below them.
  for (float x : {-5.0f, 0.4f, 0.5f, 0.6f, 7.0f}) EXPECT_EQ(Smoothstep(0.5f, 0.5f, x), 1.0f) << x;
}

TEST(Smoothstep, MidpointAndClampedEnds) {
  // 0.5 lies midway between 0.3 and 0.7; any x at or past an edge gives exactly 0 or 1.
  EXPECT_EQ(Smoothstep(0.3f, 0.7f, 0.5f), 0.5f);
  for (float x : {0.3f, 0.0f, -1.0f}) EXPECT_EQ(Smoothstep(0.3f, 0.7f, x), 0.0f) << x;
  for (float x : {0.7f, 1.0f, 9.0f}) EXPECT_EQ(Smoothstep(0.3f, 0.7f, x), 1.0f) << x;
  // Reversed edges step downwards.
  EXPECT_EQ(Smoothstep(0.7f, 0.3f, 0.3f), 1.0f);
  EXPECT_EQ(Smoothstep(0.7f, 0.3f, 0.7f), 0.0f);
}

TEST(Smoothstep, NaNPassesThroughTheClamp) {
  // A NaN input is not forced into [0, 1]; it comes out as NaN.
  EXPECT_TRUE(std::isnan(Smoothstep(0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
