// Lens Blur's three passes on a real context: the bokeh pass's uniforms and weights (through a
// recording function table), the iris shape it spreads a point into, its stages reproducing
// their source at radius 0; the highlight mix's dissolve and gain, written premultiplied; the RGB
// split's division, inverse gain and channel scales; the build failures; and a chain that leaves
// only its output.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/common/filter_passes.h"
#include "effects/common/motion_blur_resolve_alt.h"
#include "effects/lens_blur/lens_blur_bokeh.h"
#include "effects/lens_blur/lens_blur_params.h"
#include "effects/lens_blur/lens_blur_passes.h"
#include "effects/lens_blur/lens_blur_render.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_recording.h"

namespace {

constexpr double Pi = 3.141592653589793;
constexpr int32_t W = 96, H = 54;

using namespace testing_support;

// The gain of the highlight mix for brightness x at amount c, worked out in double.
double Raised(double x, double c) {
  const double knee = 0.6, white = std::pow(64.0, c);
  if (c == 0 || x <= knee) return x;
  if (x > 1) return x * white;
  const double k = 1 - (1 - knee) / (white - knee), u = (x - knee) / (1 - knee);
  return knee + (1 - knee) * u / (1 - k * u);
}

class LensBlurPassTest : public GlTest {
 protected:
  void TearDown() override {
    for (int record = 0; record < SlotRecordCount; ++record)
      if (slots[0].records[record].program)
        DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    GlTest::TearDown();
  }

  // A w x h float texture whose texel (x, y) is pixel(x, y).
  uint32_t Picture(int32_t w, int32_t h, const std::function<std::vector<float>(int, int)>& pixel,
                   GLenum filter = GL_LINEAR, GLenum wrap = GL_CLAMP_TO_EDGE) {
    std::vector<float> pixels;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const std::vector<float> p = pixel(x, y);
        pixels.insert(pixels.end(), p.begin(), p.end());
      }
    return FloatTexture(w, h, pixels, filter, wrap);
  }
  uint32_t Plain(const std::vector<float>& rgba, GLenum filter = GL_LINEAR) {
    return PlainTexture(4, 4, rgba, filter, GL_CLAMP_TO_EDGE);
  }

  RenderErrorCode Bokeh(uint32_t flags, uint32_t source, uint32_t target, int32_t w, int32_t h,
                        float blur, float radiusScale, float rotation, int32_t blades,
                        float roundness, int32_t stage, float diffraction, float* total,
                        float spacingBias = 0.0f) {
    return LensBlurBokehPass(slots, 0, &slots[0].records[LensBlurBokehRecord], flags, source,
                             target, w, h, 1.0f, 0.5f, blur, radiusScale, rotation, blades,
                             roundness, stage, diffraction, spacingBias, total);
  }
  RenderErrorCode Resolve(uint32_t flags, uint32_t source, uint32_t target, int32_t w, int32_t h,
                          float samples) {
    return MotionBlurResolveAltPass(slots, 0, &slots[0].records[LensBlurResolveRecord], flags,
                                    source, target, w, h, 0.5f, 1.0f, samples);
  }
  RenderErrorCode Mix(uint32_t flags, uint32_t a, uint32_t b, uint32_t target, float blend,
                      float highlights) {
    return LensBlurHighlightMixPass(slots, 0, &slots[0].records[LensBlurHighlightMixRecord],
                                    flags, a, b, target, W, H, 1.0f, 0.5f, blend, highlights);
  }
  RenderErrorCode Split(uint32_t flags, uint32_t source, uint32_t target, float c, float split,
                        float steps, bool blueInRed = false) {
    return LensBlurRgbSplitPass(slots, 0, &slots[0].records[LensBlurRgbSplitRecord], flags,
                                source, target, W, H, 1.0f, c, split, steps, blueInRed);
  }

  // Runs `draw` with the recording table in the slot.
  template <typename Draw>
  GlRecording Record(Draw draw) {
    GlRecorder recorder(slots[0].functions,
                        kRecordUniform1f | kRecordUniform2f |
                        kRecordDrawBuffers | kRecordBlendEquation);
    draw();
    GlRecording r = recorder.Finish();
    return r;
  }

};

float At(const std::vector<float>& c, int32_t w, int32_t x, int32_t y, int ch) {
  return c[(size_t(y) * w + x) * 4 + ch];
}

// --- Bokeh -----------------------------------------------------------------------------------

TEST_F(LensBlurPassTest, BokehSetsOneWeightPerRingAndSixteenSlotsPerBatch) {
  // Stage 0 of a 1920 x 1080 frame at Blur 30 and Diffraction 0.5: six rings of 1, 7, 14, 21,
  // 29 and 36 samples, in 1, 1, 1, 2, 2 and 3 batches.
  const uint32_t source = Plain({0.5f, 0.5f, 0.5f, 1});
  const uint32_t target = FloatTarget(W, H);
  float total = -1;
  const GlRecording r = Record([&] {
    EXPECT_EQ(Bokeh(PassBuild | PassDraw, source, target, 1920, 1080, 0.3f, 0.3f, 145.0f, 5,
                    0.25f, 0, 0.5f, &total),
              0);
  });
  EXPECT_EQ(r.drawBuffers, (std::vector<std::vector<GLenum>>{{GL_COLOR_ATTACHMENT0_EXT}}));
  EXPECT_EQ(r.blendEquations, (std::vector<GLenum>{GL_FUNC_ADD}));

  const int32_t samples[] = {1, 7, 14, 21, 29, 36};
  double expectedTotal = 0;
  size_t at = 0;
  for (int32_t ring = 0; ring < 6; ++ring) {
    const double f = ring / 6.0;
    const double w0 = ring == 5 ? 1 + 100 * std::pow(0.5 / 20, 3) : 1;
    const double w = w0 * (0.5 * f * f * f + 0.5);
    expectedTotal += samples[ring] * w;
    ASSERT_LT(at, r.uniforms.size());
    EXPECT_EQ(UniformName(slots[0], LensBlurBokehRecord, r.uniforms[at].location),
              "difractionring");
    EXPECT_NEAR(r.uniforms[at].values[0], w, 1e-6) << ring;
    ++at;
    for (int32_t left = samples[ring]; left > 0; left -= 16) {
      // Each batch: addcoord then enable, slot by slot; the slots past the ring's end are off.
      for (int32_t k = 1; k <= 16; ++k, at += 2) {
        ASSERT_LT(at + 1, r.uniforms.size());
        EXPECT_EQ(UniformName(slots[0], LensBlurBokehRecord, r.uniforms[at].location),
                  "addcoord" + std::to_string(k));
        EXPECT_EQ(UniformName(slots[0], LensBlurBokehRecord, r.uniforms[at + 1].location),
                  "enable" + std::to_string(k));
        EXPECT_EQ(r.uniforms[at + 1].values[0], k <= left ? 1.0f : 0.0f) << ring << " " << k;
      }
    }
  }
  EXPECT_EQ(at, r.uniforms.size());
  EXPECT_NEAR(total, expectedTotal, 1e-4);
  // The outer ring's first sample (the first of its three batches of 32 calls) reads from a point
  // of the iris outline 40.5 x 0.3 pixels out, its x divided by A = 16/9: in pixels it lies
  // between the iris's inscribed and outer radius.
  const UniformCall& first = r.uniforms[r.uniforms.size() - 3 * 32];
  const double px = first.values[0] * 1920, py = first.values[1] * 1080;
  EXPECT_LE(std::hypot(px, py), 40.5 * 0.3 + 1e-3);
  EXPECT_GE(std::hypot(px, py), 40.5 * 0.3 * std::cos(Pi / 5) - 1e-3);
  // Blending is off again and the program stays in use.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(uint32_t(current), slots[0].records[LensBlurBokehRecord].program);
}

TEST_F(LensBlurPassTest, FlagsZeroTouchNothing) {
  float total = 7;
  const GlRecording r = Record([&] {
    EXPECT_EQ(Bokeh(0, 0, 0, W, H, 1, 1, 0, 5, 0, 0, 0, &total), 0);
    EXPECT_EQ(Mix(0, 0, 0, 0, 0.5f, 1), 0);
    EXPECT_EQ(Split(0, 0, 0, 1, 1, 1), 0);
  });
  EXPECT_TRUE(r.uniforms.empty());
  EXPECT_TRUE(r.drawBuffers.empty());
  EXPECT_EQ(total, 7.0f);
  for (const int record : {LensBlurBokehRecord, LensBlurHighlightMixRecord, LensBlurRgbSplitRecord})
    EXPECT_EQ(slots[0].records[record].program, 0u);
}

TEST_F(LensBlurPassTest, AtRadiusZeroEveryStageReproducesItsSource) {
  // Every sample on its own texel: the weighted sum over its weight is the texel, for every
  // stage, the full ring and sample counts still drawn and counted.
  const uint32_t source = Picture(W, H, [](int x, int y) {
    return std::vector<float>{x / 95.0f, y / 53.0f, float((x * 7 + y * 3) % 11) / 10.0f,
                              (x + y) % 5 == 0 ? 0.5f : 1.0f};
  });
  const std::vector<float> expected = [&] {
    FloatTarget(W, H);
    EXPECT_EQ(Resolve(PassBuild | PassDraw, source, textures.back(), W, H, 1.0f), 0);
    return ReadRgba(W, H);
  }();
  const uint32_t accumulation = FloatTarget(W, H);
  const uint32_t resolved = FloatTarget(W, H);
  ASSERT_EQ(Bokeh(PassBuild, 0, 0, W, H, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  for (const float blur : {0.0f, 0.3f, 1.0f}) {
    for (int32_t stage = 0; stage < 4; ++stage) {
      float total = 0;
      ASSERT_EQ(Bokeh(PassDraw, source, accumulation, W, H, blur, 0.0f, 145, 5, 0.25f, stage,
                      1.0f, &total),
                0);
      EXPECT_GT(total, 0.0f);
      ASSERT_EQ(Resolve(PassDraw, accumulation, resolved, W, H, total), 0);
      const std::vector<float> got = ReadRgba(W, H);
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], expected[i], 1e-6f * std::max(1.0f, expected[i]))
            << blur << " stage " << stage << " at " << i / 4;
    }
  }
}

TEST_F(LensBlurPassTest, APointSpreadsIntoTheIrisTurnedByTheRotation) {
  // One lit texel spread by stage 0 with a spacing bias of 1 (D = 4, S = 5 at full blur) on a
  // 240 x 180 frame: 5 rings out to 0.8 x 27 = 21.6 pixels. A sample at offset o lights the
  // pixel o before the point, so the spread is the iris turned half a turn. Rotation -45 puts
  // the corners of a three-bladed iris at 0, 120 and 240 degrees: the spread reaches the full
  // radius to the left (opposite the corner at 0) and half of it to the right, where the edge
  // opposite the corners at 120 and 240 passes. A round iris reaches as far either way.
  const int32_t w = 240, h = 180;
  const uint32_t point = Picture(w, h, [&](int x, int y) {
    const float v = x == w / 2 && y == h / 2 ? 1.0f : 0.0f;
    return std::vector<float>{v, v, v, v};
  });
  const uint32_t target = FloatTarget(w, h);
  ASSERT_EQ(Bokeh(PassBuild, 0, 0, w, h, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  struct Case {
    float roundness;
    double left, right;
  };
  const double r = 0.8 * 27;
  for (const Case c : {Case{0.0f, r, r / 2}, Case{1.0f, r, r}}) {
    float total = 0;
    ASSERT_EQ(Bokeh(PassDraw, point, target, w, h, 1.0f, 1.0f, -45.0f, 3, c.roundness, 0, 0.0f,
                    &total, 1.0f),
              0);
    const std::vector<float> spread = ReadRgba(w, h);
    double sum = 0, left = 0, right = 0, up = 0, down = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const float v = At(spread, w, x, y, 0);
        sum += v;
        if (v <= 1e-4f) continue;
        left = std::max(left, double(w / 2 - x)), right = std::max(right, double(x - w / 2));
        up = std::max(up, double(y - h / 2)), down = std::max(down, double(h / 2 - y));
      }
    SCOPED_TRACE(c.roundness);
    // Every sample's bilinear read of the point adds up to its weight.
    EXPECT_NEAR(sum, total, 1e-3 * total);
    EXPECT_NEAR(left, c.left, 1.5);
    EXPECT_NEAR(right, c.right, 1.5);
    EXPECT_NEAR(up, down, 1.5) << "symmetric about the horizontal";
  }
}

// --- Highlight mix ---------------------------------------------------------------------------

// The clips mix weighted by their alpha and the mix is written premultiplied: a quarter of the way
// from opaque A to half-transparent B it is 3/4 A + 1/4 x 1/2 B in colour, 7/8 in alpha.
TEST_F(LensBlurPassTest, MixDissolvesExactlyAtBothEnds) {
  const uint32_t a = Plain({0.1f, 0.7f, 0.3f, 1}, GL_NEAREST);
  const uint32_t b = Plain({0.9f, 0.2f, 0.6f, 0.5f}, GL_NEAREST);
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Mix(PassBuild, 0, 0, 0, 0, 0), 0);
  struct Case {
    float blend;
    std::vector<float> expected;
  };
  auto quarter = [](double x, double y) { return float(0.75 * x + 0.125 * y); };
  const Case cases[] = {
      {0.0f, {0.1f, 0.7f, 0.3f, 1}},
      {1.0f, {0.9f * 0.5f, 0.2f * 0.5f, 0.6f * 0.5f, 0.5f}},
      {0.25f, {quarter(0.1, 0.9), quarter(0.7, 0.2), quarter(0.3, 0.6), 0.875f}}};
  for (const Case& c : cases) {
    const GlRecording r = Record([&] { EXPECT_EQ(Mix(PassDraw, a, b, target, c.blend, 0), 0); });
    EXPECT_EQ(UniformNames(slots[0], LensBlurHighlightMixRecord, r.uniforms),
              (std::vector<std::string>{"highlights", "blend"}));
    ASSERT_EQ(r.uniforms.size(), 2u);
    EXPECT_EQ(r.uniforms[1].values[0], c.blend);
    const std::vector<float> out = ReadRgba(W, H);
    for (size_t i = 0; i < out.size(); ++i) {
      if (c.blend == 0.0f || c.blend == 1.0f)
        ASSERT_EQ(out[i], c.expected[i % 4]) << c.blend;
      else
        ASSERT_NEAR(out[i], c.expected[i % 4], 1e-6) << c.blend;
    }
  }
}

TEST_F(LensBlurPassTest, MixRaisesOnlyTheBrightPartsAndKeepsTheirHue) {
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Mix(PassBuild, 0, 0, 0, 0, 0), 0);
  struct Case {
    std::vector<float> colour;
    float highlights;
  };
  const Case cases[] = {
      {{0.5f, 0.25f, 0.1f, 1}, 1.0f},   // below the knee: unchanged
      {{0.6f, 0.3f, 0.0f, 1}, 1.0f},    // at the knee
      {{0.8f, 0.4f, 0.2f, 1}, 1.0f},    // halfway up
      {{1.0f, 0.5f, 0.25f, 1}, 1.0f},   // white's gain: 64
      {{1.0f, 1.0f, 1.0f, 1}, 0.9f},    // 64^0.9
      {{0.2f, 0.95f, 0.4f, 1}, 0.5f},   // keyed on green, the brightest
      {{2.0f, 1.0f, 0.0f, 1}, 1.0f},    // a float clip above 1: white's gain
      {{1.0f, 1.0f, 1.0f, 0.5f}, 0.0f}, // highlights 0: untouched
  };
  for (const Case& c : cases) {
    const uint32_t a = Plain(c.colour, GL_NEAREST);
    ASSERT_EQ(Mix(PassDraw, a, a, target, 0.0f, c.highlights), 0);
    const std::vector<float> out = ReadRgba(W, H);
    const double x = std::max({c.colour[0], c.colour[1], c.colour[2]});
    const double gain = Raised(x, c.highlights) / x;
    // Written premultiplied.
    const double alpha = c.colour[3];
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(out[ch], c.colour[ch] * gain * alpha,
                  1e-5 * std::max(1.0, c.colour[ch] * gain))
          << c.colour[0] << " " << c.highlights << " channel " << ch;
    EXPECT_EQ(out[3], c.colour[3]) << "alpha is not raised";
  }
}

// --- RGB split -------------------------------------------------------------------------------

TEST_F(LensBlurPassTest, SplitDividesByTheWeightAndSetsItsUniforms) {
  const uint32_t source = Plain({2.0f, 1.0f, 0.5f, 4.0f});
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Split(PassBuild, 0, 0, 0, 0, 1), 0);
  const GlRecording r = Record([&] {
    EXPECT_EQ(Split(PassDraw, source, target, 0.0f, 0.0f, 4), 0);
  });
  const std::vector<float> out = ReadRgba(W, H);
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f})[i % 4]);
  const std::vector<std::string> names = UniformNames(slots[0], LensBlurRgbSplitRecord, r.uniforms);
  // c2, cc and cc2 are set, but this shader does not read them (their locations are -1).
  EXPECT_EQ(names, (std::vector<std::string>{"c", "?", "?", "?", "MotionBlurSteps", "red",
                                             "green", "blue"}));
  EXPECT_EQ(r.drawBuffers, (std::vector<std::vector<GLenum>>{{GL_COLOR_ATTACHMENT0_EXT}}));

  // The values: c2 = 2c, cc = c^2, cc2 = 2c^2; for a 96 x 54 frame (A = 16/9) at split 1,
  // s = 0.05: green (1 - 0.05 x 9/16, 0.95), blue (1 - 0.1 x 9/16, 0.9), red (1, 1); with the
  // frame's blue in red, red's and blue's scales trade places.
  for (const bool blueInRed : {false, true}) {
    const GlRecording v = Record([&] {
      Split(PassDraw, source, target, 0.3f, 1.0f, 4, blueInRed);
    });
    ASSERT_EQ(v.uniforms.size(), 8u);
    EXPECT_EQ(v.uniforms[0].values[0], 0.3f);
    EXPECT_EQ(v.uniforms[1].values[0], 0.6f);
    EXPECT_EQ(v.uniforms[2].values[0], 0.3f * 0.3f);
    EXPECT_EQ(v.uniforms[3].values[0], float(0.3 * 0.6));
    EXPECT_EQ(v.uniforms[4].values[0], 4.0f);
    const std::vector<float> stays = {1.0f, 1.0f};
    const std::vector<float> furthest = {1.0f - 0.1f * 9 / 16, 0.9f};
    const std::vector<float>& red = v.uniforms[5].values;
    const std::vector<float>& blue = v.uniforms[7].values;
    EXPECT_EQ(red, blueInRed ? (std::vector<float>{float(1 - 0.1 * 9 / 16), 0.9f}) : stays);
    EXPECT_NEAR(v.uniforms[6].values[0], 1 - 0.05 * 9 / 16, 1e-7);
    EXPECT_NEAR(v.uniforms[6].values[1], 0.95, 1e-7);
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR((blueInRed ? blue : red)[i], stays[i], 0) << blueInRed;
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR((blueInRed ? red : blue)[i], furthest[i], 1e-7) << blueInRed;
  }
}

TEST_F(LensBlurPassTest, SplitUndoesTheMixsGainOnFlatColours) {
  const uint32_t raised = FloatTarget(W, H);
  const uint32_t weighed = FloatTarget(W, H);
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Mix(PassBuild, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(Soften3x3Pass(slots, 0, &slots[0].records[LensBlurSoftenRecord], PassBuild, 0, 0, 0,
                          0, 0, true),
            0);
  ASSERT_EQ(Split(PassBuild, 0, 0, 0, 0, 1), 0);
  for (const float c : {0.05f, 0.3f, 0.9f, 1.0f}) {
    for (const std::vector<float>& colour :
         {std::vector<float>{0.3f, 0.2f, 0.1f, 1}, {0.7f, 0.65f, 0.1f, 1}, {0.95f, 0.5f, 1.0f, 1},
          {1, 1, 1, 1}, {2.0f, 0.5f, 1.5f, 1}, {0.61f, 0.61f, 0.61f, 0.5f}}) {
      const uint32_t a = Plain(colour, GL_NEAREST);
      ASSERT_EQ(Mix(PassDraw, a, a, raised, 0.0f, c), 0);
      // Softened and premultiplied, as the chain hands it to the bokeh stages.
      ASSERT_EQ(Soften3x3Pass(slots, 0, &slots[0].records[LensBlurSoftenRecord], PassDraw, raised,
                              weighed, W, H, 1.0f, true),
                0);
      ASSERT_EQ(Split(PassDraw, weighed, target, c, 1.0f, 1.0f), 0);
      const std::vector<float> out = ReadRgba(W, H);
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(out[(size_t(H / 2) * W + W / 2) * 4 + ch], colour[ch],
                    2e-5 * std::max(1.0f, colour[ch]))
            << c << " " << colour[0] << " channel " << ch;
    }
  }
}

TEST_F(LensBlurPassTest, SplitMagnifiesGreenAndBlueAboutTheCentreAndKeepsRed) {
  // A ramp u across the frame in every channel: the channel read at scale g shows
  // 0.5 + (u - 0.5) g, so red keeps the ramp and blue's drifts furthest towards the edges.
  const uint32_t ramp = Picture(W, H, [](int x, int) {
    const float u = (x + 0.5f) / W;
    return std::vector<float>{u, u, u, 1};
  });
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Split(PassBuild, 0, 0, 0, 0, 1), 0);
  const LensBlurChannelScales scales = LensBlurChannelScalesOf(W, H, 1.0f, 1.0f);
  for (const bool blueInRed : {false, true}) {
    ASSERT_EQ(Split(PassDraw, ramp, target, 0.0f, 1.0f, 1.0f, blueInRed), 0);
    const std::vector<float> out = ReadRgba(W, H);
    const float* first = blueInRed ? scales.blue : scales.red;
    const float* third = blueInRed ? scales.red : scales.blue;
    for (const int32_t x : {2, 20, 48, 75, 93}) {
      const double u = (x + 0.5) / W;
      EXPECT_NEAR(At(out, W, x, 10, 0), 0.5 + (u - 0.5) * first[0], 1e-5) << x;
      EXPECT_NEAR(At(out, W, x, 10, 1), 0.5 + (u - 0.5) * scales.green[0], 1e-5) << x;
      EXPECT_NEAR(At(out, W, x, 10, 2), 0.5 + (u - 0.5) * third[0], 1e-5) << x;
      EXPECT_EQ(At(out, W, x, 10, 3), 1.0f);
    }
  }
  // Nothing accumulated: transparent black rather than 0 / 0.
  ASSERT_EQ(Split(PassDraw, ramp, target, 0.5f, 1.0f, 0.0f), 0);
  for (const float v : ReadRgba(W, H)) ASSERT_EQ(v, 0.0f);
}

// --- Build failures and the chain -----------------------------------------------------------

TEST_F(LensBlurPassTest, BuildFailuresCarryEachPassBase) {
  struct Failure {
    const char* call;
    int step;
  };
  const Failure failures[] = {{"glCompileShader:vertex", 0},
                              {"glCompileShader:fragment", 1},
                              {"glLinkProgram", 2}};
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.call);
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(Bokeh(PassBuild | PassDraw, 0, 0, W, H, 1, 1, 0, 5, 0, 0, 0, nullptr),
              LensBlurBokehPassBase + f.step);
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(Mix(PassBuild | PassDraw, 0, 0, 0, 0, 0), LensBlurHighlightMixPassBase + f.step);
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(Split(PassBuild | PassDraw, 0, 0, 0, 0, 1), LensBlurRgbSplitPassBase + f.step);
    for (const int record :
         {LensBlurBokehRecord, LensBlurHighlightMixRecord, LensBlurRgbSplitRecord})
      DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    ResetCompat();
  }
  EXPECT_EQ(Bokeh(PassBuild, 0, 0, W, H, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(Mix(PassBuild, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Split(PassBuild, 0, 0, 0, 0, 1), 0);
}

TEST_F(LensBlurPassTest, ChainLeavesOnlyItsOutputAttached) {
  ShaderProgramRecord* records = slots[0].records;
  ASSERT_EQ(Mix(PassBuild, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(Resolve(PassBuild, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(Bokeh(PassBuild, 0, 0, W, H, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  ASSERT_EQ(Split(PassBuild, 0, 0, 0, 0, 1), 0);
  ASSERT_EQ(
      Soften3x3Pass(slots, 0, &records[LensBlurSoftenRecord], PassBuild, 0, 0, 0, 0, 0, true), 0);

  FrameTextures made{};
  ChainFrame frame{slots, 0, &made, GL_RGBA32F, W, H, 0.5f, 1.0f, 0, 0, 0};
  for (uint32_t* input : {&frame.inputA, &frame.inputB})
    CreateFrameTexture(slots, 0, made, input, W, H, GL_RGBA32F, nullptr, 0, GL_NEAREST,
                       GL_NEAREST, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
  const uint32_t inputs[] = {frame.inputA, frame.inputB};
  LensBlurParams params{};
  params.blurAmount = 1, params.blades = 5, params.roundness = 0.25f, params.rotation = 145;
  params.diffraction = 0.5f, params.highlights = 0.9f, params.split = 0.2f;
  params.dissolveTime = 0.4f, params.wrap = GL_MIRRORED_REPEAT;
  EXPECT_EQ(LensBlurDrawChain(frame, params), 0);

  for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << id;
  // Only the output is left, attached for the readback; the frame's end deletes it.
  ASSERT_EQ(made.count, 1);
  GLint attached = 0;
  slots[0].functions.glGetFramebufferAttachmentParameterivEXT(
      GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
      &attached);
  EXPECT_EQ(uint32_t(attached), made.ids[0]);
  for (uint32_t id = 1; id < 64; ++id) EXPECT_EQ(glIsTexture(id), id == made.ids[0]) << id;
  glDeleteTextures(1, &made.ids[0]);
}

}  // namespace
