// Plateau Wipe's passes on a real context: the uniforms each plane pass sets and in which order
// (through a recording function table), the two draw buffers of clip B's pass, the sums the
// samples leave, the resolve's arithmetic, the build failures, and a chain that leaves only its
// result behind.
#include <cmath>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/plateau_wipe/plateau_wipe_passes.h"
#include "effects/plateau_wipe/plateau_wipe_render.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_recording.h"

namespace {

using namespace testing_support;

// Every helper builds textures of this size. Taken with the pixel aspect, it also sets the
// expected iResolution of {48, 27} and myratio: 48 / 27 × 0.9 = 1.6.
constexpr int32_t W = 48, H = 27;

// The values a plane pass draws with, as the chain passes the defaults.
struct PlaneValues {
  float pixelAspect = 1.0f, progress = 0.5f, blurAmount = 0.6f;
  int32_t sampleCount = 3;
  float lift = 1.0f, angle = 2.0943951f, animationAngle = 0.5235988f, feather = 0.5f;
  int32_t colour = 0xFF8000;
  // The three grading strengths differ from each other and from the other uniforms' values, so
  // each once-per-draw uniform can be told apart in a recording.
  float colorize = 0.25f, desaturate = 0.5f, contrast = 0.75f;
};

// Works on slot 0 of the fixture's `slots`. Every texture it makes goes into `textures`, and each
// test reaches the pass programs through the records named by the three record constants.
class PlateauWipePassTest : public GlTest {
 protected:
  // A test may stop at a failed assertion with programs still built. Any record that holds a
  // program is destroyed here, before the base fixture tears the context down.
  void TearDown() override {
    for (const int32_t record : {PlateauWipePlaneRecord, PlateauWipeDualTargetRecord,
                                 PlateauWipeResolveRecord})
      if (slots[0].records[record].program)
        DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    GlTest::TearDown();
  }

  // The passes build their program into this record of slot 0, and the uniform locations below are
  // looked up through it.
  ShaderProgramRecord* Record(int32_t record) { return &slots[0].records[record]; }

  // A W x H texture of the format code, every texel `rgba`, and no longer attached.
  uint32_t Filled(uint32_t formatCode, std::vector<float> rgba) {
    uint32_t t = 0;
    CreateTexture(slots, 0, &t, W, H, formatCode, nullptr, 0, GL_NEAREST, GL_NEAREST,
                  GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    textures.push_back(t);
    // The clear fills whatever is attached, so the new texture is attached first. The clear then
    // sets every texel to `rgba`.
    AttachTarget(slots[0].functions, t);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    return t;
  }
  // An opaque clip whose texels differ: red runs across, green up, blue constant.
  uint32_t Ramp() {
    std::vector<float> rgba;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        rgba.insert(rgba.end(), {(x + 0.5f) / W, (y + 0.5f) / H, 0.25f, 1.0f});
    // Texel centres give red from 0.5 / 48 ≈ 0.0104 up to 47.5 / 48 ≈ 0.9896. Linear filtering
    // lets a sample off a centre blend in the neighbours.
    return FloatTexture(W, H, rgba, GL_LINEAR, GL_CLAMP_TO_EDGE);
  }
  // A target with no data written by the test. The passes draw into it, so each render starts from
  // a fresh one.
  uint32_t Empty(uint32_t formatCode) {
    uint32_t t = 0;
    CreateTexture(slots, 0, &t, W, H, formatCode, nullptr, 0, GL_NEAREST, GL_NEAREST,
                  GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER);
    textures.push_back(t);
    return t;
  }

  RenderErrorCode PlaneA(uint32_t flags, const PlaneValues& v, uint32_t clip, uint32_t target) {
    return PlateauWipePlanePass(slots, 0, Record(PlateauWipePlaneRecord), flags, clip, target, W,
                                H, v.pixelAspect, v.progress, v.blurAmount, v.sampleCount,
                                v.lift, v.angle, v.animationAngle, v.feather, v.colour,
                                v.colorize, v.desaturate, v.contrast);
  }
  // Draws clip B into `target` and clip B's share into the single-channel `share`. That is the
  // second draw buffer checked in the uniforms test.
  RenderErrorCode PlaneB(uint32_t flags, const PlaneValues& v, uint32_t clip, uint32_t target,
                         uint32_t share) {
    return PlateauWipeDualTargetPlanePass(
        slots, 0, Record(PlateauWipeDualTargetRecord), flags, clip, target, share, W, H,
        v.pixelAspect, v.progress, v.blurAmount, v.sampleCount, v.lift, v.angle,
        v.animationAngle, v.feather, v.colour, v.colorize, v.desaturate, v.contrast);
  }
  // The resolve divides by `samples`. In the resolve test, inputs filled at 8 times their means
  // come back as plain means.
  RenderErrorCode Resolve(uint32_t flags, uint32_t a, uint32_t b, uint32_t share,
                          uint32_t target, float samples) {
    return PlateauWipeMotionBlurPass(slots, 0, Record(PlateauWipeResolveRecord), flags, a, b,
                                     share, target, W, H, 0.5f, 1.0f, samples);
  }

  // The texture's texels as RGBA floats (a single-channel texture in red).
  std::vector<float> Read(uint32_t texture) {
    std::vector<float> out(size_t(W) * H * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Asking for RGBA from a one-channel texture gives 0 in green and blue and 1 in alpha, so the
    // share's value sits in red.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out.data());
    return out;
  }

  // Runs `draw` with the recording table in the slot.
  template <typename Draw>
  GlRecording Recorded(Draw draw) {
    // Only 1f, 2f and 3f uniform calls and draw-buffer selections are recorded, so the uniform
    // list holds only the plane passes' float uniforms.
    GlRecorder recorder(slots[0].functions,
                        kRecordUniform1f | kRecordUniform2f |
                        kRecordUniform3f | kRecordDrawBuffers);
    draw();
    GlRecording r = recorder.Finish();
    return r;
  }

  // Asked of the program the record holds, so it only means something after a build.
  GLint Location(int32_t record, const char* name) {
    return slots[0].functions.glGetUniformLocation(Record(record)->program, name);
  }
};

TEST_F(PlateauWipePassTest, PlaneUniformsOncePerDrawThenFivePerSample) {
  for (const bool clipB : {false, true}) {
    SCOPED_TRACE(clipB ? "clip B" : "clip A");
    PlaneValues v;
    v.pixelAspect = 0.9f;
    // With a pixel aspect of 0.9, myratio is 48 / 27 × 0.9 = 1.6 rather than the plain frame
    // ratio.
    const uint32_t clip = Ramp(), target = Empty(GL_RGBA32F), share = Empty(GL_RED);
    const int32_t record = clipB ? PlateauWipeDualTargetRecord : PlateauWipePlaneRecord;
    const GlRecording r = Recorded([&] {
      EXPECT_EQ(clipB ? PlaneB(PassBuild | PassDraw, v, clip, target, share)
                      : PlaneA(PassBuild | PassDraw, v, clip, target),
                0);
    });

    // iResolution, desaturate, contrast, colorize, color, myratio, myratiof.
    ASSERT_EQ(r.uniforms.size(), 7u + 3u * 5u);
    // The colour goes in as fractions of 255, each squared. For 0xFF8000, red 255 gives 1, green
    // 128 gives (128/255)² ≈ 0.252, and blue gives 0.
    const std::vector<std::vector<float>> once = {
        {48, 27}, {0.5f}, {0.75f}, {0.25f}, {1.0f, float(128 / 255.0) * float(128 / 255.0), 0.0f},
        {1.6f}, {1.6f}};
    for (size_t i = 0; i < once.size(); ++i) {
      ASSERT_EQ(r.uniforms[i].values.size(), once[i].size()) << i;
      for (size_t j = 0; j < once[i].size(); ++j)
        EXPECT_FLOAT_EQ(r.uniforms[i].values[j], once[i][j]) << i << " " << j;
    }
    // myratio and myratiof share the value 1.6, so only the location shows that entry 5 is myratio
    // and not a repeat.
    EXPECT_EQ(r.uniforms[5].location, Location(record, "myratio"));
    EXPECT_EQ(r.uniforms[1].location, Location(record, "desaturate"));

    // Per sample: time, multiplier, planarheight, wipe, rotation.
    const char* names[] = {"time", "multiplier", "planarheight", "wipe", "rotation"};
    // sampleCount 3 gives samples 1 to 3. Each is computed by PlateauWipeSampleAt with the same
    // progress, blur and feather the pass got.
    for (int32_t k = 1; k <= 3; ++k) {
      const PlateauWipeSample s = PlateauWipeSampleAt(0.5f, 0.6f, k, 3, 0.5f, v.angle,
                                                      v.animationAngle, clipB);
      const std::vector<std::vector<float>> expected = {
          {s.time}, {s.multiplier}, {1.0f}, {s.wipe[0], s.wipe[1]}, {s.rotation}};
      for (size_t i = 0; i < 5; ++i) {
        // Sample k's uniforms come after the seven once-per-draw ones. For example, sample 2's
        // wipe is entry 7 + 5 + 3 = 15.
        const UniformCall& call = r.uniforms[7 + 5 * (k - 1) + i];
        EXPECT_EQ(call.location, Location(record, names[i])) << k << " " << names[i];
        // The values must equal PlateauWipeSampleAt's exactly, not just to a tolerance, so the
        // pass must hand the shader those same floats.
        EXPECT_EQ(call.values, expected[i]) << k << " " << names[i];
      }
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Clip B's pass selects both attachments for the draw and colour attachment 0 alone after.
    const std::vector<std::vector<GLenum>> buffers =
        clipB ? std::vector<std::vector<GLenum>>{{GL_COLOR_ATTACHMENT0_EXT,
                                                  GL_COLOR_ATTACHMENT1_EXT},
                                                 {GL_COLOR_ATTACHMENT0_EXT}}
              : std::vector<std::vector<GLenum>>{};
    EXPECT_EQ(r.drawBuffers, buffers);
    // After either pass, colour attachment 1 holds nothing (name 0), so a later pass cannot write
    // into clip B's share by mistake.
    GLint second = -1;
    slots[0].functions.glGetFramebufferAttachmentParameterivEXT(
        GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
        &second);
    EXPECT_EQ(second, 0);
  }
}

TEST_F(PlateauWipePassTest, SamplesAddUpAndTheSharesOfBothPlanesMakeOne) {
  PlaneValues v;
  v.blurAmount = 0;  // every sample the same render
  // White and opaque, so each plane's alpha is its share alone, with no colour of the clip mixed
  // in.
  const uint32_t clip = Filled(GL_RGBA32F, {1, 1, 1, 1});
  auto render = [&](int32_t samples) {
    v.sampleCount = samples;
    const uint32_t a = Empty(GL_RGBA32F), b = Empty(GL_RGBA32F), share = Empty(GL_RED);
    EXPECT_EQ(PlaneA(PassBuild | PassDraw, v, clip, a), 0);
    EXPECT_EQ(PlaneB(PassBuild | PassDraw, v, clip, b, share), 0);
    // The records are emptied so the next render builds its programs afresh.
    DestroyPassProgram(slots, 0, Record(PlateauWipePlaneRecord), true);
    DestroyPassProgram(slots, 0, Record(PlateauWipeDualTargetRecord), true);
    return std::vector<std::vector<float>>{Read(a), Read(b), Read(share)};
  };
  const auto one = render(1);
  // With no blur every sample renders the same thing. So 32 samples must leave exactly 32 times
  // one sample's sums: a share of 0.4 reaches 12.8.
  const auto many = render(32);
  bool bothShow = false;
  for (size_t i = 0; i < one[0].size(); i += 4) {
    // A white opaque clip on both planes: the alphas are the shares, and they make 1.
    ASSERT_NEAR(one[0][i + 3] + one[1][i + 3], 1.0f, 1e-5) << i / 4;
    ASSERT_NEAR(one[2][i], one[1][i + 3], 1e-6) << "the share target holds clip B's share";
    // Checks that somewhere both planes hold more than a tenth, so the sum of 1 is tested where
    // they blend and not only where one plane has it all.
    bothShow |= one[0][i + 3] > 0.1f && one[1][i + 3] > 0.1f;
    // The share target has one channel, read back in red.
    for (int t = 0; t < 3; ++t)
      for (int c = 0; c < (t == 2 ? 1 : 4); ++c)
        ASSERT_NEAR(many[t][i + c], 32.0f * one[t][i + c], 1e-4) << t << " " << i / 4;
  }
  EXPECT_TRUE(bothShow) << "the feather band mixes the planes in the middle";
}

TEST_F(PlateauWipePassTest, AClipAtRestIsReadAtItsOwnTexels) {
  // Progress 0: clip A flat and whole, clip B nowhere. Progress 1 the other way round. Grading
  // and lift at their strongest change nothing on the clip at rest, which is read at its own
  // texels (to the rounding of the interpolated texture coordinate, which linear filtering
  // turns into a few millionths of the neighbours).
  PlaneValues v;
  v.desaturate = v.contrast = v.colorize = 1.0f;
  // Five samples add up, so a shown texel reads 5 × its value. The leftmost red 0.0104 reaches
  // about 0.052.
  v.sampleCount = 5;
  const uint32_t clip = Ramp();
  const std::vector<float> texels = Read(clip);
  for (const float progress : {0.0f, 1.0f}) {
    v.progress = progress;
    const uint32_t a = Empty(GL_RGBA32F), b = Empty(GL_RGBA32F), share = Empty(GL_RED);
    ASSERT_EQ(PlaneA(PassBuild | PassDraw, v, clip, a), 0);
    ASSERT_EQ(PlaneB(PassBuild | PassDraw, v, clip, b, share), 0);
    DestroyPassProgram(slots, 0, Record(PlateauWipePlaneRecord), true);
    DestroyPassProgram(slots, 0, Record(PlateauWipeDualTargetRecord), true);
    // At progress 0 clip A is the plane shown, and at progress 1 clip B is. The other plane must
    // stay exactly zero.
    const std::vector<float> shown = Read(progress == 0.0f ? a : b);
    const std::vector<float> hidden = Read(progress == 0.0f ? b : a);
    for (size_t i = 0; i < texels.size(); ++i) {
      ASSERT_NEAR(shown[i], 5.0f * texels[i], 2e-5) << progress << " " << i;
      ASSERT_EQ(hidden[i], 0.0f) << progress << " " << i;
    }
  }
}

TEST_F(PlateauWipePassTest, ResolveAveragesAndShadesTheWipeLine) {
  struct Case {
    float share;  // clip B's mean share
    float factor;
  };
  // The four factors fit 1 − 0.8 · s · (1 − s). They give 1 at shares 0 and 1, 1 − 0.8 × 0.25 =
  // 0.8 at 0.5, and 1 − 0.8 × 0.1875 = 0.85 at 0.25. The shading is strongest where the planes mix
  // evenly.
  const Case cases[] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 0.8f}, {0.25f, 0.85f}};
  for (const Case& c : cases) {
    const float n = 8;
    // The means are A (0.4, 0.2, 0, 0.5) and B (0.1, 0.3, 0.5, 0.5). They sum to 0.5 in each
    // colour channel and 1 in alpha, which the expectations then scale by the factor.
    const uint32_t a = Filled(GL_RGBA32F, {0.4f * n, 0.2f * n, 0.0f, 0.5f * n});
    const uint32_t b = Filled(GL_RGBA32F, {0.1f * n, 0.3f * n, 0.5f * n, 0.5f * n});
    const uint32_t share = Filled(GL_RED, {c.share * n, 0, 0, 0});
    const uint32_t target = Empty(GL_RGBA32F);
    ASSERT_EQ(Resolve(PassBuild | PassDraw, a, b, share, target, n), 0);
    DestroyPassProgram(slots, 0, Record(PlateauWipeResolveRecord), false);
    const std::vector<float> out = Read(target);
    for (size_t i = 0; i < out.size(); i += 4) {
      ASSERT_NEAR(out[i], 0.5f * c.factor, 1e-6) << c.share;
      ASSERT_NEAR(out[i + 1], 0.5f * c.factor, 1e-6) << c.share;
      ASSERT_NEAR(out[i + 2], 0.5f * c.factor, 1e-6) << c.share;
      ASSERT_EQ(out[i + 3], 1.0f) << "alpha is not shaded";
    }
    GLint active = 0;
    // The resolve binds its inputs to several texture units. It must leave unit 0 active
    // afterwards.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
  }
}

TEST_F(PlateauWipePassTest, BuildFailuresCarryEachPassBase) {
  struct Failure {
    const char* call;
    int32_t step;
  };
  const Failure failures[] = {
      {"glCompileShader:vertex", 0}, {"glCompileShader:fragment", 1}, {"glLinkProgram", 2}};
  const PlaneValues v;
  for (const Failure& f : failures) {
    // Both plane passes share one block of codes.
    CompatFailCall(f.call, 1, 0, 1);
    // Both plane passes report from 400110 and the resolve from 400130. A failed link in the
    // resolve, for example, gives 400132.
    EXPECT_EQ(PlaneA(PassBuild, v, 0, 0), 400110 + f.step) << f.call;
    ResetCompat();
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(PlaneB(PassBuild, v, 0, 0, 0), 400110 + f.step) << f.call;
    ResetCompat();
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(Resolve(PassBuild, 0, 0, 0, 0, 1), 400130 + f.step) << f.call;
    ResetCompat();
    // Whatever a partial build left is destroyed, so the next failure starts from empty records.
    for (const int32_t record : {PlateauWipePlaneRecord, PlateauWipeDualTargetRecord,
                                 PlateauWipeResolveRecord})
      DestroyPassProgram(slots, 0, Record(record), true);
  }
  // Once the compat failures are reset, all three passes build again without error.
  EXPECT_EQ(PlaneA(PassBuild, v, 0, 0), 0);
  EXPECT_EQ(PlaneB(PassBuild, v, 0, 0, 0), 0);
  EXPECT_EQ(Resolve(PassBuild, 0, 0, 0, 0, 1), 0);
}

TEST_F(PlateauWipePassTest, ChainLeavesOnlyTheResolvedFrame) {
  for (const int32_t record : {PlateauWipePlaneRecord, PlateauWipeDualTargetRecord,
                               PlateauWipeResolveRecord}) {
    // All three programs are built before the chain runs, and the chain draws with them.
    const RenderErrorCode built =
        record == PlateauWipeResolveRecord ? Resolve(PassBuild, 0, 0, 0, 0, 1)
        : record == PlateauWipePlaneRecord ? PlaneA(PassBuild, PlaneValues{}, 0, 0)
                                           : PlaneB(PassBuild, PlaneValues{}, 0, 0, 0);
    ASSERT_EQ(built, 0);
  }
  FrameTextures made{};
  ChainFrame frame{slots, 0, &made, GL_RGBA16F, W, H, 0.5f, 1.0f, 0, 0, 0};
  CreateFrameTexture(slots, 0, made, &frame.inputA, W, H, GL_RGBA16F, nullptr, 0, GL_LINEAR,
                     GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  CreateFrameTexture(slots, 0, made, &frame.inputB, W, H, GL_RGBA16F, nullptr, 0, GL_LINEAR,
                     GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  const uint32_t inputs[] = {frame.inputA, frame.inputB};
  PlateauWipeParams params{};
  params.liftA = 1, params.liftB = 0.5f, params.feather = 0.5f;
  params.sampleCount = 51, params.blurAmount = 0.6f;
  ASSERT_EQ(PlateauWipeDrawChain(frame, params), 0);

  // The chain deletes both input frame textures once it has used them.
  for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << id;
  // Of the frame textures tracked in `made`, only the resolved frame remains.
  ASSERT_EQ(made.count, 1);
  GLint attached = 0;
  slots[0].functions.glGetFramebufferAttachmentParameterivEXT(
      GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
      &attached);
  EXPECT_EQ(uint32_t(attached), made.ids[0]) << "the resolved frame, for the readback";
  GLint format = 0;
  glBindTexture(GL_TEXTURE_2D, made.ids[0]);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA16F) << "in the frame's format";
  // Deleted here because the chain hands the resolved frame over to the caller.
  glDeleteTextures(1, &made.ids[0]);
}

}  // namespace
