// Dezarir's passes on a real context: the uniforms in their order (through a recording function
// table), the samplers' units, what the composite draws of its clip with and without treatment,
// the pattern's field, the input prepass's copy, the build failures, and the chain's textures.
#include <cmath>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/dezarir/dezarir_passes.h"
#include "effects/dezarir/dezarir_render.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_recording.h"
#include "tests/support/pictures.h"

namespace {

// A small frame with a 16:9 shape keeps every readback short; the pattern's aspect uniform is
// later checked against W / H, 48 / 27.
constexpr int32_t W = 48, H = 27;

using namespace testing_support;

// Each test builds and draws passes through slot 0's program records and reads back whichever
// float target the last draw left bound.
class DezarirPassTest : public GlTest {
 protected:
  void TearDown() override {
    // Record 3 is the one the input prepass builds into. Only records that actually hold a program
    // are destroyed, so tests that never built a pass tear down without calls.
    for (const int32_t record : {int32_t(DezarirPatternRecord), int32_t(DezarirCompositeRecord), 3})
      if (slots[0].records[record].program)
        DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    // The programs go first, then the base fixture's own teardown.
    GlTest::TearDown();
  }

  // A W x H float texture holding `rgba` (rows bottom-up), linear and wrapped as the input
  // textures are.
  uint32_t Texture(const std::vector<float>& rgba, GLenum wrap = GL_MIRRORED_REPEAT,
                   GLenum filter = GL_LINEAR) {
    // The defaults, mirrored repeat and linear filtering, match the input textures. The edge test
    // swaps in clamp-to-border, and the prepass test uses nearest filtering so its copy can be
    // exact.
    return FloatTexture(W, H, rgba, filter, wrap);
  }
  // An opaque picture whose every texel differs from its neighbours.
  std::vector<float> Picture() {
    // Red is x / W and green is y / H, so any two neighbours differ in one of them. Blue cycles
    // through (7x + 3y) mod 11 tenths: for example, x = 1, y = 0 gives 0.7 and x = 2 gives 0.3.
    // Alpha is always 1.
    std::vector<float> rgba;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        rgba.insert(rgba.end(), {float(x) / W, float(y) / H, float((x * 7 + y * 3) % 11) / 10,
                                 1.0f});
    return rgba;
  }

  RenderErrorCode Pattern(uint32_t flags, uint32_t target, float progress = 0.3f,
                          float hue = 0.5f, int32_t colour = 0xFF8000) {
    // The pixel aspect stays 1. The colour is packed as 0xRRGGBB, so the default 0xFF8000 reaches
    // the shader as (1, 128/255, 0).
    return DezarirPatternPass(slots, 0, &slots[0].records[DezarirPatternRecord], flags, target, W,
                              H, 1.0f, progress, 3, hue, colour);
  }
  RenderErrorCode Composite(uint32_t flags, const DezarirCompositeInputs& in, uint32_t shown,
                            uint32_t pattern, uint32_t target) {
    // Forwards each field of the inputs in the pass's own argument order. The flags choose whether
    // this call builds the program, draws with it, or both.
    return DezarirCompositePass(
        slots, 0, &slots[0].records[DezarirCompositeRecord], flags, shown, pattern, target, W, H,
        in.pixelAspect, in.progress, in.positionX, in.positionY, in.scaleX, in.scaleY,
        in.uniformScale, in.rotation, in.flipHorizontal, in.flipVertical, in.apply, in.phase,
        in.dezarirIndex, in.seed, in.grain, in.horizontalScanlines, in.verticalScanlines,
        in.contrast, in.desaturate, in.colorize, in.rgbSplit, in.horizontalScanlineCount,
        in.verticalScanlineCount, in.anchorX, in.anchorY);
  }
  // Every amount at its default: no offset, scale, turn, flip or colour treatment.
  static DezarirCompositeInputs Plain(float apply = 1.0f) {
    // Value-initialised, so every amount not set below is 0: no offset, scale, turn, flip, grain,
    // scanlines or colour work.
    DezarirCompositeInputs in{};
    in.pixelAspect = 1.0f;
    in.progress = 0.3f;
    in.apply = apply;
    // Phase 1 is the step that shows clip B, as the chain test's choice of input confirms; phase 0
    // shows clip A.
    in.phase = 1.0f;
    in.seed = 1;
    // The scanline counts are the parameter rows' defaults, 90 horizontal and 160 vertical.
    in.horizontalScanlineCount = 90;
    in.verticalScanlineCount = 160;
    in.anchorX = in.anchorY = 0.5f;
    return in;
  }
  // Makes fresh targets on every call. The pattern is drawn first because the composite samples
  // it.
  std::vector<float> Draw(const DezarirCompositeInputs& in, uint32_t shown) {
    const uint32_t pattern = FloatTarget(W, H);
    EXPECT_EQ(Pattern(PassBuild | PassDraw, pattern), 0);
    const uint32_t target = FloatTarget(W, H);
    EXPECT_EQ(Composite(PassBuild | PassDraw, in, shown, pattern, target), 0);
    // The composite's target is still bound, so this reads the composite.
    return ReadRgba(W, H);
  }
};

TEST_F(DezarirPassTest, CompositeSetsItsUniformsInOrderAndTheSamplersDownToUnitZero) {
  const uint32_t shown = Texture(Picture());
  const uint32_t pattern = FloatTarget(W, H);
  ASSERT_EQ(Pattern(PassBuild | PassDraw, pattern), 0);
  // Building before the recorder is attached keeps build-time calls out of the recording, so only
  // the draw's uniform calls are compared.
  ASSERT_EQ(Composite(PassBuild, Plain(), 0, 0, 0), 0);
  GlRecorder recorder(slots[0].functions,
                      kRecordUniform1f | kRecordUniform2f | kRecordUniform4f | kRecordUniform1i);
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Composite(PassDraw, Plain(), shown, pattern, target), 0);
  GlRecording r = recorder.Finish();

  // Resolves each recorded location back to its name in the composite program.
  const std::vector<std::string> names = UniformNames(slots[0], DezarirCompositeRecord, r.uniforms);
  // The cached uniforms in their order, then the step's grain seed (looked up at every draw),
  // then the samplers.
  const std::vector<std::string> expected = {
      "RGBsplit", "SwitchH",    "Anchor",       "GrainAmount", "StripesAmount", "lines",
      "Contrast", "Desaturate", "myratio",      "Colorize_Amount", "Position",  "Flip",
      "rotate",   "scale",      "apply_effect", "GrainStep",   "tex4",          "tex3",
      "tex2",     "tex1",       "tex0"};
  EXPECT_EQ(names, expected);
  for (int unit = 0; unit < 5; ++unit)
    EXPECT_EQ(r.uniforms[r.uniforms.size() - 1 - unit].values[0], float(unit));
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // The draw ends with texture unit 0 active, the last unit it touched.
  EXPECT_EQ(active, GL_TEXTURE0);
  const GLenum units[] = {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2, GL_TEXTURE3, GL_TEXTURE4};
  // Units 0 to 2 hold the shown clip and units 3 and 4 hold the pattern.
  const uint32_t bound[] = {shown, shown, shown, pattern, pattern};
  // Walking downward ends with unit 0 active again, the state the draw itself left.
  for (int unit = 4; unit >= 0; --unit) {
    slots[0].functions.glActiveTexture(units[unit]);
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(uint32_t(texture), bound[unit]) << "unit " << unit;
  }
}

TEST_F(DezarirPassTest, PatternSetsItsUniformsInOrder) {
  // Built with no target; the recorder then sees only the draw's calls.
  ASSERT_EQ(Pattern(PassBuild, 0), 0);
  GlRecorder recorder(slots[0].functions, kRecordUniform1f | kRecordUniform2f | kRecordUniform4f);
  ASSERT_EQ(Pattern(PassDraw, FloatTarget(W, H), 0.25f), 0);
  GlRecording r = recorder.Finish();
  const std::vector<std::string> names = UniformNames(slots[0], DezarirPatternRecord, r.uniforms);
  // rv goes through glUniform1fv between icolor and myratio.
  EXPECT_EQ(names, (std::vector<std::string>{"time", "reposbase", "icolor", "myratio"}));
  // The time uniform reads ten times the progress: 0.25 gives 2.5.
  EXPECT_EQ(r.uniforms[0].values[0], 2.5f);
  // 0xFF8000 unpacks to red 255/255, green 128/255 and blue 0, with alpha 1.
  EXPECT_EQ(r.uniforms[2].values, (std::vector<float>{1.0f, float(128 / 255.0), 0.0f, 1.0f}));
  // myratio is the width over the height, 48 / 27.
  EXPECT_EQ(r.uniforms[3].values[0], float(W) / float(H));
}

TEST_F(DezarirPassTest, WithoutTreatmentAStepShowsItsClipUnchanged) {
  const std::vector<float> picture = Picture();
  const uint32_t shown = Texture(picture);
  // The clip at rest is read at its own texels: to the rounding of the interpolated coordinate
  // under linear filtering.
  for (const float apply : {1.0f, 0.0f}) {
    // Both steps, and both with and without the effect applied, must pass the clip through.
    for (const float phase : {1.0f, 0.0f}) {
      DezarirCompositeInputs in = Plain(apply);
      in.phase = phase;
      EXPECT_LE(MaxDifference(Draw(in, shown), picture), 2e-5f)
          << "apply " << apply << " phase " << phase;
    }
  }
  // With the effect switched off, every amount that arrives is already 0; the shader also
  // ignores anything else.
  DezarirCompositeInputs off = Plain(0.0f);
  // The chained assignment sets all four amounts to 1 at once.
  off.grain = off.contrast = off.colorize = off.rgbSplit = 1.0f;
  off.scaleX = 9.0f;
  off.rotation = 0.3f;
  off.positionX = 0.4f;
  off.flipHorizontal = 1.0f;
  EXPECT_LE(MaxDifference(Draw(off, shown), picture), 2e-5f);
}

TEST_F(DezarirPassTest, FlipsMirrorThePicture) {
  const std::vector<float> picture = Picture();
  const uint32_t shown = Texture(picture);
  DezarirCompositeInputs in = Plain();
  in.flipHorizontal = 1.0f;
  in.dezarirIndex = 0;  // an even dezarir flips horizontally
  const std::vector<float> flipped = Draw(in, shown);
  float worst = 0;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      for (int c = 0; c < 4; ++c)
        worst = std::max(worst, std::fabs(flipped[(y * W + x) * 4 + c] -
                                          picture[(y * W + (W - 1 - x)) * 4 + c]));
  EXPECT_LE(worst, 2e-5f);
  in.dezarirIndex = 1;  // an odd one flips only vertically, and this one's box is off
  EXPECT_LE(MaxDifference(Draw(in, shown), picture), 2e-5f);
}

TEST_F(DezarirPassTest, TransparentEdgesShowWhereTheMovedPictureDoesNotReach) {
  const std::vector<float> picture = Picture();
  DezarirCompositeInputs in = Plain();
  in.positionX = 0.5f;  // half the frame, times a random factor in (-1, 1]
  // Clamp-to-border reads the border colour, which is transparent black unless set. Mirrored
  // repeat fills every texel with some opaque part of the picture.
  for (const GLenum wrap : {GLenum(GL_CLAMP_TO_BORDER), GLenum(GL_MIRRORED_REPEAT)}) {
    const std::vector<float> moved = Draw(in, Texture(picture, wrap));
    float lowest = 1;
    // Starts at index 3 and steps by 4, so only alpha is read.
    for (size_t i = 3; i < moved.size(); i += 4) lowest = std::min(lowest, moved[i]);
    if (wrap == GL_CLAMP_TO_BORDER)
      EXPECT_EQ(lowest, 0.0f) << "transparent where the picture left";
    else
      EXPECT_GE(lowest, 1.0f - 1e-6f) << "mirrored picture fills the frame";
    EXPECT_GT(MaxDifference(moved, picture), 0.05f) << "the picture moved";
  }
}

TEST_F(DezarirPassTest, ColourTreatmentKeepsOpaqueClipsOpaque) {
  const uint32_t shown = Texture(Picture());
  DezarirCompositeInputs in = Plain();
  in.desaturate = 0.5f, in.contrast = 1.0f, in.colorize = 0.7f, in.rgbSplit = 1.0f;
  in.grain = 0.5f, in.horizontalScanlines = 0.8f, in.verticalScanlines = 0.8f;
  in.scaleX = in.scaleY = 2.0f, in.rotation = 0.1f;
  const std::vector<float> treated = Draw(in, shown);
  for (size_t i = 0; i < treated.size(); ++i) {
    // Every channel must be a real number after the combined treatments.
    ASSERT_TRUE(std::isfinite(treated[i])) << i;
    // Only alpha is held to stay opaque; the colour channels are free to change.
    if (i % 4 == 3) {
      ASSERT_GE(treated[i], 1.0f - 1e-6f) << i;
    }
  }
  EXPECT_GT(MaxDifference(treated, Picture()), 0.1f);
}

TEST_F(DezarirPassTest, PatternIsAnOpaqueFieldOfTheColour) {
  const uint32_t target = FloatTarget(W, H);
  // Without hue variation every blob has the Color's hue: a grey Color gives grey everywhere.
  ASSERT_EQ(Pattern(PassBuild | PassDraw, target, 0.3f, 0.0f, 0x808080), 0);
  const std::vector<float> grey = ReadRgba(W, H);
  for (size_t i = 0; i < grey.size(); i += 4) {
    ASSERT_NEAR(grey[i], grey[i + 1], 1e-5f) << i;
    ASSERT_NEAR(grey[i + 1], grey[i + 2], 1e-5f) << i;
    ASSERT_EQ(grey[i + 3], 1.0f) << i;
    ASSERT_GT(grey[i], 0.0f) << i;
  }
  // With it, the hues spread; the field moves with the completion.
  ASSERT_EQ(Pattern(PassDraw, target, 0.3f, 1.0f, 0xFF8000), 0);
  const std::vector<float> varied = ReadRgba(W, H);
  ASSERT_EQ(Pattern(PassDraw, target, 0.6f, 1.0f, 0xFF8000), 0);
  EXPECT_GT(MaxDifference(ReadRgba(W, H), varied), 0.01f);
  float spread = 0;
  for (size_t i = 0; i < varied.size(); i += 4)
    spread = std::max(spread, std::fabs(varied[i + 2] - varied[i]));
  EXPECT_GT(spread, 0.05f);
}

TEST_F(DezarirPassTest, InputPrepassCopiesTheRawClip) {
  const std::vector<float> picture = Picture();
  // Nearest filtering on a border-clamped texture makes the copy exact, so the difference below
  // must be exactly 0.
  const uint32_t raw = Texture(picture, GL_CLAMP_TO_BORDER, GL_NEAREST);
  ShaderProgramRecord* record = &slots[0].records[3];
  ASSERT_EQ(DezarirInputPrepass(slots, 0, record, PassBuild | PassDraw, raw, FloatTarget(W, H),
                                W, H),
            0);
  EXPECT_EQ(MaxDifference(ReadRgba(W, H), picture), 0.0f);
  // The prepass leaves depth testing off.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(DezarirPassTest, BuildFailuresCarryEachPassBase) {
  struct Failure {
    const char* call;
    int32_t step;
  };
  const Failure failures[] = {
      {"glCompileShader:vertex", 0}, {"glCompileShader:fragment", 1}, {"glLinkProgram", 2}};
  ShaderProgramRecord* prepass = &slots[0].records[3];
  for (const Failure& f : failures) {
    CompatFailCall(f.call, 1, 0, 1);
    // Each pass has its own base: 400120 for the pattern, 400130 for the composite, 400970 for the
    // prepass. For example, a failed fragment compile in the composite returns 400131.
    EXPECT_EQ(Pattern(PassBuild | PassDraw, 0), 400120 + f.step) << f.call;
    ResetCompat();
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(Composite(PassBuild | PassDraw, Plain(), 0, 0, 0), 400130 + f.step) << f.call;
    ResetCompat();
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(DezarirInputPrepass(slots, 0, prepass, PassBuild | PassDraw, 0, 0, W, H),
              400970 + f.step)
        << f.call;
    ResetCompat();
    // All three records are destroyed after each failure, so the next iteration starts from
    // unbuilt programs.
    for (const int32_t record : {int32_t(DezarirPatternRecord), int32_t(DezarirCompositeRecord), 3})
      DestroyPassProgram(slots, 0, &slots[0].records[record], true);
  }
  // Flags 0 do nothing; a later build succeeds.
  EXPECT_EQ(Pattern(0, 0), 0);
  EXPECT_EQ(Pattern(PassBuild, 0), 0);
  EXPECT_EQ(Composite(PassBuild, Plain(), 0, 0, 0), 0);
}

TEST_F(DezarirPassTest, ChainLeavesOnlyTheCompositeOrAClearedFrame) {
  ASSERT_EQ(Pattern(PassBuild, 0), 0);
  ASSERT_EQ(Composite(PassBuild, Plain(), 0, 0, 0), 0);
  for (const float phase : {1.0f, 0.0f}) {
    for (const bool shownPresent : {true, false}) {
      FrameTextures made{};
      // Built with no input textures; at most one is created below.
      ChainFrame frame{slots, 0, &made, GL_RGBA16F, W, H, 0.3f, 1.0f, 0, 0, 0};
      // Only the step's clip has an input texture; the other is never made.
      uint32_t& input = phase == 1.0f ? frame.inputB : frame.inputA;
      if (shownPresent)
        CreateFrameTexture(slots, 0, made, &input, W, H, GL_RGBA16F, nullptr, 0, GL_LINEAR,
                           GL_LINEAR, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
      // The id is kept because the chain consumes the input it was given.
      const uint32_t given = input;
      DezarirParams params{};
      params.dezarirPhase = phase;
      params.applyEffect = 1.0f;
      params.scaleX = params.scaleY = 1.0f;
      params.colour = 0x7F7F7F;
      ASSERT_EQ(DezarirDrawChain(frame, params), 0);
      if (given) {
        // The chain deletes the clip texture it was handed.
        EXPECT_FALSE(glIsTexture(given));
      }
      // Whether or not the clip was present, exactly one made texture survives: the composite's
      // target.
      ASSERT_EQ(made.count, 1) << "phase " << phase << (shownPresent ? "" : ", clip missing");
      GLint attached = 0;
      slots[0].functions.glGetFramebufferAttachmentParameterivEXT(
          GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
          &attached);
      EXPECT_EQ(uint32_t(attached), made.ids[0]) << "the composite target, for the readback";
      if (!shownPresent) {
        // The buffer is filled with 1 beforehand, so reading all zeros proves the frame was
        // cleared to transparent black.
        std::vector<float> cleared(size_t(W) * H * 4, 1.0f);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_FLOAT, cleared.data());
        EXPECT_EQ(MaxDifference(cleared, std::vector<float>(cleared.size(), 0.0f)), 0.0f);
      }
      // Deletes the surviving target so the next combination starts with nothing made.
      DeleteFrameTexture(made, &made.ids[0]);
    }
  }
}

}  // namespace
