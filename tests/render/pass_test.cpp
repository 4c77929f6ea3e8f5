// The shader-pass protocol on the framework's passes: build, draw and destroy, their failure
// codes, the GL state they leave, and the uniforms they set.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "compat_control.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"

namespace {

// Adds a NEAREST, clamped source-texture helper and access to slot 0's program records. Each test
// picks which record a pass builds into.
class PassTest : public GlTest {
 protected:
  // A w x h RGBA32F texture holding `rgba` (rows in GL order).
  uint32_t Source(int32_t w, int32_t h, const std::vector<float>& rgba) {
    return FloatTexture(w, h, rgba, GL_NEAREST, GL_CLAMP_TO_EDGE);
  }
  ShaderProgramRecord& Record(int index) { return slots[0].records[index]; }
};

TEST_F(PassTest, CopyReproducesTheSourceWithoutFlip) {
  const std::vector<float> ramp = DistinctTexels(7, 5);
  const uint32_t source = Source(7, 5, ramp);
  const uint32_t target = FloatTarget(7, 5);
  // Build and draw in one call.
  ASSERT_EQ(CopyPass(slots, 0, &Record(4), PassBuild | PassDraw, source, target, 7, 5), 0);
  // Exact equality holds because NEAREST sampling of an RGBA32F source copies texels; the distinct
  // values make any flip or shift fail.
  EXPECT_EQ(ReadRgba(7, 5), ramp);
  // Depth testing is turned on before a draw-only call; the pass must leave it off.
  glEnable(GL_DEPTH_TEST);
  EXPECT_EQ(CopyPass(slots, 0, &Record(4), PassDraw, source, target, 7, 5), 0);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(PassTest, FlagsZeroDoesNothing) {
  const uint32_t source = Source(4, 4, DistinctTexels(4, 4));
  FloatTarget(4, 4);
  glClearColor(0.25f, 0.25f, 0.25f, 0.25f);
  glClear(GL_COLOR_BUFFER_BIT);
  // With flags 0 and target 0, nothing is built or drawn, so the program stays 0 and the grey
  // clear remains.
  EXPECT_EQ(CopyPass(slots, 0, &Record(4), 0, source, 0, 4, 4), 0);
  EXPECT_EQ(Record(4).program, 0u);
  EXPECT_EQ(ReadRgba(4, 4), std::vector<float>(4 * 4 * 4, 0.25f));
}

TEST_F(PassTest, InputPrepassesKeepThePicture) {
  const std::vector<float> ramp = DistinctTexels(9, 4);
  const uint32_t source = Source(9, 4, ramp);
  const uint32_t target = FloatTarget(9, 4);
  ASSERT_EQ(InputPrepass(slots, 0, &Record(3), PassBuild, 0, 0, 0, 0), 0);
  ASSERT_EQ(InputPrepassWithRatio(slots, 0, &Record(5), PassBuild, 0, 0, 0, 0, 0, 0), 0);
  glEnable(GL_BLEND);  // left as the caller set it; the default blend function copies
  glEnable(GL_DEPTH_TEST);
  // The program was built above, so only PassDraw is passed.
  EXPECT_EQ(InputPrepass(slots, 0, &Record(3), PassDraw, source, target, 9, 4), 0);
  EXPECT_EQ(ReadRgba(9, 4), ramp);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  // Non-default ratio arguments (0.3, 2.0) must still reproduce the source unchanged.
  EXPECT_EQ(InputPrepassWithRatio(slots, 0, &Record(5), PassDraw, source, target, 9, 4, 0.3f, 2.0f),
            0);
  EXPECT_EQ(ReadRgba(9, 4), ramp);
}

TEST_F(PassTest, PremultipliedInputPrepassesWeighColourByAlpha) {
  std::vector<float> ramp = DistinctTexels(9, 4);
  // Indices 3, 15, 27, … are the alpha of texels 0, 3, 6, …
  for (size_t i = 3; i < ramp.size(); i += 12) ramp[i] = 1.0f;  // every third texel opaque
  std::vector<float> weighed = ramp;
  for (size_t i = 0; i < weighed.size(); ++i)
    if (i % 4 != 3) weighed[i] = ramp[i] * ramp[i - i % 4 + 3];
  const uint32_t source = Source(9, 4, ramp);
  const uint32_t target = FloatTarget(9, 4);
  ASSERT_EQ(PremultipliedInputPrepass(slots, 0, &Record(3), PassBuild, 0, 0, 0, 0), 0);
  ASSERT_EQ(PremultipliedInputPrepassWithRatio(slots, 0, &Record(5), PassBuild, 0, 0, 0, 0, 0, 0),
            0);
  glEnable(GL_DEPTH_TEST);
  EXPECT_EQ(PremultipliedInputPrepass(slots, 0, &Record(3), PassDraw, source, target, 9, 4), 0);
  EXPECT_EQ(ReadRgba(9, 4), weighed) << "opaque texels unchanged, the others premultiplied";
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(PremultipliedInputPrepassWithRatio(slots, 0, &Record(5), PassDraw, source, target, 9,
                                               4, 0.3f, 2.0f),
            0);
  EXPECT_EQ(ReadRgba(9, 4), weighed);
}

// The samples are summed premultiplied: the mean's alpha is the summed alpha over the count, its
// colour the summed colour over the summed alpha (straight again); where every sample was opaque
// that is the plain mean, bit for bit.
TEST_F(PassTest, MotionBlurResolveDividesBySampleCount) {
  // With scale 8, each value stands for a sum over 8 samples, matching the final 8.0f argument
  // below.
  std::vector<float> sum = DistinctTexels(6, 3, 8.0f);
  // Indices 3, 11, 19, … are the alpha of pixels 0, 2, 4, …
  for (size_t i = 3; i < sum.size(); i += 8) sum[i] = 8.0f;  // every other pixel opaque
  // Floats 4 to 7 are all four channels of pixel 1.
  std::fill(sum.begin() + 4, sum.begin() + 8, 0.0f);         // nothing summed at pixel 1
  const uint32_t source = Source(6, 3, sum);
  const uint32_t target = FloatTarget(6, 3);
  ASSERT_EQ(MotionBlurResolvePass(slots, 0, &Record(7), PassBuild, 0, 0, 0, 0, 0, 0, 0), 0);
  // Culling, depth and blending are all enabled first, so the checks afterwards show the pass
  // disables each one.
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  EXPECT_EQ(MotionBlurResolvePass(slots, 0, &Record(7), PassDraw, source, target, 6, 3, 0.5f, 1.0f,
                                  8.0f),
            0);
  const std::vector<float> mean = ReadRgba(6, 3);
  for (size_t pixel = 0; pixel < mean.size() / 4; ++pixel) {
    const float* in = &sum[pixel * 4];
    const float* out = &mean[pixel * 4];
    EXPECT_FLOAT_EQ(out[3], in[3] / 8.0f) << pixel;
    for (int c = 0; c < 3; ++c) {
      if (in[3] == 8.0f) {
        EXPECT_EQ(out[c], in[c] / 8.0f) << pixel;
      } else if (in[3] > 0.0f) {
        // A partly covered pixel, for example an alpha sum of 4 with a colour sum of 2, gives
        // alpha 0.5 and colour 0.5.
        EXPECT_FLOAT_EQ(out[c], in[c] / in[3]) << pixel;
      }
    }
  }
  EXPECT_EQ(std::vector<float>(mean.begin() + 4, mean.begin() + 8), std::vector<float>(4, 0.0f))
      << "an alpha sum of 0 is transparent black";
  // Unlike InputPrepass, which leaves blending as the caller set it, this pass turns blending off.
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(PassTest, ClearTargetClearsToTransparentBlack) {
  const uint32_t target = FloatTarget(3, 3);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  // ClearTargetPass takes no record, so no program is built for it.
  EXPECT_EQ(ClearTargetPass(slots, 0, target, 3, 3), 0);
  EXPECT_EQ(ReadRgba(3, 3), std::vector<float>(3 * 3 * 4, 0.0f));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(PassTest, DestroyDeletesShadersAndProgram) {
  ASSERT_EQ(CopyPass(slots, 0, &Record(4), PassBuild, 0, 0, 0, 0), 0);
  // A copy is taken first, so the ids can be checked after destroy.
  const ShaderProgramRecord built = Record(4);
  EXPECT_EQ(built.status, 1);
  EXPECT_EQ(CopyPass(slots, 0, &Record(4), PassDestroy, 0, 0, 0, 0), 0);
  const GlFunctionTable& gl = slots[0].functions;
  // The driver no longer recognises the ids as objects once destroy has run.
  EXPECT_FALSE(gl.glIsProgram(built.program));
  EXPECT_FALSE(gl.glIsShader(built.vertexShader));
  EXPECT_FALSE(gl.glIsShader(built.fragmentShader));
  EXPECT_EQ(Record(4).program, built.program);  // the ids stay in the record
}

// --- Build failures: every framework pass, each of its three driver failures -----------------

struct BuildCase {
  // The pass name doubles as the generated test-name suffix.
  const char* pass;
  PassBuildFunction build;
  // A failure code is this base plus 0 for vertex compile, 1 for fragment compile, or 2 for link.
  RenderErrorCode base;
};

// Each premultiplied variant shares its base with the plain pass, so a code tells the kind of pass
// but not whether it premultiplies.
const BuildCase kPasses[] = {
    {"MotionBlurResolvePass", BuildProgramOf<MotionBlurResolvePass>, 400830},
    {"InputPrepassWithRatio", BuildProgramOf<InputPrepassWithRatio>, 400850},
    {"CopyPass", BuildProgramOf<CopyPass>, 400960},
    {"InputPrepass", BuildProgramOf<InputPrepass>, 400980},
    {"PremultipliedInputPrepassWithRatio", BuildProgramOf<PremultipliedInputPrepassWithRatio>,
     400850},
    {"PremultipliedInputPrepass", BuildProgramOf<PremultipliedInputPrepass>, 400980},
};

class PassBuildFailureTest : public PassTest, public testing::WithParamInterface<BuildCase> {};

TEST_P(PassBuildFailureTest, VertexCompileFailureIsBasePlusZero) {
  // Only the next vertex-shader compile fails, leaving the fragment compile and link untouched.
  CompatFailCall("glCompileShader:vertex", 1, 0, 1);
  EXPECT_EQ(GetParam().build(slots, 0, &Record(2)), GetParam().base + 0);
  EXPECT_EQ(Record(2).program, 0u);  // returned before the program was made
  EXPECT_NE(Record(2).log[0], 0);    // the driver's log of the failed shader
}

TEST_P(PassBuildFailureTest, FragmentCompileFailureIsBasePlusOne) {
  CompatFailCall("glCompileShader:fragment", 1, 0, 1);
  EXPECT_EQ(GetParam().build(slots, 0, &Record(2)), GetParam().base + 1);
  EXPECT_EQ(Record(2).program, 0u);
}

TEST_P(PassBuildFailureTest, LinkFailureIsBasePlusTwo) {
  CompatFailCall("glLinkProgram", 1, 0, 1);
  EXPECT_EQ(GetParam().build(slots, 0, &Record(2)), GetParam().base + 2);
  // A link fails after the program object exists, so the id is set while the status is not 1.
  EXPECT_NE(Record(2).program, 0u);
  EXPECT_NE(Record(2).status, 1);
}

INSTANTIATE_TEST_SUITE_P(FrameworkPasses, PassBuildFailureTest, testing::ValuesIn(kPasses),
                         [](const auto& info) { return std::string(info.param.pass); });

// --- Uniforms -----------------------------------------------------------------------------

// Records the uniform calls a pass makes through the slot's table.
struct UniformLog {
  // The members are static because the table holds plain function pointers, which carry no object
  // to log into.
  static std::vector<std::string> lookups;
  static std::vector<std::vector<float>> values2f;
  static PFNGLGETUNIFORMLOCATIONPROC realLookup;
  static PFNGLUNIFORM2FPROC realUniform2f;
  // Each wrapper forwards to the saved entry, so the pass still sets real uniforms while being
  // logged.
  static GLint APIENTRY Lookup(GLuint program, const GLchar* name) {
    lookups.push_back(name);
    return realLookup(program, name);
  }
  static void APIENTRY Uniform2f(GLint location, GLfloat x, GLfloat y) {
    values2f.push_back({x, y});
    realUniform2f(location, x, y);
  }
};
std::vector<std::string> UniformLog::lookups;
std::vector<std::vector<float>> UniformLog::values2f;
PFNGLGETUNIFORMLOCATIONPROC UniformLog::realLookup;
PFNGLUNIFORM2FPROC UniformLog::realUniform2f;

TEST_F(PassTest, PrepassLooksUpNeighbourOffsetsOnEveryDrawAndCachesTheRest) {
  GlFunctionTable& gl = slots[0].functions;
  // The real entries are saved before being replaced, so the wrappers can forward to them.
  UniformLog::realLookup = gl.glGetUniformLocation;
  UniformLog::realUniform2f = gl.glUniform2f;
  gl.glGetUniformLocation = UniformLog::Lookup;
  gl.glUniform2f = UniformLog::Uniform2f;
  // The source is 1920x2 but the draw is 1920x1080, so the expected offsets show they derive from
  // the draw size, not the source's.
  const uint32_t source = Source(1920, 2, DistinctTexels(1920, 2));
  const uint32_t target = FloatTarget(1920, 1080);
  ASSERT_EQ(InputPrepass(slots, 0, &Record(3), PassBuild, 0, 0, 0, 0), 0);

  for (int draw = 0; draw < 2; ++draw) {
    // Clearing on each pass of the loop leaves only the second draw's calls for the checks after
    // it.
    UniformLog::lookups.clear();
    UniformLog::values2f.clear();
    InputPrepass(slots, 0, &Record(3), PassDraw, source, target, 1920, 1080);
    int offsets = 0, tex0 = 0, resolution = 0;
    for (const std::string& name : UniformLog::lookups) {
      offsets += name.rfind("addcoord", 0) == 0;
      tex0 += name == "tex0";
      resolution += name == "resolution";
    }
    EXPECT_EQ(offsets, 9) << "draw " << draw;
    // The shader reads no `resolution`: its location stays -1 and is asked for again.
    EXPECT_EQ(resolution, 1) << "draw " << draw;
    if (draw == 1) {
      EXPECT_EQ(tex0, 0) << "a found location is kept";
    }
  }
  // resolution, then addcoord1 .. addcoord9.
  ASSERT_EQ(UniformLog::values2f.size(), 10u);
  EXPECT_EQ(UniformLog::values2f[0], (std::vector<float>{1920.0f, 1080.0f}));
  // These are rounded from double once, and EXPECT_EQ compares them bit for bit.
  const float dx = float(1.0 / 1920.0), dy = float(1.0 / 1080.0);
  // The order is the centre first, then the +dx column, the centre column and the -dx column, each
  // running from +dy down to -dy.
  const std::vector<std::vector<float>> offsets = {{0, 0},  {dx, dy},  {dx, 0},  {dx, -dy}, {0, dy},
                                                   {0, -dy}, {-dx, dy}, {-dx, 0}, {-dx, -dy}};
  for (size_t i = 0; i < offsets.size(); ++i)
    EXPECT_EQ(UniformLog::values2f[i + 1], offsets[i]) << "addcoord" << i + 1;
}

}  // namespace
