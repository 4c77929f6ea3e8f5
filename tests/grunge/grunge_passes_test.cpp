// Zodovi's own passes: the uniform values of their rounding steps and edge cases, the order in
// which a draw sets them (through a recording function table), what each pass draws on a real
// context, the state it leaves, and its build failures.
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/grunge/grunge_passes.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_recording.h"

namespace {

// The indices of slot 0's records that the three passes build into and draw with; UniformNames
// reads the uniform names from the same records.
constexpr int BlendRecord = 9, ScratchRecord = 7, CompositeRecord = 8;

// --- Values ------------------------------------------------------------------------------

TEST(GrungeValuesTest, EnvelopeVanishesAtTheEndsAndPeaksInTheMiddle) {
  // The same arguments at t = 0 and t = 1; every term that follows the envelope must come out at
  // or within a tiny distance of zero.
  const GrungeCompositeValues ends[] = {
      GrungeCompositeValuesFor(96, 54, 1, 0.0f, 3, 0x808080, 0.4f, 0.6f, 0.3f, 0.06f, 0.06f, 0.5f,
                               0.01f, 0.444f),
      GrungeCompositeValuesFor(96, 54, 1, 1.0f, 3, 0x808080, 0.4f, 0.6f, 0.3f, 0.06f, 0.06f, 0.5f,
                               0.01f, 0.444f)};
  for (const GrungeCompositeValues& v : ends) {
    EXPECT_EQ(v.wiggleX, 0.0f) << v.time;  // S^3 underflows
    EXPECT_NEAR(v.wiggleScale, 0.0f, 1e-17f) << v.time;
    EXPECT_NEAR(v.blurDisplacement, 0.0f, 1e-17f) << v.time;
    EXPECT_NEAR(v.colorGrunge, 0.0f, 1e-30f) << v.time;
    EXPECT_NEAR(v.colorize, 0.0f, 1e-30f) << v.time;
    EXPECT_NEAR(v.wiggleY, 0.0f, 1e-17f) << v.time;
  }
  // At t = 0.5 the wiggles come out as half of what is passed in: wiggleY is passed as 0.08 here,
  // different from wiggleX's 0.06, so that a swap of the two shows. wiggleScale, colorGrunge and
  // colorize come out whole.
  const GrungeCompositeValues middle = GrungeCompositeValuesFor(
      96, 54, 1, 0.5f, 3, 0x808080, 0.4f, 0.6f, 0.3f, 0.06f, 0.08f, 0.5f, 0.01f, 0.444f);
  EXPECT_FLOAT_EQ(middle.wiggleX, 0.03f);
  EXPECT_FLOAT_EQ(middle.wiggleY, 0.04f);
  EXPECT_FLOAT_EQ(middle.wiggleScale, 0.01f);
  EXPECT_FLOAT_EQ(middle.blurDisplacement, 0.006f);
  EXPECT_FLOAT_EQ(middle.colorGrunge, 0.6f);
  EXPECT_FLOAT_EQ(middle.colorize, 0.4f);
  EXPECT_EQ(middle.hRoll, 0.0f);

  // sintime and both curtains must vanish at the ends; the 1e-15 bound allows for the float
  // remainder of sin at t = 1.
  for (const float t : {0.0f, 1.0f}) {
    const GrungeScratchValues v = GrungeScratchValuesFor(96, 54, 1, t, 1, 1, 1, 1, 0.444f);
    EXPECT_NEAR(v.sintime, 0.0f, 1e-15f);
    EXPECT_NEAR(v.maincurtains[0], 0.0f, 1e-15f);
    EXPECT_NEAR(v.maincurtains[1], 0.0f, 1e-15f);
  }
}

// vRoll follows Smoothstep(0.25, 0.75, t) × roll. At t = 0.3, x = 0.1 gives 3(0.01) − 2(0.001) =
// 0.028, and × 4 gives 0.112. At t = 0.7 the result is 3.888, and the two sum to the full roll of
// 4.
TEST(GrungeValuesTest, ShakeAndRollFollowTheirWindows) {
  struct Case {
    float t;
    float wiggleY;  // over a wiggleY of 0.1; sin(pi) leaves 6e-18 from 0.7 on
    float vRoll;    // over a roll of 4
  };
  const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.112f},
                        {0.5f, 0.05f, 2.0f}, {0.7f, 0.0f, 3.888f}, {0.75f, 0.0f, 4.0f},
                        {1.0f, 0.0f, 4.0f}};
  for (const Case& c : cases) {
    const GrungeBlendValues v = GrungeBlendValuesFor(c.t, 0.5f, 4.0f, 0.1f, 0.1f, 0.444f);
    EXPECT_NEAR(v.wiggleY, c.wiggleY, 1e-17f) << c.t;
    EXPECT_NEAR(v.vRoll, c.vRoll, 1e-6f) << c.t;
    EXPECT_EQ(v.blend, 0.5f);
    // The sum is worked out in double and then rounded to float. EXPECT_EQ demands the same
    // rounding, so the pass must not add in float.
    EXPECT_EQ(v.maintimeaddition, float(0.444f * 23452.0 + c.t)) << c.t;
  }
  // With a roll of 0, vRoll is exactly 0 even in the middle, where the smoothstep is 0.5.
  EXPECT_EQ(GrungeBlendValuesFor(0.5f, 0, 0.0f, 0, 0, 0).vRoll, 0.0f) << "Roll's default";
}

// The seventh argument is dirt, as in the Scratch helper. The uniform runs the other way: dirt 1
// gives 0 and dirt 0 gives 0.475. Scratches 0.6 comes out as 2.4 and scratchEdges 0.06 as 0.12.
TEST(GrungeValuesTest, ScratchValuesStayInTheirRangesAndRepeat) {
  const GrungeScratchValues dirty =
      GrungeScratchValuesFor(96, 54, 1, 0.4f, 0.6f, 0.06f, 1, 0.1f, 0.1f);
  EXPECT_EQ(dirty.dirt, 0.0f) << "most dirt";
  EXPECT_EQ(GrungeScratchValuesFor(96, 54, 1, 0.4f, 0.6f, 0.06f, 0, 0.1f, 0.1f).dirt, 0.475f);
  EXPECT_FLOAT_EQ(dirty.scratches, 2.4f);
  EXPECT_FLOAT_EQ(dirty.scratchEdges, 0.12f);
  EXPECT_FLOAT_EQ(dirty.dirtyEdges, 0.2f);
  // screenratio is width × the third argument / height: 96 × 0.9 / 54 = 1.6.
  EXPECT_FLOAT_EQ(GrungeScratchValuesFor(96, 54, 0.9f, 0.4f, 0, 0, 0, 0, 0).screenratio,
                  96.0f * 0.9f / 54.0f);
  // 28 seeds, 0 to 999 in steps of 37, each at 5 times, including both ends.
  for (int seed = 0; seed <= 1000; seed += 37) {
    for (const float t : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f}) {
      const GrungeScratchValues v =
          GrungeScratchValuesFor(96, 54, 1, t, 0.6f, 0.06f, 0.8f, 0.1f, seed / 1000.0f);
      for (const float ph : v.ph) {
        EXPECT_GE(ph, 0.0f);
        EXPECT_LT(ph, 1.0f);
      }
      for (const float c : v.center) {
        EXPECT_GE(c, 0.25f);
        EXPECT_LE(c, 0.75f);
      }
      EXPECT_GT(v.freklesize, -4.0f);
      EXPECT_LT(v.freklesize, 6.0f);
      // The product is independent of t: the seed × 3456.348342325 worked out in double and
      // rounded once to float.
      EXPECT_EQ(v.maintimeaddition, float(seed / 1000.0f * 3456.348342325));
      // Nothing but the arguments enters: the same call gives the same bits.
      const GrungeScratchValues again =
          GrungeScratchValuesFor(96, 54, 1, t, 0.6f, 0.06f, 0.8f, 0.1f, seed / 1000.0f);
      EXPECT_EQ(std::vector<float>(v.ph, v.ph + 6), std::vector<float>(again.ph, again.ph + 6));
      EXPECT_EQ(v.freklesize, again.freklesize);
    }
  }
}

TEST(GrungeValuesTest, ScratchPlacesAreTheHashesOfTheirOwnOffsets) {
  // Seed 0.444 at t = 0.37, worked out apart from the code (Python, single-precision steps):
  // s = float(0.444f x 3456.348342325) = 1534.6187, S = float(sin(pi t)) = 0.917755, and
  // H(x) = |float(float(sin(x)) x 43758.5453f)| mod 1 of x = float(t + offset + s):
  //   ph0..ph5 with offsets 51.9219, (s + t in float), 1.23, 7.423, 697.423, 76.423;
  //   maincurtains = (H(t + 6.511131 + s) S, H(t + 821.5673 + s) S);
  //   center = 0.25 + 0.5 (H(t + 12.763 + s), H(t + 7.82 + s));
  //   freklesize = 1 + 5 ((float(sin(s)) x 43758.5453 + float(t + 2.0424)) mod 1).
  // A hash moves by up to 0.008 when sin's last bit does (the product is near 4e4, where a
  // float's step is 0.004): the bounds allow for a C library whose sinf rounds the other way,
  // while every hash of another offset lies at least 0.04 away.
  const GrungeScratchValues v = GrungeScratchValuesFor(96, 54, 1, 0.37f, 0, 0, 0, 0, 0.444f);
  const float ph[] = {0.24023f, 0.39844f, 0.97339f, 0.91064f, 0.19141f, 0.30664f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(v.ph[i], ph[i], 0.02f) << "ph" << i;
  EXPECT_NEAR(v.maincurtains[0], 0.13623f, 0.02f);
  EXPECT_NEAR(v.maincurtains[1], 0.06005f, 0.02f);
  EXPECT_NEAR(v.center[0], 0.49414f, 0.01f);
  EXPECT_NEAR(v.center[1], 0.37500f, 0.01f);
  EXPECT_NEAR(v.freklesize, 4.32031f, 0.05f);
  // sintime and maintimeaddition take no hash, so their bounds are tight: sintime is sin(0.37π)
  // and maintimeaddition is the s of the comment above.
  EXPECT_NEAR(v.sintime, 0.917755f, 1e-6f);
  EXPECT_NEAR(v.maintimeaddition, 1534.6187f, 1e-3f);
}

// The expected value uses float sin and a float product, so EXPECT_EQ holds only if GrungeHash
// takes the same single-precision steps in the same order. x = −3 gives a negative product, which
// is where fabs matters.
TEST(GrungeValuesTest, HashFollowsItsSingleSteps) {
  // |sinf(x) x 43758.5453f| mod 1, each step in float.
  for (const float x : {0.0f, 0.5f, 51.9219f, 697.9f, -3.0f, 1534.6f}) {
    const float product = std::sin(x) * 43758.5453f;
    EXPECT_EQ(GrungeHash(x), std::fmod(std::fabs(product), 1.0f)) << x;
  }
}

// The word splits as 0xRRGGBB: FF gives red 1, 0x80 gives green 128/255, and blue 0. Alpha is 0
// whatever the word.
TEST(GrungeValuesTest, ColourWordSplitsIntoChannelsWithAlphaZero) {
  const GrungeCompositeValues v = GrungeCompositeValuesFor(96, 54, 1, 0.5f, 0, 0xFF8000, 0, 0, 0,
                                                           0, 0, 0, 0, 0);
  EXPECT_EQ(v.color[0], 1.0f);
  EXPECT_EQ(v.color[1], float(128.0 / 255.0));
  EXPECT_EQ(v.color[2], 0.0f);
  EXPECT_EQ(v.color[3], 0.0f);
}

// --- Passes on a context -------------------------------------------------------------------

constexpr int32_t W = 16, H = 12;

using namespace testing_support;

class GrungePassTest : public GlTest {
 protected:
  // A w x h float texture of one colour.
  uint32_t Plain(float r, float g, float b, float a, GLenum wrap = GL_MIRRORED_REPEAT) {
    // Nearest filtering, so each read returns a texel exactly; wrapping is mirrored repeat unless
    // a test asks for another.
    return PlainTexture(W, H, {r, g, b, a}, GL_NEAREST, wrap);
  }
  uint32_t Texture(const std::vector<float>& rgba, GLenum wrap = GL_MIRRORED_REPEAT) {
    return FloatTexture(W, H, rgba, GL_NEAREST, wrap);
  }
  ShaderProgramRecord* Record(int i) { return &slots[0].records[i]; }

  // The uniforms `draw` sets through the slot's table, in call order.
  template <typename Draw>
  std::vector<UniformCall> Uniforms(Draw draw) {
    GlRecorder recorder(slots[0].functions,
                        kRecordUniform1f | kRecordUniform2f | kRecordUniform4f | kRecordUniform1i);
    draw();
    return recorder.Finish().uniforms;
  }
  // Only each call's values are kept, as floats: a vec2 gives two, and a sampler's integer gives
  // one, such as {1}.
  static std::vector<std::vector<float>> Values(const std::vector<UniformCall>& calls) {
    std::vector<std::vector<float>> values;
    for (const UniformCall& call : calls) values.push_back(call.values);
    return values;
  }

  RenderErrorCode Blend(uint32_t flags, uint32_t a, uint32_t b, uint32_t target, float t,
                        float blend, float roll = 0, float wiggle = 0) {
    // The one wiggle argument goes to both X and Y, and the seed is always 0.444.
    return GrungeBlendPass(slots, 0, Record(BlendRecord), flags, a, b, target, W, H, 1.0f, t, blend,
                           roll, wiggle, wiggle, 0.444f);
  }
  RenderErrorCode Scratch(uint32_t flags, uint32_t target, float t, float scratches, float dirt,
                          float vignette) {
    // scratchEdges is passed as vignette × scratches; for example 0.1 and 0.6 give 0.06, as
    // ScratchSetsItsUniformsAndLeavesTheUnitsEmpty recomputes.
    return GrungeScratchPass(slots, 0, Record(ScratchRecord), flags, target, W, H, 1.0f, t,
                             scratches, vignette * scratches, dirt, vignette, 0.444f);
  }
  RenderErrorCode Composite(uint32_t flags, uint32_t picture, uint32_t blurred, uint32_t layer,
                            uint32_t target, float t, uint32_t color = 0x808080) {
    // The fixed arguments are the ones CompositeSetsItsUniformsInOrderWithSamplersLast passes to
    // GrungeCompositeValuesFor, so the two must change together.
    return GrungeCompositePass(slots, 0, Record(CompositeRecord), flags, picture, blurred, layer,
                               target, W, H, 1.0f, t, 2.0f, color, 0.4f, 0.6f, 0.3f, 0.06f,
                               0.06f, 0.5f, 0.01f, 0.444f);
  }
};

// Distinct opaque texels, so that any shift, flip or mix-up shows.
std::vector<float> Ramp(float offset) {
  std::vector<float> v;
  // Red is offset + i/192, green is x/16 and blue is y/12. Texel 17 (x 1, y 1) at offset 0 is
  // (17/192, 1/16, 1/12, 1).
  for (int32_t i = 0; i < W * H; ++i)
    v.insert(v.end(), {offset + float(i) / (W * H), float(i % W) / W, float(i / W) / H, 1.0f});
  return v;
}

TEST_F(GrungePassTest, BlendShowsClipAAtZeroClipBAtOneAndMixesBetween) {
  const std::vector<float> a = Ramp(0.0f), b = Ramp(0.5f);
  const uint32_t ta = Texture(a), tb = Texture(b);
  const uint32_t target = FloatTarget(W, H);
  // The program has to be built once before any draw; the other arguments are ignored at build
  // time.
  ASSERT_EQ(Blend(PassBuild, 0, 0, 0, 0, 0), 0);
  // At the ends with the largest shake and a roll of 3: at rest.
  ASSERT_EQ(Blend(PassDraw, ta, tb, target, 0.0f, 0.0f, 3.0f, 1.0f), 0);
  // Bit-exact: with blend 0 at t = 0, neither the roll of 3 nor the wiggle of 1 moves a texel.
  EXPECT_EQ(ReadRgba(W, H), a);
  ASSERT_EQ(Blend(PassDraw, ta, tb, target, 1.0f, 1.0f, 3.0f, 1.0f), 0);
  EXPECT_EQ(ReadRgba(W, H), b);
  // A blend of a quarter in the middle, without shake or roll.
  ASSERT_EQ(Blend(PassDraw, ta, tb, target, 0.5f, 0.25f), 0);
  const std::vector<float> mixed = ReadRgba(W, H);
  // At t = 0.5 with neither shake nor roll, each channel is the linear mix 0.75a + 0.25b within
  // 1e-6.
  for (size_t i = 0; i < mixed.size(); ++i)
    EXPECT_NEAR(mixed[i], 0.75f * a[i] + 0.25f * b[i], 1e-6f) << i;
}

TEST_F(GrungePassTest, BlendRollsTheFilmWithItsFrameLine) {
  const std::vector<float> a = Ramp(0.0f);
  const uint32_t ta = Texture(a);
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Blend(PassBuild, 0, 0, 0, 0, 0), 0);
  // vRoll = Smoothstep(0.25, 0.75, 0.5) x 1 = 0.5: half a frame up, the seam across the middle.
  ASSERT_EQ(Blend(PassDraw, ta, ta, target, 0.5f, 0.0f, 1.0f), 0);
  const std::vector<float> out = ReadRgba(W, H);
  int black = 0;
  for (int32_t y = 0; y < H; ++y) {
    // Output row y shows input row (y + 6) mod 12: row 0 shows row 6, and row 8 shows row 2.
    const int32_t source = (y + H / 2) % H;
    for (int32_t x = 0; x < W; ++x) {
      const float* got = &out[size_t(y * W + x) * 4];
      const float* want = &a[size_t(source * W + x) * 4];
      // Black texels are taken as the frame line. They may appear only in rows 5 and 6, on either
      // side of the seam, and must stay opaque.
      if (got[0] == 0 && got[1] == 0 && got[2] == 0) {
        ++black;
        EXPECT_EQ(got[3], 1.0f) << "the frame line is opaque";
        EXPECT_TRUE(y == H / 2 - 1 || y == H / 2) << "the line lies on the seam, row " << y;
      } else {
        EXPECT_EQ(std::vector<float>(got, got + 4), std::vector<float>(want, want + 4))
            << x << "," << y;
      }
    }
  }
  EXPECT_GT(black, 0) << "the frame line shows while the film rolls";
}

TEST_F(GrungePassTest, BlendSetsItsUniformsInOrderAndUnitOneFirst) {
  const uint32_t ta = Plain(1, 0, 0, 1), tb = Plain(0, 0, 1, 1);
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Blend(PassBuild, 0, 0, 0, 0, 0), 0);
  // The draw happens inside the recorder, so only its uniform calls are captured; the build
  // happened beforehand.
  const std::vector<UniformCall> r = Uniforms([&] {
    Blend(PassDraw, ta, tb, target, 0.4f, 0.3f, 2.0f, 0.05f);
  });
  const GrungeBlendValues v = GrungeBlendValuesFor(0.4f, 0.3f, 2.0f, 0.05f, 0.05f, 0.444f);
  const std::vector<std::string> names = {"time",  "maintimeaddition", "blend", "wiggleX",
                                          "vRoll", "wiggleY",          "tex1",  "tex0"};
  // Order matters: tex1 gets unit 1 before tex0 gets unit 0, as the expected values show.
  EXPECT_EQ(UniformNames(slots[0], BlendRecord, r), names);
  EXPECT_EQ(Values(r),
            (std::vector<std::vector<float>>{{v.time}, {v.maintimeaddition}, {v.blend},
                                             {v.wiggleX}, {v.vRoll}, {v.wiggleY}, {1}, {0}}));
  GLint active = 0;
  // After the draw, texture unit 0 must be active again, whichever unit the pass used last.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0);
}

TEST_F(GrungePassTest, ScratchLayerIsEmptyAtTheEndsAndWithoutDamage) {
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Scratch(PassBuild, 0, 0, 0, 0, 0), 0);
  // Opaque black: the scratch layer's empty state, with alpha 1 on every texel.
  const std::vector<float> clean = [] {
    std::vector<float> v;
    for (int32_t i = 0; i < W * H; ++i) v.insert(v.end(), {0, 0, 0, 1});
    return v;
  }();
  // sintime is 0 at t = 0 and 1.2e-16 at t = 1: the composite takes both as at rest.
  for (const float t : {0.0f, 1.0f}) {
    ASSERT_EQ(Scratch(PassDraw, target, t, 1.0f, 1.0f, 1.0f), 0);
    const std::vector<float> layer = ReadRgba(W, H);
    // The 1e-15 bound accepts the 1.2e-16 left at t = 1.
    for (size_t i = 0; i < layer.size(); ++i) EXPECT_NEAR(layer[i], clean[i], 1e-15f) << t;
  }
  ASSERT_EQ(Scratch(PassDraw, target, 0.5f, 0.0f, 0.0f, 0.0f), 0);
  EXPECT_EQ(ReadRgba(W, H), clean) << "no scratches, no dirt, no vignette";
  ASSERT_EQ(Scratch(PassDraw, target, 0.5f, 1.0f, 1.0f, 1.0f), 0);
  float marks = 0;
  // The clean layer's channels sum to 192 from its alphas alone, so a sum above 193 means
  // something was marked.
  for (const float v : ReadRgba(W, H)) marks += v;
  EXPECT_GT(marks, float(W * H) + 1.0f) << "full damage marks the middle of the transition";
}

TEST_F(GrungePassTest, ScratchSetsItsUniformsAndLeavesTheUnitsEmpty) {
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Scratch(PassBuild, 0, 0, 0, 0, 0), 0);
  // A white texture is bound on units 0 to 2 before the draw, so that leaving them unbound
  // afterwards is the pass's doing.
  for (const GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2}) {
    slots[0].functions.glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, Plain(1, 1, 1, 1));
  }
  const std::vector<UniformCall> r = Uniforms([&] {
    Scratch(PassDraw, target, 0.37f, 0.6f, 0.8f, 0.1f);
  });
  const GrungeScratchValues v =
      GrungeScratchValuesFor(W, H, 1, 0.37f, 0.6f, 0.1f * 0.6f, 0.8f, 0.1f, 0.444f);
  const std::vector<std::string> names = {
      "time", "Scratches", "ScratchEdges", "Dirt",        "DirtyEdges", "ph0",
      "ph1",  "ph2",       "ph3",          "ph4",         "ph5",        "sintime",
      "screenratio",       "maincurtains", "center",      "freklesize", "maintimeaddition"};
  EXPECT_EQ(UniformNames(slots[0], ScratchRecord, r), names);
  EXPECT_EQ(Values(r),
            (std::vector<std::vector<float>>{{v.time}, {v.scratches}, {v.scratchEdges}, {v.dirt},
                                             {v.dirtyEdges}, {v.ph[0]}, {v.ph[1]}, {v.ph[2]},
                                             {v.ph[3]}, {v.ph[4]}, {v.ph[5]}, {v.sintime},
                                             {v.screenratio},
                                             {v.maincurtains[0], v.maincurtains[1]},
                                             {v.center[0], v.center[1]}, {v.freklesize},
                                             {v.maintimeaddition}}));
  // Checked from unit 2 down, so that unit 0 is the active one when the check ends.
  for (const GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
    slots[0].functions.glActiveTexture(unit);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << unit - GL_TEXTURE0;
  }
}

TEST_F(GrungePassTest, CompositeKeepsThePictureAtTheEndsAndItsAlphaBetween) {
  std::vector<float> picture = Ramp(0.1f);
  // Every eighth float from index 3 is the alpha of every other texel.
  for (size_t i = 3; i < picture.size(); i += 8) picture[i] = 0.5f;  // some translucent texels
  const uint32_t tp = Texture(picture, GL_CLAMP_TO_EDGE);
  const uint32_t blurred = Plain(0.9f, 0.1f, 0.4f, 1, GL_CLAMP_TO_EDGE);
  const uint32_t layer = Plain(0.5f, 0.5f, 0, 1, GL_CLAMP_TO_EDGE);
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Composite(PassBuild, 0, 0, 0, 0, 0), 0);
  for (const float t : {0.0f, 1.0f}) {
    ASSERT_EQ(Composite(PassDraw, tp, blurred, layer, target, t), 0);
    // At both ends the picture must come back bit for bit, translucent alphas included.
    EXPECT_EQ(ReadRgba(W, H), picture) << t;
  }
  ASSERT_EQ(Composite(PassDraw, tp, blurred, layer, target, 0.5f, 0xFF0000), 0);
  const std::vector<float> out = ReadRgba(W, H);
  float change = 0;
  // In the middle, every alpha must be kept exactly, while some colour channel must move by more
  // than 0.1.
  for (size_t i = 0; i < out.size(); ++i) {
    if (i % 4 == 3)
      EXPECT_EQ(out[i], picture[i]) << "alpha of texel " << i / 4;
    else
      change = std::max(change, std::fabs(out[i] - picture[i]));
  }
  EXPECT_GT(change, 0.1f) << "the middle of the transition is treated";
}

TEST_F(GrungePassTest, CompositeSetsItsUniformsInOrderWithSamplersLast) {
  const uint32_t p = Plain(0.2f, 0.3f, 0.4f, 1), target = FloatTarget(W, H);
  ASSERT_EQ(Composite(PassBuild, 0, 0, 0, 0, 0), 0);
  const std::vector<UniformCall> r = Uniforms([&] {
    Composite(PassDraw, p, p, p, target, 0.6f, 0x10FF80);
  });
  const GrungeCompositeValues v = GrungeCompositeValuesFor(
      W, H, 1, 0.6f, 2, 0x10FF80, 0.4f, 0.6f, 0.3f, 0.06f, 0.06f, 0.5f, 0.01f, 0.444f);
  const std::vector<std::string> names = {
      "maintimeaddition", "time",        "myratio",          "Dirt",        "wiggleX", "wiggleY",
      "flashes",          "wiggleScale", "blurDisplacement", "ColorGrunge", "Color",   "Colorize",
      "vRoll",            "hRoll",       "tex2",             "tex1",        "tex0"};
  EXPECT_EQ(UniformNames(slots[0], CompositeRecord, r), names);
  // The three samplers come last, tex2 to tex0, with the values 2, 1 and 0.
  EXPECT_EQ(Values(r),
            (std::vector<std::vector<float>>{
                {v.maintimeaddition}, {v.time}, {v.myratio}, {v.dirt}, {v.wiggleX}, {v.wiggleY},
                {v.flashes}, {v.wiggleScale}, {v.blurDisplacement}, {v.colorGrunge},
                {v.color[0], v.color[1], v.color[2], v.color[3]}, {v.colorize}, {v.vRoll},
                {v.hRoll}, {2}, {1}, {0}}));
}

TEST_F(GrungePassTest, PassesLeaveBlendingDepthAndCullingAsTheyWere) {
  const uint32_t p = Plain(0.2f, 0.3f, 0.4f, 1), target = FloatTarget(W, H);
  ASSERT_EQ(Blend(PassBuild, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(Scratch(PassBuild, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(Composite(PassBuild, 0, 0, 0, 0, 0), 0);
  // Each capability is drawn both off and on; each pass must leave it as it found it, in either
  // state.
  for (const bool on : {false, true}) {
    for (const GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE})
      on ? glEnable(cap) : glDisable(cap);
    Blend(PassDraw, p, p, target, 0.5f, 0.5f);
    Scratch(PassDraw, target, 0.5f, 1, 1, 1);
    Composite(PassDraw, p, p, p, target, 0.5f);
    for (const GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE})
      EXPECT_EQ(glIsEnabled(cap) == GL_TRUE, on) << cap;
  }
}

TEST_F(GrungePassTest, BlendGivesUnitsZeroAndOneTheSameCornersTheOthersUnitZeroOnly) {
  const uint32_t p = Plain(0.2f, 0.3f, 0.4f, 1), target = FloatTarget(W, H);
  ASSERT_EQ(Blend(PassBuild, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(Scratch(PassBuild, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(Composite(PassBuild, 0, 0, 0, 0, 0), 0);
  // The corners in drawing order: lower left, lower right, upper right, upper left.
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // For each corner, unit 0 then unit 1 and so on: expected(2) begins {0, 0, 0}, {1, 0, 0}, {0, 1,
  // 0}.
  auto expected = [&](int units) {
    std::vector<std::vector<float>> calls;
    for (const auto& c : corners)
      for (int unit = 0; unit < units; ++unit) calls.push_back({float(unit), c[0], c[1]});
    return calls;
  };
  auto drawn = [&](auto draw) {
    GlRecorder recorder(slots[0].functions, kRecordMultiTexCoords);
    draw();
    std::vector<std::vector<float>> calls;
    // Each call is logged as {unit index, s, t} to compare with expected.
    for (const TexCoordCall& c : recorder.Finish().texCoords)
      calls.push_back({float(c.unit - GL_TEXTURE0), c.s, c.t});
    return calls;
  };
  EXPECT_EQ(drawn([&] { Blend(PassDraw, p, p, target, 0.5f, 0.5f); }), expected(2));
  EXPECT_EQ(drawn([&] { Scratch(PassDraw, target, 0.5f, 1, 1, 1); }), expected(1));
  EXPECT_EQ(drawn([&] { Composite(PassDraw, p, p, p, target, 0.5f); }), expected(1));
}

// --- Build failures ----------------------------------------------------------------------

struct BuildCase {
  const char* pass;
  PassBuildFunction build;
  RenderErrorCode base;
};
// Makes gtest print a parameter as its pass name instead of its bytes.
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.pass; }

class GrungePassBuildTest : public GrungePassTest, public testing::WithParamInterface<BuildCase> {};

TEST_P(GrungePassBuildTest, EachDriverFailureGivesBasePlusItsStep) {
  const std::pair<const char*, RenderErrorCode> failures[] = {
      {"glCompileShader:vertex", VertexShaderNotCompiled},
      {"glCompileShader:fragment", FragmentShaderNotCompiled},
      {"glLinkProgram", ProgramNotLinked}};
  for (const auto& [call, step] : failures) {
    // Each failure is set up for one call only, and CompatReset clears it before the half-built
    // record is destroyed, so the destroy runs on the real driver.
    CompatFailCall(call, 1, 0, 1);
    ShaderProgramRecord record{};
    EXPECT_EQ(GetParam().build(slots, 0, &record), GetParam().base + step) << call;
    CompatReset();
    DestroyPassProgram(slots, 0, &record, true);
  }
  ShaderProgramRecord record{};
  // A last build with no failure must succeed, which shows that the failed builds left nothing
  // behind that breaks the next one.
  EXPECT_EQ(GetParam().build(slots, 0, &record), 0);
  DestroyPassProgram(slots, 0, &record, true);
}

INSTANTIATE_TEST_SUITE_P(
    ZodoviPasses, GrungePassBuildTest,
    testing::Values(BuildCase{"GrungeBlendPass", BuildProgramOf<GrungeBlendPass>, 400340},
                    BuildCase{"GrungeScratchPass", BuildProgramOf<GrungeScratchPass>, 400350},
                    BuildCase{"GrungeCompositePass", BuildProgramOf<GrungeCompositePass>, 400360}),
    [](const auto& info) { return std::string(info.param.pass); });

}  // namespace
