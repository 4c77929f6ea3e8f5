// The CPU band renderer of the effect-API path against the Cross and Film formulas.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effects/dissolve/dissolve_render.h"
#include "tests/dissolve/host_frame.h"
#include "tests/dissolve/reference.h"
#include "tests/dissolve/test_frames.h"

namespace {

// The lanes' pow is within one unit in the last place of powf; everything else is the same
// arithmetic in the same order, so Film stays within a few units of the formula.
constexpr float kFilmTolerance = 2e-6f;
// Prefilled into output frames so any float the renderer leaves unwritten still reads as this
// value and fails the comparison.
constexpr float kSentinel = -123.0f;
// Fills every third pixel in the small-frame cap test; capped frames must replace these pixels,
// and uncapped ones must keep them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

enum class Mode { Cross, Film };

// Supplies the parameter suffix in gtest's test names, so each BandRenderer test runs once as
// Cross and once as Film.
std::string ModeName(const ::testing::TestParamInfo<Mode>& info) {
  return info.param == Mode::Cross ? "Cross" : "Film";
}

// Renders the whole output frame as a single rect from (0, 0) and returns the run function's
// success flag, which every caller asserts.
bool Render(Mode mode, HostFrame& a, HostFrame& b, HostFrame& out, float q) {
  const DissolveRect rect = {0, 0, out.width, out.height};
  return mode == Mode::Cross ? DissolveRunCross(a.world, b.world, out.world, rect, q)
                             : DissolveRunFilm(a.world, b.world, out.world, rect, q);
}

// Converts both pixels to the reference type, runs the matching CPU formula and converts the
// result back, so the renderer is checked against the formula pixel by pixel.
DissolvePixel Expected(Mode mode, const DissolvePixel& a, const DissolvePixel& b, float q) {
  const reference::Pixel ra = ToReference(a), rb = ToReference(b);
  return FromReference(mode == Mode::Cross ? reference::CpuCross(ra, rb, q)
                                           : reference::CpuFilm(ra, rb, q));
}

// Cross is the same arithmetic as its reference, so it must match exactly; only Film gets
// kFilmTolerance.
float Tolerance(Mode mode) { return mode == Mode::Cross ? 0.0f : kFilmTolerance; }

// Clip A pixel and clip B pixel at (x, y): every sample against every other, then random ones.
struct Pictures {
  std::vector<DissolvePixel> a, b;
  int32_t width, height;
  // Pixel i pairs sample i / n in A with sample i % n in B, so the first n * n pixels cover every
  // ordered pair. With n = 3, i = 5 pairs samples[1] with samples[2]. Pixels past n * n take
  // random values from seeds 21 and 22, so A and B differ there. A picture smaller than n * n
  // covers only the leading pairs.
  Pictures(int32_t w, int32_t h) : width(w), height(h) {
    const std::vector<DissolvePixel> samples = SamplePixels();
    const std::vector<DissolvePixel> randomA = RandomPixels(w * h, -0.3f, 1.4f, 21);
    const std::vector<DissolvePixel> randomB = RandomPixels(w * h, -0.3f, 1.4f, 22);
    const size_t n = samples.size();
    for (int32_t i = 0; i < w * h; ++i) {
      const bool sampled = size_t(i) < n * n;
      a.push_back(sampled ? samples[i / n] : randomA[i]);
      b.push_back(sampled ? samples[i % n] : randomB[i]);
    }
  }
  // Copies the row-major vectors into the two frames through Set, so any row direction or pitch
  // the frames have is handled there.
  void Fill(HostFrame& fa, HostFrame& fb) const {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        fa.Set(x, y, a[y * width + x]);
        fb.Set(x, y, b[y * width + x]);
      }
  }
};

// Band k is requested with 100 * k as the second argument. Each of the first three bands holds
// height / 4 rows, rounded down, and the last band holds the rest. With height 10 that gives 2, 2,
// 2 and 4 rows. With height 3 the quarter is 0, so the first three bands are empty. Height 0
// leaves all four bands empty.
TEST(DissolveBandRows, QuartersRoundedDownWithTheRestInTheLastBand) {
  struct Case {
    int32_t height;
    DissolveRows bands[4];
  };
  const Case cases[] = {
      {10, {{0, 2}, {2, 4}, {4, 6}, {6, 10}}},
      {3, {{0, 0}, {0, 0}, {0, 0}, {0, 3}}},
      {1, {{0, 0}, {0, 0}, {0, 0}, {0, 1}}},
      {4, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
      {1081, {{0, 270}, {270, 540}, {540, 810}, {810, 1081}}},
      {0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 4; ++k) {
      const DissolveRows rows = DissolveBandRows(c.height, 100.0f * k);
      EXPECT_EQ(rows.begin, c.bands[k].begin) << "height " << c.height << " band " << k;
      EXPECT_EQ(rows.end, c.bands[k].end) << "height " << c.height << " band " << k;
    }
  }
}

class BandRenderer : public ::testing::TestWithParam<Mode> {};

// An n by n picture holds every sample pair once, and it is rendered at both ends of the progress
// and at two points between them.
TEST_P(BandRenderer, EveryPairOfSamplesFollowsTheFormula) {
  const Mode mode = GetParam();
  const int32_t n = int32_t(SamplePixels().size());
  const Pictures pictures(n, n);
  HostFrame a(n, n), b(n, n), out(n, n);
  pictures.Fill(a, b);
  for (float q : {0.0f, 0.3f, 0.5f, 1.0f}) {
    ASSERT_TRUE(Render(mode, a, b, out, q));
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x)
        ASSERT_TRUE(PixelsNear(out.Get(x, y),
                               Expected(mode, pictures.a[y * n + x], pictures.b[y * n + x], q),
                               Tolerance(mode)))
            << "q " << q << " x " << x << " y " << y;
  }
}

// Every output pixel is written (the sentinel is gone) with its own pixel pair's value, and
// nothing in the row padding is touched, whatever the height (band split) and the width
// (ragged ends of the four-pixel groups).
TEST_P(BandRenderer, WritesEveryPixelOfOddSizesAndNoPadding) {
  const Mode mode = GetParam();
  // Heights 1 and 3 give three empty bands before the last one. Widths 1, 7, 17 and 33 leave 1, 3,
  // 1 and 1 pixels after the last full group of four.
  for (int32_t height : {1, 3, 4, 10, 1081}) {
    for (int32_t width : {1, 7, 17, 33}) {
      SCOPED_TRACE(::testing::Message() << width << " x " << height);
      const Pictures pictures(width, height);
      HostFrame a(width, height), b(width, height, 1);
      HostFrame out(width, height, 3, false, kSentinel);
      pictures.Fill(a, b);
      ASSERT_TRUE(Render(mode, a, b, out, 0.6f));
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
          ASSERT_TRUE(
              PixelsNear(out.Get(x, y),
                         Expected(mode, pictures.a[y * width + x], pictures.b[y * width + x], 0.6f),
                         Tolerance(mode)))
              << "x " << x << " y " << y;
        // Rows hold four floats per pixel, so indices from 4 * width up to the pitch lie past the
        // last pixel and must still hold the sentinel.
        for (int32_t i = 4 * width; i < out.pitch; ++i)
          ASSERT_EQ(out.Row(y)[i], kSentinel) << "row " << y;
      }
    }
  }
}

// A world whose rows run upwards in memory holds the same picture as its positive twin, and
// renders the same; also when only some of the three worlds run upwards.
TEST_P(BandRenderer, NegativeRowBytesRenderTheSamePicture) {
  const Mode mode = GetParam();
  constexpr int32_t w = 9, h = 6;
  const Pictures pictures(w, h);
  HostFrame a(w, h), b(w, h), out(w, h);
  pictures.Fill(a, b);
  ASSERT_TRUE(Render(mode, a, b, out, 0.45f));

  // Bit 0 turns A upward, bit 1 turns B upward and bit 2 turns the output upward. Layout 0, with
  // all three downward, is the reference render made above, so the loop starts at 1.
  for (int layout = 1; layout < 8; ++layout) {
    SCOPED_TRACE(::testing::Message() << "upward: A " << (layout & 1) << " B " << (layout >> 1 & 1)
                                      << " output " << (layout >> 2 & 1));
    HostFrame ua(w, h, 1, layout & 1), ub(w, h, 0, layout & 2),
        uout(w, h, 2, layout & 4, kSentinel);
    pictures.Fill(ua, ub);
    ASSERT_TRUE(Render(mode, ua, ub, uout, 0.45f));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ASSERT_TRUE(PixelsNear(uout.Get(x, y), out.Get(x, y), 0.0f));
  }
}

// Inputs of another size than the output: what an input lacks reads as transparent black, and
// nothing outside an input is read (the frames' buffers end where the frames do).
TEST_P(BandRenderer, InputsOfAnotherSizeAreReadOnlyWithinThemselves) {
  const Mode mode = GetParam();
  constexpr int32_t w = 11, h = 9;
  // The picture is made four pixels larger each way so the "A larger" layout has source pixels.
  // Every lookup therefore uses pictures.width as the row stride, not w.
  const Pictures pictures(w + 4, h + 4);
  struct Layout {
    const char* what;
    int32_t aw, ah, bw, bh;
    bool upward;
  };
  const Layout layouts[] = {
      {"A smaller", w - 3, h - 2, w, h, false},
      {"B smaller and upward", w, h, w - 5, h - 4, true},
      {"A larger, B smaller", w + 4, h + 4, 2, 1, false},
      {"both one pixel", 1, 1, 1, 1, true},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    HostFrame a(l.aw, l.ah, 0, l.upward), b(l.bw, l.bh, 0, l.upward), out(w, h);
    for (int32_t y = 0; y < l.ah; ++y)
      for (int32_t x = 0; x < l.aw; ++x) a.Set(x, y, pictures.a[y * pictures.width + x]);
    for (int32_t y = 0; y < l.bh; ++y)
      for (int32_t x = 0; x < l.bw; ++x) b.Set(x, y, pictures.b[y * pictures.width + x]);
    ASSERT_TRUE(Render(mode, a, b, out, 0.7f));
    const DissolvePixel transparent = {0, 0, 0, 0};
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        // Where the output pixel lies outside an input, the expectation uses transparent black for
        // that input, matching what the renderer must read there.
        const bool inA = x < l.aw && y < l.ah, inB = x < l.bw && y < l.bh;
        const DissolvePixel pa = inA ? pictures.a[y * pictures.width + x] : transparent;
        const DissolvePixel pb = inB ? pictures.b[y * pictures.width + x] : transparent;
        ASSERT_TRUE(PixelsNear(out.Get(x, y), Expected(mode, pa, pb, 0.7f), Tolerance(mode)))
            << "x " << x << " y " << y;
      }
    }
  }
}

TEST_P(BandRenderer, ZeroAlphasGiveTransparentBlack) {
  const Mode mode = GetParam();
  // Row 0 has both alphas at zero; row 1 gives B full alpha.
  HostFrame a(5, 2), b(5, 2), out(5, 2, 0, false, kSentinel);
  for (int32_t x = 0; x < 5; ++x) {
    a.Set(x, 0, {0.3f, 0.6f, 0.9f, 0.0f});
    b.Set(x, 0, {0.8f, 0.2f, 0.4f, 0.0f});
    a.Set(x, 1, {0.3f, 0.6f, 0.9f, 0.0f});
    b.Set(x, 1, {0.8f, 0.2f, 0.4f, 1.0f});
  }
  // At q 0 only A counts, and A's alpha is zero in both rows, so every output pixel is expected to
  // be exact transparent black, colour channels included.
  ASSERT_TRUE(Render(mode, a, b, out, 0.0f));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_TRUE(PixelsNear(out.Get(x, y), {0, 0, 0, 0}, 0.0f)) << y;
}

INSTANTIATE_TEST_SUITE_P(Modes, BandRenderer, ::testing::Values(Mode::Cross, Mode::Film), ModeName);

// The colours lie outside [0, 1] on purpose. Cross must return them unclamped and bit-exact at q 0
// and q 1.
TEST(DissolveRunCross, ProgressEndsShowOneClipExactlyAndKeepValuesOutOfRange) {
  const DissolvePixel clipA = {1.5f, -0.25f, 0.3f, 0.8f}, clipB = {0.1f, 2.0f, 0.7f, 0.6f};
  HostFrame a(3, 1), b(3, 1), out(3, 1);
  for (int32_t x = 0; x < 3; ++x) a.Set(x, 0, clipA), b.Set(x, 0, clipB);
  ASSERT_TRUE(Render(Mode::Cross, a, b, out, 0.0f));
  // All three pixels hold the same pair; the check reads the last one.
  EXPECT_TRUE(PixelsNear(out.Get(2, 0), clipA, 0.0f));
  ASSERT_TRUE(Render(Mode::Cross, a, b, out, 1.0f));
  EXPECT_TRUE(PixelsNear(out.Get(2, 0), clipB, 0.0f));
}

TEST(DissolveRunFilm, ClampsColoursAboveOneBeforeTheGamma) {
  HostFrame a(1, 1), b(1, 1), out(1, 1);
  a.Set(0, 0, {1.5f, 0.5f, 0.25f, 1.0f});
  // At q 0 the output is A alone: red 1.5 is clamped to 1.0, while green and blue only pass
  // through the gamma round trip, hence the tolerance.
  ASSERT_TRUE(Render(Mode::Film, a, b, out, 0.0f));
  EXPECT_TRUE(PixelsNear(out.Get(0, 0), {1.0f, 0.5f, 0.25f, 1.0f}, kFilmTolerance));
}

// Two identical clips come back as the clip with its colours clamped, dark saturated pixels
// included: their hue survives the 2.2 gamma, where the chroma becomes tiny.
TEST(DissolveRunFilm, IdenticalClipsComeBackUnchanged) {
  std::vector<DissolvePixel> clip = {
      {0.0004f, 0.0f, 0.0004f, 1.0f}, {0.02f, 0.0f, 0.01f, 0.5f}, {0.0f, 0.03f, 0.0f, 1.0f},
      {0.3f, 0.6f, 0.9f, 1.0f},       {1.2f, 0.5f, -0.1f, 0.7f},  {0.5f, 0.5f, 0.5f, 0.2f},
  };
  const std::vector<DissolvePixel> random = RandomPixels(58, 0.0f, 1.0f, 31);
  clip.insert(clip.end(), random.begin(), random.end());
  // A zero alpha gives transparent black rather than the clip, so such pixels are given alpha 0.5
  // to keep the identity check meaningful.
  for (DissolvePixel& p : clip) p.w = p.w == 0.0f ? 0.5f : p.w;
  const int32_t w = int32_t(clip.size());
  HostFrame a(w, 1), b(w, 1), out(w, 1);
  for (int32_t x = 0; x < w; ++x) a.Set(x, 0, clip[x]), b.Set(x, 0, clip[x]);
  for (float q : {0.0f, 0.5f, 0.9f}) {
    ASSERT_TRUE(Render(Mode::Film, a, b, out, q));
    for (int32_t x = 0; x < w; ++x) {
      const DissolvePixel& p = clip[x];
      // Only the colour channels are clamped; alpha is expected unchanged.
      const DissolvePixel clamped = {reference::ClampUnit(p.x), reference::ClampUnit(p.y),
                                     reference::ClampUnit(p.z), p.w};
      EXPECT_TRUE(PixelsNear(out.Get(x, 0), clamped, 2e-6f)) << "q " << q << " pixel " << x;
    }
  }
}

// Only a frame of exactly 160 by 120 is capped, in either row direction; one extra column or row
// leaves every pixel as written.
TEST(DissolveCapSmallFrame, CapsTheSmallPreviewSizeOnly) {
  struct Case {
    int32_t width, height;
    bool upward;
    bool capped;
  };
  const Case cases[] = {{160, 120, false, true},
                        {160, 120, true, true},
                        {161, 120, false, false},
                        {160, 121, false, false}};
  const DissolvePixel bright = {1.0f, 2.0f, 0.95f, 1.5f}, dark = {0.1f, 0.89f, -1.0f, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << " x " << c.height << (c.upward ? " upward" : ""));
    // The output is prefilled with the sentinel so the padding check below can see any write past
    // the picture.
    HostFrame out(c.width, c.height, 2, c.upward, kSentinel);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        out.Set(x, y,
                (x + y) % 3 == 0   ? dark
                : (x + y) % 3 == 1 ? bright
                                   : DissolvePixel{kNaN, kNaN, kNaN, kNaN});
    DissolveCapSmallFrame(out.world);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const int kind = (x + y) % 3;
        DissolvePixel expected = kind == 0   ? dark
                                 : kind == 1 ? bright
                                             : DissolvePixel{kNaN, kNaN, kNaN, kNaN};
        // In a capped frame, the bright pixels and the NaN pixels both become {0.9, 0.9, 0.9, 1},
        // while the dark pixels keep their values.
        if (c.capped && kind == 1) expected = {0.9f, 0.9f, 0.9f, 1.0f};
        if (c.capped && kind == 2) expected = {0.9f, 0.9f, 0.9f, 1.0f};
        ASSERT_TRUE(PixelsNear(out.Get(x, y), expected, 0.0f)) << "x " << x << " y " << y;
      }
      // Capping must not write into the row padding either.
      for (int32_t i = 4 * c.width; i < out.pitch; ++i) ASSERT_EQ(out.Row(y)[i], kSentinel);
    }
  }
}

}  // namespace
