// Voda Vede's page and passes on a real context: the page's vertices as GL reads them from the
// buffer, the uniforms, depth attachment and range draws of both runs (through a recording
// function table), the sums the runs leave at rest and fully peeled, the mask and composite
// arithmetic, the build failures of the four passes, and a chain that leaves no texture or
// buffer behind.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/page_peel/page_peel_mesh.h"
#include "effects/page_peel/page_peel_passes.h"
#include "effects/page_peel/page_peel_render.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_recording.h"

namespace {

using namespace testing_support;

// The pass's values as the chain passes them with the default parameters.
struct PageValues {
  // The defaults as the pass receives them. Width over height becomes the myratio uniform: 1920 /
  // 1080 gives 1.777778 in the front run check.
  int32_t width = 96, height = 54;
  float pixelAspect = 1.0f;
  int32_t sampleCount = 4;
  float blurAmount = 0.5f;
  float progress = 0.4f;
  // Angles are in radians. The front run expects V_angle to be angle + animationAngle × timev, so
  // 0.3 + 1.2 × 0.398875 gives 0.77865. The radius also feeds Circumference, which is expected to
  // be twice it (0.432).
  float angle = 0.3f, animationAngle = 1.2f, radius = 0.216f;
  float colorize = 0.25f, lighting = 0.5f;
  // Red, green and blue all differ, so the backcolor uniform can be checked in channel order.
  float back[3] = {1.0f, 0.5f, 0.25f};
  float desaturate = 0.2f;
};

class PagePeelPassTest : public GlTest {
 protected:
  // Releases the mesh unless it was never built or is already marked released. Destroys any
  // program built in the four pass records, then hands over to the base teardown.
  void TearDown() override {
    if (AeMeshBuffers.vertexBuffer != 0 && AeMeshBuffers.vertexBuffer != ReleasedMeshBuffer)
      ReleaseMesh(slots[0].functions, AeMeshBuffers);
    for (const int32_t record : {PagePeelMeshRecord, PagePeelMotionBlurRecord,
                                 PagePeelCompositeRecord, PagePeelDirectionalBlurRecord})
      if (slots[0].records[record].program)
        DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    GlTest::TearDown();
  }

  // A w x h float texture of one colour.
  uint32_t Plain(int32_t w, int32_t h, std::vector<float> rgba, uint32_t format = GL_RGBA32F) {
    // Every format but GL_RED goes through PlainTexture, with linear filtering and edges clamped.
    if (format != GL_RED) return PlainTexture(w, h, rgba, GL_LINEAR, GL_CLAMP_TO_EDGE);
    // One float channel: upload the red values through GL_RGBA32F's layout is not possible, so
    // draw them with a clear.
    uint32_t t = 0;
    // The one-channel texture is made with nearest filtering. It is attached as colour attachment
    // 0 of whatever framebuffer is bound, so the clear writes rgba[0] into it.
    CreateTexture(slots, 0, &t, w, h, GL_RED, nullptr, 0, GL_NEAREST, GL_NEAREST,
                  GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    slots[0].functions.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_TEXTURE_2D, t, 0);
    glViewport(0, 0, w, h);
    glClearColor(rgba[0], 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Kept in the fixture's textures list like the other textures the tests make.
    textures.push_back(t);
    return t;
  }

  // Runs the mesh pass with the values in v and the fixture's mesh buffers. The mesh must have
  // been built first by Build with the same band count. Face picks the front or back run.
  RenderErrorCode Page(uint32_t flags, const PageValues& v, uint32_t front, uint32_t underlay,
                       uint32_t depth, uint32_t target, int32_t face) {
    return PagePeelMeshPass(slots, 0, &slots[0].records[PagePeelMeshRecord], flags, front,
                            underlay, depth, target, v.width, v.height, v.pixelAspect,
                            v.sampleCount, v.blurAmount, PagePeelBandCount, 1, v.progress,
                            &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer, v.angle,
                            v.animationAngle, v.radius, v.colorize, v.lighting, v.back[0],
                            v.back[1], v.back[2], v.desaturate, face);
  }

  // Builds the page from the size and pixel aspect into AeMeshBuffers. Each caller releases it
  // with ReleaseMesh before building again.
  void Build(const PageValues& v) {
    PagePeelBuildMesh(slots, 0, v.width, v.height, v.pixelAspect, 0.0f, PagePeelBandCount, 1,
                      &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer);
  }

  // Builds the page and runs one run of the pass with the recording table in the slot.
  GlRecording Record(const PageValues& v, int32_t face) {
    // Notes only single floats, three-float uniforms, range draws and framebuffer attachments.
    GlRecorder recorder(slots[0].functions,
                        kRecordUniform1f | kRecordUniform3f |
                        kRecordRangeDraws | kRecordAttachments);
    // An 8 x 8 red front and a blue underlay. The recording only needs the calls, not the pixels.
    const uint32_t a = Plain(8, 8, {1, 0, 0, 1}), b = Plain(8, 8, {0, 0, 1, 1});
    const uint32_t target = FloatTarget(v.width, v.height);
    // Only the front run gets a depth texture; the back run passes 0.
    const uint32_t depth =
        face == PagePeelFrontRun ? DepthTexture(v.width, v.height, GL_CLAMP_TO_EDGE) : 0;
    Build(v);
    // Drops attachments noted while the target and depth texture were made, so the recording holds
    // only those the pass makes.
    recorder.Noted().attachments.clear();
    EXPECT_EQ(Page(PassBuild | PassDraw, v, a, b, depth, target, face), 0);
    GlRecording r = recorder.Finish();
    return r;
  }

};


// The page is 320 horizontal strips of four vertices each, stored bottom-left, top-left,
// bottom-right, top-right.
TEST_F(PagePeelPassTest, PageVerticesAsTheBufferHoldsThem) {
  Build(PageValues{1920, 1080});
  testing_support::ExpectMeshPointers();

  const std::vector<MeshVertex> v = ReadMeshVertices(slots[0], AeMeshBuffers);
  // 320 strips × 4 vertices.
  ASSERT_EQ(v.size(), 1280u);
  // Half the frame's width in page units of 8 to a frame height: 4 × 1920 / 1080.
  const float x = 7.1111111f;
  for (const int j : {0, 1, 159, 319}) {
    // Strip j spans y from -4 + j/40 to -4 + (j+1)/40, so 320 strips cover the 8 units. Its
    // texture row runs from j/320 to (j+1)/320.
    const float y0 = -4.0f + j / 40.0f, y1 = -4.0f + (j + 1) / 40.0f;
    const float t0 = j / 320.0f, t1 = (j + 1) / 320.0f;
    ExpectVertex(v[4 * j], {-x, y0, -16, 0, t0, 0, t0, 0, 1}, "vertex 4j, j " + std::to_string(j));
    ExpectVertex(v[4 * j + 1], {-x, y1, -16, 0, t1, 0, t1, 0, 1}, "vertex 4j + 1");
    ExpectVertex(v[4 * j + 2], {x, y0, -16, 1, t0, 1, t0, 0, 1}, "vertex 4j + 2");
    ExpectVertex(v[4 * j + 3], {x, y1, -16, 1, t1, 1, t1, 0, 1}, "vertex 4j + 3");
  }

  // The index buffer is expected to count up through all 1280 vertices.
  ExpectIndicesCountUp(slots[0], AeMeshBuffers, 1280);

  // A pixel aspect of 2 doubles every x.
  ReleaseMesh(slots[0].functions, AeMeshBuffers);
  // The third value sets pixelAspect to 2.
  Build(PageValues{1920, 1080, 2.0f});
  const std::vector<MeshVertex> wide = ReadMeshVertices(slots[0], AeMeshBuffers);
  EXPECT_NEAR(wide[0].position[0], -2 * x, 1e-4);
  EXPECT_NEAR(wide[3].position[0], 2 * x, 1e-4);
}

TEST_F(PagePeelPassTest, FrontRunDrawsPageThenUnderlayPerSampleWithDepth) {
  PageValues v;
  v.width = 1920, v.height = 1080;
  const GlRecording r = Record(v, PagePeelFrontRun);

  // Per sample the page and then the underlay, 320 strips each.
  ASSERT_EQ(r.draws.size(), 4u * 640u);
  for (size_t i = 0; i < r.draws.size(); ++i) {
    const RangeDraw& d = r.draws[i];
    ASSERT_EQ(d.mode, GLenum(GL_TRIANGLE_STRIP));
    ASSERT_EQ(d.start, 0u);
    ASSERT_EQ(d.end, 1280u);
    ASSERT_EQ(d.count, 4);
    // Each strip takes 4 indices of 4 bytes, hence 16 bytes per strip. The offset restarts at 0
    // when the underlay's strips begin.
    ASSERT_EQ(d.offset, 16u * (i % 320)) << i;
  }
  // The depth texture is attached for the run and detached at its end.
  ASSERT_EQ(r.attachments.size(), 3u);
  EXPECT_EQ(r.attachments[0].point, GLenum(GL_COLOR_ATTACHMENT0_EXT));
  EXPECT_EQ(r.attachments[1].point, GLenum(GL_DEPTH_ATTACHMENT_EXT));
  EXPECT_NE(r.attachments[1].texture, 0u);
  EXPECT_EQ(r.attachments[2].point, GLenum(GL_DEPTH_ATTACHMENT_EXT));
  EXPECT_EQ(r.attachments[2].texture, 0u);

  auto u = UniformsByName(slots[0], PagePeelMeshRecord, r.uniforms);
  EXPECT_NEAR(u["myratio"][0][0], 1.777778f, 1e-6);
  EXPECT_EQ(u["desaturate"][0][0], 0.2f);
  EXPECT_EQ(u["backcolor"][0], (std::vector<float>{1.0f, 0.5f, 0.25f}));
  // The colour amount is the colorize value as given.
  EXPECT_EQ(u["backcoloramount"][0][0], 0.25f);
  // The front run is renderface 0.
  EXPECT_EQ(u["renderface"][0][0], 0.0f);
  EXPECT_FLOAT_EQ(u["Circumference"][0][0], 0.432f);
  EXPECT_EQ(u["LightingEffect"][0][0], 0.0f) << "the front is not lit";

  // timev and V_angle: the sample, then the page at rest for the underlay.
  const float times[] = {0.398875f, 0.402625f, 0.406375f, 0.410125f};
  ASSERT_EQ(u["timev"].size(), 8u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(u["timev"][2 * i][0], times[i], 1e-7) << i;
    EXPECT_NEAR(u["V_angle"][2 * i][0], times[i] * 1.2f + 0.3f, 1e-6) << i;
    EXPECT_EQ(u["timev"][2 * i + 1][0], 0.0f);
    EXPECT_EQ(u["V_angle"][2 * i + 1][0], 0.0f);
  }
  EXPECT_NEAR(u["V_angle"][0][0], 0.77865f, 1e-6);
  // The pass leaves depth testing, culling and blending off.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(PagePeelPassTest, BackRunDrawsThePageOnlyAndLeavesDepthAlone) {
  const GlRecording r = Record(PageValues{}, PagePeelBackRun);
  // The back run makes one set of 320 strip draws per sample and no underlay.
  ASSERT_EQ(r.draws.size(), 4u * 320u);
  ASSERT_EQ(r.attachments.size(), 1u) << "only the colour target";
  EXPECT_EQ(r.attachments[0].point, GLenum(GL_COLOR_ATTACHMENT0_EXT));
  auto u = UniformsByName(slots[0], PagePeelMeshRecord, r.uniforms);
  EXPECT_EQ(u["renderface"][0][0], 1.0f);
  // The back run is lit with the lighting value, 0.5.
  EXPECT_EQ(u["LightingEffect"][0][0], 0.5f);
  EXPECT_EQ(u["timev"].size(), 4u) << "no underlay";
  // Every timev is a sample time near 0.4; none is the underlay's 0.
  for (const auto& t : u["timev"]) EXPECT_GT(t[0], 0.39f);
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The target is cleared to a colour before the pass, yet all zeros are expected. The pass clears
// its target itself, even with no samples to draw.
TEST_F(PagePeelPassTest, NoSamplesLeaveTheTargetClear) {
  PageValues v;
  v.sampleCount = 0;
  for (const int32_t face : {PagePeelFrontRun, PagePeelBackRun}) {
    const uint32_t a = Plain(8, 8, {1, 0, 0, 1}), b = Plain(8, 8, {0, 0, 1, 1});
    const uint32_t target = FloatTarget(v.width, v.height);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Build(v);
    ASSERT_EQ(Page(PassBuild | PassDraw, v, a, b,
                   face ? 0 : DepthTexture(v.width, v.height, GL_CLAMP_TO_EDGE), target, face),
              0);
    EXPECT_EQ(ReadRgba(v.width, v.height),
              std::vector<float>(size_t(v.width) * v.height * 4, 0.0f))
        << face;
    // Released so the next face's Build starts from no buffers.
    ReleaseMesh(slots[0].functions, AeMeshBuffers);
  }
}

// What both runs sum at one progress, with clip A plain (0.25, 0.5, 0.125, 1) and the underlay
// plain (0, 0, 1, 1), both 96 x 54.
struct RunSums {
  // Read-backs of each run's target. Each is the sum over all samples, so alpha counts the layers
  // drawn.
  std::vector<float> front, back;
};

class PagePeelRunTest : public PagePeelPassTest {
 protected:
  // The front run builds the program and draws into one target with depth. The back run then draws
  // only, reusing that program, into a fresh target without depth. The back run gets clip A in
  // both texture slots.
  RunSums Runs(PageValues v) {
    const uint32_t a = Plain(v.width, v.height, {0.25f, 0.5f, 0.125f, 1});
    const uint32_t b = Plain(v.width, v.height, {0, 0, 1, 1});
    RunSums sums;
    Build(v);
    const uint32_t front = FloatTarget(v.width, v.height);
    EXPECT_EQ(Page(PassBuild | PassDraw, v, a, b, DepthTexture(v.width, v.height, GL_CLAMP_TO_EDGE),
                   front, PagePeelFrontRun),
              0);
    sums.front = ReadRgba(v.width, v.height);
    const uint32_t back = FloatTarget(v.width, v.height);
    EXPECT_EQ(Page(PassDraw, v, a, a, 0, back, PagePeelBackRun), 0);
    sums.back = ReadRgba(v.width, v.height);
    return sums;
  }
};

// Progress 0: the flat page covers every pixel.
TEST_F(PagePeelRunTest, AtRestThePageCoversEverythingWithItsFrontOnly) {
  PageValues v;
  v.progress = 0, v.sampleCount = 5;
  const RunSums s = Runs(v);
  for (size_t i = 0; i < s.front.size(); i += 4) {
    // For example, green: 5 × 0.5 = 2.5 in the next check.
    ASSERT_EQ(s.front[i], 1.25f) << i / 4;  // 5 x clip A, the underlay kept out by the depth test
    ASSERT_EQ(s.front[i + 1], 2.5f);
    ASSERT_EQ(s.front[i + 2], 0.625f);
    ASSERT_EQ(s.front[i + 3], 5.0f);
  }
  EXPECT_EQ(s.back, std::vector<float>(s.back.size(), 0.0f)) << "nothing has turned over";
}

TEST_F(PagePeelRunTest, FullyPeeledEveryAngleAndRadiusLeavesOnlyTheUnderlay) {
  // At the peeled progress of a full transition every sample has rolled the page off the frame,
  // whichever direction it takes.
  for (const float radius : {0.02f, 0.216f, 1.0f}) {
    for (const float angle : {0.0f, -3.665191f, 0.8f, 2.0f}) {
      PageValues v;
      v.sampleCount = 3, v.radius = radius, v.angle = angle, v.animationAngle = -1.570796f;
      // The progress at which a full transition counts as peeled for this radius.
      v.progress = PagePeelPeeledProgress(1.0f, radius);
      const RunSums s = Runs(v);
      for (size_t i = 0; i < s.front.size(); i += 4) {
        // Clip A's red is 0.25, so red 0 means no page texel anywhere. Blue and alpha 3 mean the
        // underlay in all three samples.
        ASSERT_EQ(s.front[i], 0.0f) << radius << " " << angle << " pixel " << i / 4;
        ASSERT_EQ(s.front[i + 2], 3.0f) << radius << " " << angle << " pixel " << i / 4;
        ASSERT_EQ(s.front[i + 3], 3.0f);
      }
      EXPECT_EQ(s.back, std::vector<float>(s.back.size(), 0.0f)) << radius << " " << angle;
      ReleaseMesh(slots[0].functions, AeMeshBuffers);
    }
  }
}

TEST_F(PagePeelRunTest, HalfwayEachPixelHoldsOneLayerPerSample) {
  // Whatever the page does, the front run covers every pixel exactly once per sample (with the
  // page's front or the underlay): the nearer paper is drawn first, so nothing adds twice.
  for (const float angle : {-3.665191f, 0.0f, 1.3f, 2.5f, -1.0f}) {
   for (const float progress : {0.2f, 0.45f, 0.7f}) {
    PageValues v;
    v.progress = progress, v.angle = angle, v.sampleCount = 3;
    const RunSums s = Runs(v);
    size_t turned = 0, uncovered = 0;
    for (size_t i = 0; i < s.front.size(); i += 4) {
      // Alpha 3 means exactly one opaque layer per sample.
      ASSERT_NEAR(s.front[i + 3], 3.0f, 1e-5) << angle << " " << progress << " pixel " << i / 4;
      // The back run never stacks more than one layer per sample.
      ASSERT_LE(s.back[i + 3], 3.0f + 1e-5f) << angle << " pixel " << i / 4;
      turned += s.back[i + 3] > 0;
      // Only the underlay reaches blue 3. Clip A's blue is 0.125, so any page sample leaves the
      // sum short.
      uncovered += s.front[i + 2] == 3.0f;  // the underlay in every sample
    }
    EXPECT_GT(turned, 0u) << angle << " " << progress;
    // More than a twentieth of the pixels must show the underlay in all three samples.
    EXPECT_GT(uncovered, s.front.size() / 4 / 20) << angle << " " << progress;
    ReleaseMesh(slots[0].functions, AeMeshBuffers);
   }
  }
}

// The back's alpha sum is 3. With 4 as the last argument, every mask texel is 3 / 4 = 0.75.
TEST_F(PagePeelPassTest, MaskIsTheMeanAlphaOfTheBackRun) {
  const uint32_t back = Plain(16, 8, {2.0f, 1.0f, 0.5f, 3.0f});
  uint32_t mask = 0;
  CreateTexture(slots, 0, &mask, 16, 8, GL_RED, nullptr, 0, GL_NEAREST, GL_NEAREST,
                GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  textures.push_back(mask);
  ASSERT_EQ(PagePeelMotionBlurPass(slots, 0, &slots[0].records[PagePeelMotionBlurRecord],
                                   PassBuild | PassDraw, back, mask, 16, 8, 0.5f, 1.0f, 4.0f),
            0);
  std::vector<float> red(16 * 8);
  glReadPixels(0, 0, 16, 8, GL_RED, GL_FLOAT, red.data());
  for (const float m : red) ASSERT_EQ(m, 0.75f);
}

TEST_F(PagePeelPassTest, CompositeLaysTheBackOverTheShadowedScene) {
  // Sums of 4 samples; the mask holds m; the back is premultiplied paper.
  struct Case {
    const char* what;
    std::vector<float> scene, back;
    float mask, opacity, shadow;
    std::vector<float> expected;
  };
  // Worked values follow. Scene alone: (0.8, 1.6, 2.4, 4) / 4. Shadow only: the scene scaled by 1
  // - 0.5 × 0.2 = 0.9. Opaque paper: the back's sum / 4 = (1, 0.5, 0, 1) covers the scene. At 40
  // %, the scene keeps weight 0.6. Over nothing, (2, 1, 0, 2) / 4 has alpha 0.5 and comes out as
  // colour (1, 0.5, 0) at alpha 0.5.
  const Case cases[] = {
      {"scene alone", {0.8f, 1.6f, 2.4f, 4}, {0, 0, 0, 0}, 0, 1, 0.2f, {0.2f, 0.4f, 0.6f, 1}},
      {"shadow only", {0.8f, 1.6f, 2.4f, 4}, {0, 0, 0, 0}, 0.5f, 1, 0.2f,
       {0.18f, 0.36f, 0.54f, 1}},
      {"opaque paper", {0.8f, 1.6f, 2.4f, 4}, {4, 2, 0, 4}, 1, 1, 0.2f, {1, 0.5f, 0, 1}},
      {"paper at 40 %", {0.8f, 1.6f, 2.4f, 4}, {4, 2, 0, 4}, 0, 0.4f, 0.2f,
       {0.4f + 0.6f * 0.2f, 0.2f + 0.6f * 0.4f, 0.6f * 0.6f, 1}},
      {"paper over nothing", {0, 0, 0, 0}, {2, 1, 0, 2}, 0, 1, 0.2f, {1, 0.5f, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    const uint32_t scene = Plain(16, 8, c.scene), back = Plain(16, 8, c.back);
    const uint32_t mask = Plain(16, 8, {c.mask}, GL_RED);
    const uint32_t target = FloatTarget(16, 8);
    ASSERT_EQ(PagePeelCompositePass(slots, 0, &slots[0].records[PagePeelCompositeRecord],
                                    PassBuild | PassDraw, scene, mask, back, target, 16, 8,
                                    0.5f, 1.0f, c.opacity, c.shadow, 4),
              0);
    const std::vector<float> out = ReadRgba(16, 8);
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_NEAR(out[i], c.expected[i % 4], 1e-6) << c.what << " channel " << i % 4;
    // After drawing, unit 0 must be active with the scene texture bound.
    GLint unit = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(unit, GL_TEXTURE0);
    EXPECT_EQ(uint32_t(bound), scene) << "the scene stays bound on unit 0";
    // Destroyed and reset so the next case builds the program afresh under PassBuild.
    DestroyPassProgram(slots, 0, &slots[0].records[PagePeelCompositeRecord], true);
    slots[0].records[PagePeelCompositeRecord] = {};
  }
}

// Each pass's build failure returns its own base plus the failing step: 0 for the vertex compile,
// 1 for the fragment compile, 2 for the link.
TEST_F(PagePeelPassTest, BuildFailuresCarryEachPassBase) {
  using Build = RenderErrorCode (*)(GlContextSlot*, int32_t, ShaderProgramRecord*);
  struct Pass {
    Build build;
    int32_t record;
    RenderErrorCode base;
  };
  const Pass passes[] = {
      {BuildProgramOf<PagePeelMeshPass>, PagePeelMeshRecord, 400270},
      {BuildProgramOf<PagePeelCompositePass>, PagePeelCompositeRecord, 400250},
      {BuildProgramOf<PagePeelMotionBlurPass>, PagePeelMotionBlurRecord, 400260},
      {BuildProgramOf<PagePeelDirectionalBlurPass>, PagePeelDirectionalBlurRecord, 400280},
  };
  const std::pair<const char*, RenderErrorCode> failures[] = {
      {"glCompileShader:vertex", 0}, {"glCompileShader:fragment", 1}, {"glLinkProgram", 2}};
  for (const Pass& pass : passes) {
    ShaderProgramRecord* record = &slots[0].records[pass.record];
    for (const auto& [call, step] : failures) {
      // Makes the named GL call fail during the next build.
      CompatFailCall(call, 1, 0, 1);
      EXPECT_EQ(pass.build(slots, 0, record), pass.base + step) << pass.base << " " << call;
      // Destroys whatever the failed build left and zeroes the record, so the next step starts
      // from nothing.
      DestroyPassProgram(slots, 0, record, true);
      *record = {};
      ResetCompat();
    }
    // With no failure injected, the same record builds cleanly.
    EXPECT_EQ(pass.build(slots, 0, record), 0) << pass.base;
  }
}

// Builds all four programs first, so the chain draws without building.
TEST_F(PagePeelPassTest, ChainDeletesItsTexturesAndBuffers) {
  for (const auto& [build, record] :
       {std::pair{BuildProgramOf<PagePeelMeshPass>, PagePeelMeshRecord},
        std::pair{BuildProgramOf<PagePeelCompositePass>, PagePeelCompositeRecord},
        std::pair{BuildProgramOf<PagePeelMotionBlurPass>, PagePeelMotionBlurRecord},
        std::pair{BuildProgramOf<PagePeelDirectionalBlurPass>, PagePeelDirectionalBlurRecord}})
    ASSERT_EQ(build(slots, 0, &slots[0].records[record]), 0);

  // Collects the ids of the textures the frame makes, so the test can count which survive.
  FrameTextures made{};
  ChainFrame frame{slots, 0, &made, GL_RGBA32F, 48, 27, 0.5f, 1.0f, 0, 0, 0,
                   ChannelOrder::RedInRed, &AeMeshBuffers};
  for (uint32_t* input : {&frame.inputA, &frame.inputB})
    CreateFrameTexture(slots, 0, made, input, 48, 27, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                       GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  const uint32_t inputs[] = {frame.inputA, frame.inputB};
  PagePeelParams params{};
  params.radius = 0.216f, params.sampleCount = 4, params.blurAmount = 0.5f, params.opacity = 1;
  ASSERT_EQ(PagePeelDrawChain(frame, params), 0);

  // After the chain, both mesh buffer ids are all ones.
  EXPECT_EQ(AeMeshBuffers.vertexBuffer, 0xFFFFFFFFu);
  EXPECT_EQ(AeMeshBuffers.indexBuffer, 0xFFFFFFFFu);
  // glIsBuffer is fetched through WGL at run time.
  const auto isBuffer = reinterpret_cast<PFNGLISBUFFERPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("glIsBuffer")));
  // No buffer name from 1 to 63 is left alive.
  for (uint32_t id = 1; id < 64; ++id) EXPECT_FALSE(isBuffer(id)) << "buffer " << id;
  // Both input textures are deleted by the chain.
  for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << id;
  // Only the result is left for the readback; the frame's end deletes it.
  int alive = 0;
  for (int i = 0; i < made.count; ++i) alive += made.ids[i] != 0 && glIsTexture(made.ids[i]);
  EXPECT_EQ(alive, 1);
  GLint binding = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
  // The chain leaves no array buffer bound.
  EXPECT_EQ(binding, 0);
}

}  // namespace
