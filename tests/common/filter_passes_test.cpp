// InputCopyPass, Filter3x3Pass and Soften3x3Pass on a real context: what they draw (a copy, a
// copy weighed by alpha, and a picture softened with the binomial weights, in straight or
// premultiplied colour), the GL state they leave, the uniforms the 3 x 3 filter sets, and their
// build failures.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/common/filter_passes.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"

namespace {

class FilterPassTest : public GlTest {
 protected:
  // A w x h RGBA32F texture holding `rgba` (rows in GL order).
  uint32_t Source(int32_t w, int32_t h, const std::vector<float>& rgba,
                  GLenum wrap = GL_CLAMP_TO_EDGE) {
    return FloatTexture(w, h, rgba, GL_NEAREST, wrap);
  }
  ShaderProgramRecord& Record(int index) { return slots[0].records[index]; }

  std::vector<float> Filter(uint32_t source, int32_t w, int32_t h, float progress) {
    const uint32_t target = FloatTarget(w, h);
    EXPECT_EQ(Filter3x3Pass(slots, 0, &Record(6), PassDraw, source, target, w, h, progress, 1.0f),
              0);
    return ReadRgba(w, h);
  }
};

TEST_F(FilterPassTest, InputCopyReproducesTheSourceAndLeavesDepthTestOffBlendingAlone) {
  const std::vector<float> ramp = DistinctTexels(7, 5);
  const uint32_t source = Source(7, 5, ramp, GL_CLAMP_TO_BORDER);
  const uint32_t target = FloatTarget(7, 5);
  ASSERT_EQ(InputCopyPass(slots, 0, &Record(3), PassBuild | PassDraw, source, target, 7, 5), 0);
  EXPECT_EQ(ReadRgba(7, 5), ramp);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);  // the default blend function copies
  EXPECT_EQ(InputCopyPass(slots, 0, &Record(3), PassDraw, source, target, 7, 5), 0);
  EXPECT_EQ(ReadRgba(7, 5), ramp);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(FilterPassTest, FlagsZeroDoNothing) {
  const uint32_t source = Source(4, 4, DistinctTexels(4, 4));
  FloatTarget(4, 4);
  glClearColor(0.25f, 0.25f, 0.25f, 0.25f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(InputCopyPass(slots, 0, &Record(3), 0, source, 0, 4, 4), 0);
  EXPECT_EQ(Filter3x3Pass(slots, 0, &Record(6), 0, source, 0, 4, 4, 0.5f, 1.0f), 0);
  EXPECT_EQ(Record(3).program, 0u);
  EXPECT_EQ(Record(6).program, 0u);
  EXPECT_EQ(ReadRgba(4, 4), std::vector<float>(4 * 4 * 4, 0.25f));
}

// The ramp with its colour multiplied by its alpha, every third texel opaque (left unchanged).
std::vector<float> Premultiplied(std::vector<float>& ramp) {
  for (size_t i = 3; i < ramp.size(); i += 12) ramp[i] = 1.0f;
  std::vector<float> weighed = ramp;
  for (size_t i = 0; i < weighed.size(); ++i)
    if (i % 4 != 3) weighed[i] = ramp[i] * ramp[i - i % 4 + 3];
  return weighed;
}

TEST_F(FilterPassTest, FilterPassesThePicturePremultipliedAtEveryCompletion) {
  std::vector<float> ramp = DistinctTexels(9, 6);
  const std::vector<float> weighed = Premultiplied(ramp);
  const uint32_t source = Source(9, 6, ramp);
  ASSERT_EQ(Filter3x3Pass(slots, 0, &Record(6), PassBuild, 0, 0, 0, 0, 0, 0), 0);
  glEnable(GL_DEPTH_TEST);
  for (const float progress : {0.0f, 0.3f, 0.5f, 1.0f}) {
    EXPECT_EQ(Filter(source, 9, 6, progress), weighed) << progress;
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  }
  // The same texture drawn as a wide frame.
  std::vector<float> wide = DistinctTexels(97, 3);
  const std::vector<float> wideWeighed = Premultiplied(wide);
  EXPECT_EQ(Filter(Source(97, 3, wide), 97, 3, 0.5f), wideWeighed);
}

TEST_F(FilterPassTest, FilterTakesNothingFromTheNeighbours) {
  // One bright texel in the middle of a 5 x 5 black picture stays one texel: Dezarir's clips
  // arrive as sharp on the effect-API path as on the GPU path, at every completion.
  std::vector<float> spot(5 * 5 * 4, 0.0f);
  for (int c = 0; c < 4; ++c) spot[(2 * 5 + 2) * 4 + c] = 1.0f;
  const uint32_t source = Source(5, 5, spot);
  ASSERT_EQ(Filter3x3Pass(slots, 0, &Record(6), PassBuild, 0, 0, 0, 0, 0, 0), 0);
  for (const float progress : {0.5f, 0.25f, 0.9f}) EXPECT_EQ(Filter(source, 5, 5, progress), spot);
}

TEST_F(FilterPassTest, FilterKeepsOpaqueEdgesOverATransparentBorder) {
  // A plain opaque picture wrapped with a transparent black border: no neighbour from outside.
  std::vector<float> plain;
  for (int i = 0; i < 6 * 4; ++i) plain.insert(plain.end(), {0.2f, 0.6f, 0.4f, 1.0f});
  const uint32_t source = Source(6, 4, plain, GL_CLAMP_TO_BORDER);
  ASSERT_EQ(Filter3x3Pass(slots, 0, &Record(6), PassBuild, 0, 0, 0, 0, 0, 0), 0);
  const std::vector<float> out = Filter(source, 6, 4, 0.5f);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], plain[i], 1e-6f) << i;
}

// --- Soften3x3Pass ----------------------------------------------------------------------------

class SoftenPassTest : public FilterPassTest {
 protected:
  void SetUp() override {
    FilterPassTest::SetUp();
    ASSERT_EQ(Soften3x3Pass(slots, 0, &Record(7), PassBuild, 0, 0, 0, 0, 0, false), 0);
  }
  std::vector<float> Soften(uint32_t source, int32_t w, int32_t h, float strength,
                            bool premultiplied) {
    const uint32_t target = FloatTarget(w, h);
    EXPECT_EQ(Soften3x3Pass(slots, 0, &Record(7), PassDraw, source, target, w, h, strength,
                            premultiplied),
              0);
    return ReadRgba(w, h);
  }
};

TEST_F(SoftenPassTest, SpreadsATexelWithTheBinomialWeightsByFourPOneMinusP) {
  // One half-transparent orange texel, premultiplied, in the middle of a transparent 5 x 5
  // picture.
  const std::vector<float> orange = {0.8f, 0.4f, 0.0f, 0.5f};
  std::vector<float> spot(5 * 5 * 4, 0.0f);
  for (int c = 0; c < 4; ++c) spot[(2 * 5 + 2) * 4 + c] = orange[c] * (c < 3 ? orange[3] : 1);
  const uint32_t source = Source(5, 5, spot);
  struct Case {
    float progress;
    float strength;  // 4 p (1 - p)
  };
  for (const Case c : {Case{0.5f, 1.0f}, Case{0.25f, 0.75f}, Case{0.9f, 0.36f}}) {
    EXPECT_NEAR(Soften3x3Strength(c.progress), c.strength, 1e-6f);
    for (const bool premultiplied : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.progress << (premultiplied ? " premultiplied" : ""));
      const std::vector<float> out =
          Soften(source, 5, 5, Soften3x3Strength(c.progress), premultiplied);
      auto at = [&](int x, int y, int ch) { return out[size_t(y * 5 + x) * 4 + ch]; };
      const float s = c.strength;
      // Alpha spreads with the binomial weights; the colour is the texel's wherever any of it
      // is, times that alpha when premultiplied.
      const struct {
        int x, y;
        float weight;
      } texels[] = {{2, 2, 1 - s + s * 4 / 16}, {3, 2, s * 2 / 16}, {2, 1, s * 2 / 16},
                    {1, 3, s * 1 / 16}, {0, 2, 0}};
      for (const auto& t : texels) {
        const float alpha = orange[3] * t.weight;
        EXPECT_NEAR(at(t.x, t.y, 3), alpha, 1e-6f) << t.x << "," << t.y;
        for (int ch = 0; ch < 3; ++ch)
          EXPECT_NEAR(at(t.x, t.y, ch),
                      alpha == 0 ? 0.0f : orange[ch] * (premultiplied ? alpha : 1.0f), 1e-5f)
              << t.x << "," << t.y << " channel " << ch;
      }
    }
  }
}

TEST_F(SoftenPassTest, StrengthZeroWritesEachTexelAsItIs) {
  // Premultiplied texels, every third opaque, and one transparent black: straight colour is the
  // colour over alpha (transparent black stays so), premultiplied the source again.
  std::vector<float> ramp = DistinctTexels(7, 4);
  const std::vector<float> weighed = Premultiplied(ramp);
  std::vector<float> source = weighed;
  for (int c = 0; c < 4; ++c) source[5 * 4 + c] = 0.0f;
  const uint32_t texture = Source(7, 4, source);
  const std::vector<float> straight = Soften(texture, 7, 4, 0.0f, false);
  const std::vector<float> again = Soften(texture, 7, 4, 0.0f, true);
  for (size_t i = 0; i < source.size(); ++i) {
    const size_t texel = i / 4;
    const bool colour = i % 4 != 3;
    EXPECT_NEAR(straight[i], texel == 5 ? 0.0f : (colour ? ramp[i] : source[i]), 1e-6f) << i;
    EXPECT_NEAR(again[i], source[i], 1e-6f) << i;
  }
}

TEST_F(SoftenPassTest, OpaqueEdgesStayOpaqueOverATransparentBorder) {
  // A plain opaque picture wrapped with a transparent black border: a neighbour beyond the edge
  // counts as the centre, so nothing thins or darkens there.
  std::vector<float> plain;
  for (int i = 0; i < 6 * 4; ++i) plain.insert(plain.end(), {0.2f, 0.6f, 0.4f, 1.0f});
  const uint32_t source = Source(6, 4, plain, GL_CLAMP_TO_BORDER);
  for (const bool premultiplied : {false, true}) {
    const std::vector<float> out = Soften(source, 6, 4, 1.0f, premultiplied);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], plain[i], 1e-6f) << i;
  }
}

// Records the lookups and vec2 / float values a draw sets through the slot's table.
struct UniformLog {
  static std::vector<std::string> lookups;
  static std::vector<std::vector<float>> values2f;
  static std::vector<float> values1f;
  static PFNGLGETUNIFORMLOCATIONPROC realLookup;
  static PFNGLUNIFORM2FPROC realUniform2f;
  static PFNGLUNIFORM1FPROC realUniform1f;
  static GLint APIENTRY Lookup(GLuint program, const GLchar* name) {
    lookups.push_back(name);
    return realLookup(program, name);
  }
  static void APIENTRY Uniform2f(GLint location, GLfloat x, GLfloat y) {
    values2f.push_back({x, y});
    realUniform2f(location, x, y);
  }
  static void APIENTRY Uniform1f(GLint location, GLfloat x) {
    values1f.push_back(x);
    realUniform1f(location, x);
  }
};
std::vector<std::string> UniformLog::lookups;
std::vector<std::vector<float>> UniformLog::values2f;
std::vector<float> UniformLog::values1f;
PFNGLGETUNIFORMLOCATIONPROC UniformLog::realLookup;
PFNGLUNIFORM2FPROC UniformLog::realUniform2f;
PFNGLUNIFORM1FPROC UniformLog::realUniform1f;

TEST_F(FilterPassTest, FilterSetsItsUniformsAndLooksUpTheOffsetsOnEveryDraw) {
  GlFunctionTable& gl = slots[0].functions;
  UniformLog::realLookup = gl.glGetUniformLocation;
  UniformLog::realUniform2f = gl.glUniform2f;
  UniformLog::realUniform1f = gl.glUniform1f;
  gl.glGetUniformLocation = UniformLog::Lookup;
  gl.glUniform2f = UniformLog::Uniform2f;
  gl.glUniform1f = UniformLog::Uniform1f;
  const uint32_t source = Source(4, 4, DistinctTexels(4, 4));
  const uint32_t target = FloatTarget(1280, 720);
  ASSERT_EQ(Filter3x3Pass(slots, 0, &Record(6), PassBuild, 0, 0, 0, 0, 0, 0), 0);
  for (int draw = 0; draw < 2; ++draw) {
    UniformLog::lookups.clear();
    UniformLog::values2f.clear();
    UniformLog::values1f.clear();
    Filter3x3Pass(slots, 0, &Record(6), PassDraw, source, target, 1280, 720, 0.3f, 2.0f);
    int offsets = 0, found = 0, absent = 0;
    for (const std::string& name : UniformLog::lookups) {
      offsets += name.rfind("addcoord", 0) == 0;
      found += name == "tex0";
      absent += name == "resolution" || name == "screenratio";
    }
    EXPECT_EQ(offsets, 9) << "draw " << draw;
    // tex0 is looked up once for the process; the filter reads neither resolution nor
    // screenratio, which stay -1 and are looked up again at every draw.
    if (draw > 0) {
      EXPECT_EQ(found, 0) << "draw " << draw;
    }
    EXPECT_EQ(absent, 2) << "draw " << draw;
    // resolution, then addcoord1 .. addcoord9.
    ASSERT_EQ(UniformLog::values2f.size(), 10u);
    EXPECT_EQ(UniformLog::values2f[0], (std::vector<float>{1280.0f, 720.0f}));
    const float dx = float(1.0 / 1280.0), dy = float(1.0 / 720.0);
    EXPECT_EQ(UniformLog::values2f[4], (std::vector<float>{dx, -dy})) << "addcoord4";
    EXPECT_EQ(UniformLog::values2f[9], (std::vector<float>{-dx, -dy})) << "addcoord9";
    // screenratio from the first trailing float; the pixel aspect is not read.
    EXPECT_EQ(UniformLog::values1f, (std::vector<float>{1280.0f * 0.3f / 720.0f}));
  }
}

struct BuildCase {
  const char* pass;
  PassBuildFunction build;
  RenderErrorCode base;
};
void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.pass; }
const BuildCase kPasses[] = {
    {"Filter3x3Pass", BuildProgramOf<Filter3x3Pass>, 400860},
    {"Soften3x3Pass", BuildProgramOf<Soften3x3Pass>, 400870},
    {"InputCopyPass", BuildProgramOf<InputCopyPass>, 400940},
};
struct Failure {
  const char* call;
  RenderErrorCode step;
};
const Failure kFailures[] = {
    {"glCompileShader:vertex", VertexShaderNotCompiled},
    {"glCompileShader:fragment", FragmentShaderNotCompiled},
    {"glLinkProgram", ProgramNotLinked},
};

class FilterPassBuildTest : public FilterPassTest,
                            public testing::WithParamInterface<BuildCase> {};

TEST_P(FilterPassBuildTest, EachDriverFailureGivesBasePlusItsStep) {
  for (const Failure& f : kFailures) {
    CompatFailCall(f.call, 1, 0, 1);
    ShaderProgramRecord record{};
    EXPECT_EQ(GetParam().build(slots, 0, &record), GetParam().base + f.step) << f.call;
    CompatReset();
    DestroyPassProgram(slots, 0, &record, true);
  }
  ShaderProgramRecord record{};
  EXPECT_EQ(GetParam().build(slots, 0, &record), 0) << "builds once the driver agrees";
  EXPECT_EQ(record.status, 1);
  DestroyPassProgram(slots, 0, &record, true);
}

INSTANTIATE_TEST_SUITE_P(SharedPasses, FilterPassBuildTest, testing::ValuesIn(kPasses),
                         [](const auto& info) { return std::string(info.param.pass); });

}  // namespace
