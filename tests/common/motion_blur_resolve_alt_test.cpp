// MotionBlurResolveAltPass on a real context: the flags it answers, the weighted mean it draws,
// the weight sent unchanged, the cleared target, a weight of zero and its build failures.
#include <vector>

#include "compat_control.h"
#include "effects/common/motion_blur_resolve_alt.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_recording.h"

namespace {

constexpr int32_t W = 16, H = 9;

class MotionBlurResolveAltTest : public GlTest {
 protected:
  void TearDown() override {
    if (Record()->program) DestroyPassProgram(slots, 0, Record(), true);
    GlTest::TearDown();
  }

  ShaderProgramRecord* Record() { return &slots[0].records[6]; }

  // A W x H float texture whose texels are the given RGBA values, in row order.
  uint32_t Texture(const std::vector<float>& rgba) {
    return FloatTexture(W, H, rgba, GL_NEAREST, GL_CLAMP_TO_BORDER);
  }

  RenderErrorCode Resolve(uint32_t flags, uint32_t source, uint32_t target, float samples) {
    return MotionBlurResolveAltPass(slots, 0, Record(), flags, source, target, W, H, 0.3f, 1.5f,
                                    samples);
  }

  // The target's texels, after filling it with a colour that must not survive the draw.
  std::vector<float> Draw(uint32_t flags, uint32_t source, uint32_t target, float samples) {
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(Resolve(flags, source, target, samples), 0);
    return ReadRgba(W, H);
  }
};

std::vector<float> Sums(float scale) {
  std::vector<float> rgba;
  for (int32_t i = 0; i < W * H; ++i)
    rgba.insert(rgba.end(), {scale * float(i % 7) / 8, scale * 0.5f, 0, scale * float(i % 2)});
  return rgba;
}

TEST_F(MotionBlurResolveAltTest, NSummedSamplesResolveToTheSampleBitForBit) {
  // 43 samples (Vudurad Iror's default) of values with few bits sum exactly; the mean is exact.
  const uint32_t target = FloatTarget(W, H);
  const uint32_t source = Texture(Sums(43));
  EXPECT_EQ(Draw(PassBuild | PassDraw, source, target, 43), Sums(1));
  // A weight total that is not a count (a bokeh stage's): the plain division.
  const std::vector<float> half = Draw(PassDraw, source, target, 21.5f);
  EXPECT_EQ(half, Sums(2));
  // One sample (motion blur off) passes unchanged, transparent texels included.
  const uint32_t one = Texture(Sums(1));
  EXPECT_EQ(Draw(PassDraw, one, target, 1), Sums(1));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(MotionBlurResolveAltTest, SendsTheWeightUnchanged) {
  const uint32_t target = FloatTarget(W, H);
  const uint32_t source = Texture(Sums(1));
  ASSERT_EQ(Resolve(PassBuild, 0, 0, 0), 0);
  testing_support::GlRecorder recorder(slots[0].functions, testing_support::kRecordUniform1f);
  for (const float samples : {1.0f, 43.0f, 0.7f})
    ASSERT_EQ(Resolve(PassDraw, source, target, samples), 0);
  std::vector<float> sent;
  for (const testing_support::UniformCall& call : recorder.Finish().uniforms)
    sent.insert(sent.end(), call.values.begin(), call.values.end());
  EXPECT_EQ(sent, (std::vector<float>{1.0f, 43.0f, 0.7f}));
}

TEST_F(MotionBlurResolveAltTest, AZeroWeightResolvesToTransparentBlackNotNaN) {
  const uint32_t target = FloatTarget(W, H);
  const uint32_t source = Texture(Sums(0));
  EXPECT_EQ(Draw(PassBuild | PassDraw, source, target, 0), std::vector<float>(W * H * 4, 0.0f));
}

TEST_F(MotionBlurResolveAltTest, FlagsZeroDoesNothingAndBuildFailuresStopBeforeTheDraw) {
  const uint32_t target = FloatTarget(W, H);
  const uint32_t source = Texture(Sums(2));
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(Resolve(0, source, target, 2), 0);
  EXPECT_EQ(Record()->program, 0u);
  const std::vector<float> untouched = ReadRgba(W, H);
  for (size_t i = 0; i < untouched.size(); i += 4)
    ASSERT_EQ(std::vector<float>(untouched.begin() + i, untouched.begin() + i + 4),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

  const std::pair<const char*, RenderErrorCode> failures[] = {
      {"glCompileShader:vertex", 400840},
      {"glCompileShader:fragment", 400841},
      {"glLinkProgram", 400842},
  };
  for (const auto& [call, code] : failures) {
    CompatFailCall(call, 1, 0, 1);
    EXPECT_EQ(Resolve(PassBuild | PassDraw, source, target, 2), code) << call;
    EXPECT_EQ(ReadRgba(W, H), untouched) << call << ": nothing drawn";
    DestroyPassProgram(slots, 0, Record(), true);
    ResetCompat();
  }
  EXPECT_EQ(Draw(PassBuild | PassDraw, source, target, 2), Sums(1));
}

}  // namespace
