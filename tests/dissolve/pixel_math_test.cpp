// The per-pixel arithmetic that the CPU renderer and the CUDA kernel share, run on the host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/dissolve/dissolve_lanes.h"
#include "effects/dissolve/dissolve_pixel.h"
#include "tests/dissolve/reference.h"
#include "tests/dissolve/test_frames.h"

namespace {

// A quiet NaN, used to check that NaN passes through the conversions and lanes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(DissolveRgbToHsv, PrimariesMixturesGreysAndClamping) {
  struct Case {
    const char* what;
    DissolvePixel bgra;
    DissolveHsv expected;
  };
  // The pixels are BGRA and expected reads {v, s, h, alpha}. Worked case: {-1, 0.5, 1.5, 2} clamps
  // to B 0, G 0.5, R 1, giving V 1, S (1 - 0) / 1 = 1 and hue 60 x (0.5 - 0) / 1 = 30, while alpha
  // 2 passes through.
  const Case cases[] = {
      {"red", {0, 0, 1, 0.5f}, {1, 1, 0, 0.5f}},
      {"green", {0, 1, 0, 1}, {1, 1, 120, 1}},
      {"blue", {1, 0, 0, 1}, {1, 1, 240, 1}},
      {"yellow", {0, 1, 1, 1}, {1, 1, 60, 1}},
      {"magenta, hue wrapped below 0", {1, 0, 1, 1}, {1, 1, 300, 1}},
      {"black", {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0, 0, 1}},
      {"colours clamped, alpha not", {-1, 0.5f, 1.5f, 2}, {1, 1, 30, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DissolveHsv hsv = DissolveRgbToHsv(c.bgra);
    EXPECT_FLOAT_EQ(hsv.v, c.expected.v);
    EXPECT_FLOAT_EQ(hsv.s, c.expected.s);
    EXPECT_FLOAT_EQ(hsv.h, c.expected.h);
    // Alpha must come through untouched, so it is compared exactly while the colour fields get
    // EXPECT_FLOAT_EQ's few-ulp allowance.
    EXPECT_EQ(hsv.alpha, c.expected.alpha);
  }
}

// The hue is reset only where the saturation, not the absolute chroma, is negligible, so a dark
// saturated colour keeps its hue through the gamma steps.
TEST(DissolveRgbToHsv, DarkSaturatedColoursKeepTheirHueAndNearGreysLoseIt) {
  // Chroma 0.0004 over V 0.0004 gives S 1, so the hue stays at 300 despite the tiny chroma.
  const DissolveHsv dark = DissolveRgbToHsv(DissolvePixel{0.0004f, 0.0f, 0.0004f, 1.0f});
  EXPECT_FLOAT_EQ(dark.h, 300.0f);
  EXPECT_FLOAT_EQ(dark.s, 1.0f);

  // Chroma 0.00004 over V 0.50004 gives S of about 8e-5: S stays above 0 but the hue is reset to
  // 0.
  const DissolveHsv nearGrey = DissolveRgbToHsv(DissolvePixel{0.5f, 0.50004f, 0.5f, 1.0f});
  EXPECT_GT(nearGrey.s, 0.0f);
  EXPECT_EQ(nearGrey.h, 0.0f);
}

// A NaN colour comes back NaN through both conversions instead of turning into a number, and alpha
// is unaffected.
TEST(DissolveRgbToHsv, NaNColourStaysNaN) {
  const DissolveHsv hsv = DissolveRgbToHsv(DissolvePixel{kNaN, kNaN, kNaN, 1.0f});
  const DissolvePixel back = DissolveHsvToRgb(hsv);
  EXPECT_TRUE(std::isnan(back.x) && std::isnan(back.y) && std::isnan(back.z));
  EXPECT_EQ(back.w, 1.0f);
}

TEST(DissolveHsvToRgb, EverySectorAndTheOnesOutside) {
  struct Case {
    float hue;
    DissolvePixel expected;  // of V 1, S 1
  };
  // At V 1 and S 1, hue 30 gives R 1 and G 0.5 in BGRA; both 360 and -60 must give pure red.
  const Case cases[] = {
      {0, {0, 0, 1, 1}},      {30, {0, 0.5f, 1, 1}},  {90, {0, 1, 0.5f, 1}},
      {150, {0.5f, 1, 0, 1}}, {210, {1, 0.5f, 0, 1}}, {270, {1, 0, 0.5f, 1}},
      {330, {0.5f, 0, 1, 1}}, {360, {0, 0, 1, 1}},    {-60, {0, 0, 1, 1}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(PixelsNear(DissolveHsvToRgb(DissolveHsv{1, 1, c.hue, 1}), c.expected, 1e-6f))
        << "hue " << c.hue;
}

TEST(DissolveHsvToRgb, RoundTripRestoresInRangeColours) {
  for (const DissolvePixel& p : RandomPixels(2000, 0.0f, 1.0f, 7)) {
    // Only in-range colours can round-trip, since DissolveRgbToHsv clamps the others.
    ASSERT_TRUE(PixelsNear(DissolveHsvToRgb(DissolveRgbToHsv(p)), p, 1e-6f))
        << p.x << " " << p.y << " " << p.z;
  }
}

TEST(DissolveKernelCross, MatchesItsFusedFormulaOnEveryPairOfSamples) {
  for (float q : {0.0f, 0.3f, 0.5f, 1.0f}) {
    for (const DissolvePixel& a : SamplePixels()) {
      for (const DissolvePixel& b : SamplePixels()) {
        const DissolvePixel expected =
            FromReference(reference::KernelCross(ToReference(a), ToReference(b), q));
        // Cross must reproduce its reference bit for bit, on every pair of sample pixels and at
        // four values of q.
        ASSERT_TRUE(PixelsNear(DissolveKernelCross(a, b, q), expected, 0.0f)) << "q " << q;
      }
    }
  }
}

TEST(DissolveKernelCross, ZeroAlphasGiveTransparentBlackAndOneAbsentClipGivesTheOther) {
  const DissolvePixel transparent = {0, 0, 0, 0};
  const DissolvePixel clip = {0.2f, 0.4f, 0.6f, 1.0f};
  // With both alphas 0 the result is exact zeros whatever the colours. With one clip transparent,
  // the other's colour comes through unchanged and alpha is its share: q 0.25 gives 0.25 for B and
  // 0.75 for A.
  EXPECT_TRUE(PixelsNear(DissolveKernelCross({0.3f, 0.3f, 0.3f, 0}, {0.9f, 0.1f, 0.5f, 0}, 0.4f),
                         transparent, 0.0f));
  EXPECT_TRUE(
      PixelsNear(DissolveKernelCross(transparent, clip, 0.25f), {0.2f, 0.4f, 0.6f, 0.25f}, 1e-7f));
  EXPECT_TRUE(
      PixelsNear(DissolveKernelCross(clip, transparent, 0.25f), {0.2f, 0.4f, 0.6f, 0.75f}, 1e-7f));
}

TEST(DissolveKernelFilm, MatchesItsFormulaOnEveryPairOfSamples) {
  for (float q : {0.0f, 0.3f, 0.5f, 1.0f}) {
    for (const DissolvePixel& a : SamplePixels()) {
      for (const DissolvePixel& b : SamplePixels()) {
        const DissolvePixel expected =
            FromReference(reference::KernelFilm(ToReference(a), ToReference(b), q));
        // Film is allowed 2e-6 against its reference, where cross must match exactly.
        ASSERT_TRUE(PixelsNear(DissolveKernelFilm(a, b, q), expected, 2e-6f)) << "q " << q;
      }
    }
  }
}

// In range the kernel's labelling of x as red and the CPU's clamping change nothing.
TEST(DissolveKernelFilm, EqualsTheCpuFilmOnInRangeColours) {
  const std::vector<DissolvePixel> as = RandomPixels(500, 0.0f, 1.0f, 11);
  const std::vector<DissolvePixel> bs = RandomPixels(500, 0.0f, 1.0f, 12);
  for (size_t i = 0; i < as.size(); ++i)
    ASSERT_TRUE(PixelsNear(DissolveKernelFilm(as[i], bs[i], 0.4f),
                           DissolveFilmPixel(as[i], bs[i], 0.4f), 2e-6f))
        << i;
}

// A colour of 2 sets the pair's range to [0, 2]: everything is halved before the HSV steps and
// doubled after, instead of clamped.
TEST(DissolveKernelFilm, OutOfRangeColourScalesThePairInsteadOfClamping) {
  // The largest channel of the pair, 2, sets the range to [0, 2], so the halved pair (alphas
  // included), blended and then doubled, must give the same result at tolerance 0. Alpha is 0.7 x
  // 1 + 0.3 x 0.8 = 0.94.
  const DissolvePixel a = {2.0f, 0.5f, 1.2f, 1.0f}, b = {0.3f, 0.9f, 0.1f, 0.8f};
  const DissolvePixel halfA = {1.0f, 0.25f, 0.6f, 0.5f}, halfB = {0.15f, 0.45f, 0.05f, 0.4f};
  const DissolvePixel half = DissolveKernelFilm(halfA, halfB, 0.3f);
  EXPECT_TRUE(PixelsNear(DissolveKernelFilm(a, b, 0.3f),
                         {2 * half.x, 2 * half.y, 2 * half.z, 2 * half.w}, 0.0f));
  EXPECT_NEAR(DissolveKernelFilm(a, b, 0.3f).w, 0.7f * 1.0f + 0.3f * 0.8f, 1e-6f);
}

TEST(DissolveKernelFilm, ZeroAlphasInRangeGiveTransparentBlack) {
  EXPECT_TRUE(PixelsNear(DissolveKernelFilm({0.3f, 0.6f, 0.9f, 0}, {0.5f, 0.1f, 0.2f, 0}, 0.5f),
                         {0, 0, 0, 0}, 0.0f));
}

// --- The CPU renderer's lanes ---------------------------------------------------------------

int UlpDistance(float a, float b) {
  // For two non-negative floats, the difference of their bit patterns read as signed integers
  // counts the floats between them.
  const int32_t ia = int32_t(Bits(a)), ib = int32_t(Bits(b));
  return ia > ib ? ia - ib : ib - ia;
}

TEST(DissolveLanesPow, WithinOneUlpOfPowfAcrossTheUnitInterval) {
  const float one = 1.0f;
  // last is the bit pattern of 1.0, so the loop covers +0 through 1 in steps of 61 patterns.
  const uint32_t last = Bits(one);
  for (float e : {kDissolveGammaIn, kDissolveGammaOut}) {
    int worst = 0;
    float worstX = 0.0f;
    // Every 61st float in [0, 1], subnormals included, four to a call.
    for (uint32_t bits = 0; bits <= last; bits += 4 * 61) {
      float x[4];
      for (int l = 0; l < 4; ++l) {
        // min holds the final call's later lanes at 1.0, so no lane goes past 1.
        const uint32_t b = std::min(bits + 61u * l, last);
        std::memcpy(&x[l], &b, sizeof b);
      }
      const DissolveLanes result = DissolveLanesPow(DissolveLanes{x[0], x[1], x[2], x[3]}, e);
      for (int l = 0; l < 4; ++l) {
        // Compared against std::pow with the same float exponent; the worst distance and its x are
        // kept for the message.
        const int d = UlpDistance(result[l], std::pow(x[l], e));
        if (d > worst) worst = d, worstX = x[l];
      }
    }
    EXPECT_LE(worst, 1) << "exponent " << e << " at x = " << worstX;
  }
}

TEST(DissolveLanesPow, ZeroOneAndNaNAreExact) {
  // Lanes 0, 1 and NaN must come back exactly at exponent 2.2; lane 3 is not checked.
  const DissolveLanes result = DissolveLanesPow(DissolveLanes{0.0f, 1.0f, kNaN, 0.25f}, 2.2f);
  EXPECT_EQ(result[0], 0.0f);
  EXPECT_EQ(result[1], 1.0f);
  EXPECT_TRUE(std::isnan(result[2]));
}

TEST(DissolveLanesFloor, MatchesFloorfAndLeavesNaNToTheFraction) {
  // The 0.125 steps land on integers and on negative fractions, where floor differs from
  // truncation: floor(-0.125) is -1, not 0.
  for (float v = -8.0f; v <= 8.0f; v += 0.125f) {
    const DissolveLanes f = DissolveLanesFloor(DissolveLanes{v, -v, v + 0.0625f, 6.0f});
    EXPECT_EQ(f[0], std::floor(v));
    EXPECT_EQ(f[1], std::floor(-v));
    EXPECT_EQ(f[2], std::floor(v + 0.0625f));
    EXPECT_EQ(f[3], 6.0f);
  }
  const DissolveLanes nan = {kNaN, kNaN, kNaN, kNaN};
  // For NaN only the fraction v - floor(v) must be NaN, whatever floor itself returns.
  EXPECT_TRUE(std::isnan((nan - DissolveLanesFloor(nan))[0]));
}

}  // namespace
