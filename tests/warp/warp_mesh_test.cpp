// Zizo's grid and mesh pass on a real context: the vertices as GL reads them from the buffer,
// the uniforms and range draws of each motion-blur sample (through a recording function table),
// the build failures, and a chain that leaves no texture or buffer behind.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/warp/warp_mesh.h"
#include "effects/warp/warp_render.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "framework/timing/easing.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_recording.h"

namespace {

using namespace testing_support;

// Default values of the pass, as the chain passes them for a 16:9 frame.
struct PassValues {
  // 96 × 54 is a 16:9 frame; the myratio uniform is the width over the height times pixelAspect,
  // 1.777778 at 1920 × 1080 and aspect 1.
  int32_t width = 96, height = 54;
  float pixelAspect = 1.0f;
  int32_t curveType = CurveBezier;
  int32_t sampleCount = 3;
  float blurAmount = 0.6f;
  float progress = 0.5f;
  // moveX is widened by that ratio: −0.15 at 1920 × 1080 reaches the position uniform as −0.15 ×
  // 16/9 = −0.266667, while moveY passes as −0.15.
  float scale = -0.9f, pivotX = 0.5f, pivotY = 0.5f, moveX = -0.15f, moveY = -0.15f;
  // Rotation is in degrees: −90 reaches rotangle as −π/2. With dissolveTime 0 the dissolve cuts
  // hard at 0.51, so sample times 0.5035, 0.5105 and 0.5175 give 0, 1 and 1.
  float rotation = -90.0f, dissolveTime = 0.0f, dissolveCenter = 0.51f;
  // The tilts reach temp_plane_rot unchanged.
  float tiltX = 0.174533f, tiltY = -0.174533f, timedMoveX = 0, timedMoveY = 0;
  // 25 degrees of timed rotation reach temp_angle as 0.436332 radians.
  float timedRotation = 25.0f, timedScale = -0.4f;
  int32_t edgeBehavior = WarpEdgeMirrorRepeat;
};

// Runs the mesh pass in slot 0 of the base fixture's context; TearDown frees whatever mesh and
// program a test left built.
class WarpMeshTest : public GlTest {
 protected:
  void TearDown() override {
    // 0 means no mesh was built and ReleasedMeshBuffer means the test already released it; either
    // way the release is skipped.
    if (AeMeshBuffers.vertexBuffer != 0 && AeMeshBuffers.vertexBuffer != ReleasedMeshBuffer)
      ReleaseMesh(slots[0].functions, AeMeshBuffers);
    // Only the mesh record's program is destroyed here; a test that builds the resolve pass
    // destroys that program itself.
    DestroyPassProgram(slots, 0, &slots[0].records[WarpMeshRecord], true);
    GlTest::TearDown();
  }

  // An 8 x 8 float texture of one colour, repeated beyond its edges.
  uint32_t Plain(const std::vector<float>& colour) {
    // Linear filtering and repeat wrapping, so samples moved past the edge still read the same
    // colour.
    return PlainTexture(8, 8, colour, GL_LINEAR, GL_REPEAT);
  }

  RenderErrorCode Pass(uint32_t flags, const PassValues& v, uint32_t a, uint32_t b,
                       uint32_t target) {
    // Besides the values in v, every call passes the same fixed curve controls, among them 0.32
    // and 1.0, the handles the uniform checks give EaseBezier. It also passes a 32 × 32 grid, the
    // size WarpBuildMesh gets in these tests.
    return WarpMeshPass(slots, 0, &slots[0].records[WarpMeshRecord], flags, a, b, target, v.width,
                        v.height, v.pixelAspect, v.curveType, 3, 0.2f, 0.8f, 0, 6, 0, 0.12f,
                        0.32f, 1.0f, v.sampleCount, v.blurAmount, 32, 32, v.progress,
                        &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer, v.scale,
                        v.pivotX, v.pivotY, v.moveX, v.moveY, v.rotation, v.dissolveTime,
                        v.dissolveCenter, v.tiltX, v.tiltY, v.timedMoveX, v.timedMoveY,
                        v.timedRotation, v.timedScale, v.edgeBehavior);
  }

  // Builds the grid and runs the pass once with the recording table in the slot.
  GlRecording Record(const PassValues& v) {
    // Records only one- and two-float uniforms and range draws, from the slot's function table
    // until Finish.
    GlRecorder recorder(slots[0].functions,
                        kRecordUniform1f | kRecordUniform2f | kRecordRangeDraws);
    const uint32_t a = Plain({1, 0, 0, 1}), b = Plain({0, 0, 1, 1});
    const uint32_t target = FloatTarget(v.width, v.height);
    // The grid must exist before the pass, which draws from the buffers whose ids it is handed.
    WarpBuildMesh(slots, 0, v.width, v.height, v.pixelAspect, 0.0f, 32, 32,
                  &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer);
    EXPECT_EQ(Pass(PassBuild | PassDraw, v, a, b, target), 0);
    GlRecording r = recorder.Finish();
    return r;
  }
};

TEST_F(WarpMeshTest, GridVerticesAsTheBufferHoldsThem) {
  WarpBuildMesh(slots, 0, 1920, 1080, 1.0f, 0.0f, 32, 32, &AeMeshBuffers.vertexBuffer,
                &AeMeshBuffers.indexBuffer);
  // The pointers the pass draws with point into the vertex buffer, 36 bytes apart.
  testing_support::ExpectMeshPointers();

  const std::vector<MeshVertex> v = ReadMeshVertices(slots[0], AeMeshBuffers);
  // 32 rows of 128 slots: each row's strip fills 66 of them, two for each of the 33 column edges,
  // and the rest stay zero.
  ASSERT_EQ(v.size(), 4096u);
  // Half the height is 4 units and half the width is 4 × 1920 / 1080 = 7.1111111; each row rises 8
  // / 32 = 0.25.
  const float x = 7.1111111f;
  ExpectVertex(v[0], {-x, -4, 0, 0, 0, 1, 1, 0, 0}, "first of row 0");
  // Strip vertices alternate between the lower and upper edge of the row, so the second vertex is
  // already at the row's top, texture v 1/32.
  ExpectVertex(v[1], {-x, -3.75f, 0, 0, 0.03125f, 1, 0, 0, 0}, "first upper");
  ExpectVertex(v[2], {-x + 2 * x / 32, -4, 0, 1 / 32.0f, 0, 0, 1, 0, 0}, "second lower");
  ExpectVertex(v[65], {x, -3.75f, 0, 1, 0.03125f, 0, 0, 0, 0}, "last of row 0");
  ExpectVertex(v[66], {0, 0, 0, 0, 0, 0, 0, 0, 0}, "undrawn slot");
  ExpectVertex(v[128], {-x, -3.75f, 0, 0, 0.03125f, 1, 1, 0, 0}, "first of row 1");
  // Slot 31 × 128 + 65 is the last drawn vertex of the last row, the top right corner.
  ExpectVertex(v[31 * 128 + 65], {x, 4, 0, 1, 1, 0, 0, 0, 0}, "last of the grid");

  ExpectIndicesCountUp(slots[0], AeMeshBuffers, 4096);

  // A pixel aspect of 2 doubles every x.
  ReleaseMesh(slots[0].functions, AeMeshBuffers);
  WarpBuildMesh(slots, 0, 1920, 1080, 2.0f, 0.0f, 32, 32, &AeMeshBuffers.vertexBuffer,
                &AeMeshBuffers.indexBuffer);
  const std::vector<MeshVertex> wide = ReadMeshVertices(slots[0], AeMeshBuffers);
  // Pixel aspect 2 gives a half-width of 14.222, while the texture coordinates stay the same.
  EXPECT_NEAR(wide[0].position[0], -2 * x, 1e-4);
  EXPECT_NEAR(wide[65].position[0], 2 * x, 1e-4);
  EXPECT_EQ(wide[65].texCoord[0], 1.0f);
}

TEST_F(WarpMeshTest, SmallerGridUploadsItsRowsOnly) {
  WarpBuildMesh(slots, 0, 64, 64, 1.0f, 0.0f, 2, 3, &AeMeshBuffers.vertexBuffer,
                &AeMeshBuffers.indexBuffer);
  const std::vector<MeshVertex> v = ReadMeshVertices(slots[0], AeMeshBuffers);
  // Rows of 3 columns hold 12 slots, 8 of them drawn; 2 rows split the height of 8 at y = 0.
  ASSERT_EQ(v.size(), 24u);  // rows x columns x 4
  ExpectVertex(v[0], {-4, -4, 0, 0, 0, 1, 1, 0, 0}, "first");
  ExpectVertex(v[7], {4, 0, 0, 1, 0.5f, 0, 0, 0, 0}, "end of row 0");
  ExpectVertex(v[12], {-4, 0, 0, 0, 0.5f, 1, 1, 0, 0}, "row 1 from slot 12");
}

TEST_F(WarpMeshTest, EachSampleSetsFiveUniformsAndDrawsEveryRow) {
  PassValues v;
  v.width = 1920, v.height = 1080;
  const GlRecording r = Record(v);

  // One draw per grid row for each of the 3 samples.
  ASSERT_EQ(r.draws.size(), 3u * 32u);
  for (size_t i = 0; i < r.draws.size(); ++i) {
    const RangeDraw& d = r.draws[i];
    EXPECT_EQ(d.mode, GLenum(GL_TRIANGLE_STRIP));
    EXPECT_EQ(d.start, 0u);
    EXPECT_EQ(d.end, 4096u);
    // 66 indices per strip. Rows start 512 bytes apart, 128 unsigned ints of 4 bytes, and every
    // draw declares the whole range 0 to 4096.
    EXPECT_EQ(d.count, 66);
    EXPECT_EQ(d.type, GLenum(GL_UNSIGNED_INT));
    EXPECT_EQ(d.offset, 512u * (i % 32)) << i;
  }

  auto u = UniformsByName(slots[0], WarpMeshRecord, r.uniforms);
  auto expect2 = [&](const char* name, float a, float b) {
    ASSERT_EQ(u[name].size(), 1u) << name;
    EXPECT_NEAR(u[name][0][0], a, 1e-5) << name;
    EXPECT_NEAR(u[name][0][1], b, 1e-5) << name;
  };
  expect2("position", -0.266667f, -0.15f);
  expect2("centerpoint", 0.5f, 0.5f);
  expect2("centerpointWithoutCorrection", 0.5f, 0.5f);
  expect2("temp_plane_rot", 0.174533f, -0.174533f);
  expect2("temp_position", 0, 0);
  EXPECT_NEAR(u["rotangle"][0][0], -1.570796f, 1e-6);
  EXPECT_NEAR(u["temp_angle"][0][0], 0.436332f, 1e-6);
  // 1920 / 1080 at pixel aspect 1.
  EXPECT_NEAR(u["myratio"][0][0], 1.777778f, 1e-6);
  EXPECT_EQ(u["checkerboard"][0][0], 0.0f);

  // The per-sample uniforms, in the order timev, sintimev, temp_zoom, zoom, dissolve.
  const float times[] = {0.5035f, 0.5105f, 0.5175f};
  const float cut[] = {0, 1, 1};
  ASSERT_EQ(u["timev"].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const float e = EaseBezier(times[i], 0.32f, 1.0f);
    EXPECT_NEAR(u["timev"][i][0], e, 1e-6) << i;
    EXPECT_NEAR(u["sintimev"][i][0], std::sin(3.141592653589793 * e), 1e-6) << i;
    EXPECT_NEAR(u["temp_zoom"][i][0], 1.0 / (1.0 + 4.0 * std::sin(3.141592653589793 * e)), 1e-5)
        << i;
    EXPECT_NEAR(u["zoom"][i][0], e / 10 + (1 - e), 1e-5) << i;
    EXPECT_NEAR(u["zoom"][i][1], (1 - e) * 10 + e, 1e-4) << i;
    EXPECT_EQ(u["dissolve"][i][0], cut[i]) << i;
  }
  const std::vector<std::string> order = UniformNames(slots[0], WarpMeshRecord, r.uniforms);
  const std::vector<std::string> perSample = {"timev", "sintimev", "temp_zoom", "zoom",
                                              "dissolve"};
  // The last five uniform calls belong to the last sample and come in this order.
  EXPECT_EQ(std::vector<std::string>(order.end() - 5, order.end()), perSample);
}

TEST_F(WarpMeshTest, PivotAndCheckerboardUniforms) {
  PassValues v;
  v.width = 1920, v.height = 1080, v.pixelAspect = 0.9f;
  v.pivotX = 0.3f, v.pivotY = 0.7f;
  v.edgeBehavior = WarpEdgeCheckerboard;
  v.sampleCount = 1, v.blurAmount = 0;
  const GlRecording r = Record(v);
  auto u = UniformsByName(slots[0], WarpMeshRecord, r.uniforms);
  EXPECT_NEAR(u["centerpoint"][0][0], 0.18f, 1e-6);
  EXPECT_NEAR(u["centerpoint"][0][1], 0.7f, 1e-6);
  EXPECT_NEAR(u["centerpointWithoutCorrection"][0][0], 0.1f, 1e-6);
  EXPECT_NEAR(u["centerpointWithoutCorrection"][0][1], 0.9f, 1e-6);
  // 1920 × 0.9 / 1080 = 1.6.
  EXPECT_NEAR(u["myratio"][0][0], 1.6f, 1e-6);
  EXPECT_EQ(u["checkerboard"][0][0], 1.0f);
  EXPECT_EQ(r.draws.size(), 32u) << "one sample without motion blur";
  EXPECT_NEAR(u["timev"][0][0], EaseBezier(0.5f, 0.32f, 1.0f), 1e-6) << "at the progress itself";
}

TEST_F(WarpMeshTest, NoSamplesLeaveTheTargetClear) {
  PassValues v;
  v.sampleCount = 0;
  const uint32_t a = Plain({1, 0, 0, 1}), b = Plain({0, 0, 1, 1});
  const uint32_t target = FloatTarget(v.width, v.height);
  // The target is first filled with a non-zero colour, so reading all zeros shows that the pass
  // cleared it even though it drew nothing.
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  WarpBuildMesh(slots, 0, v.width, v.height, 1.0f, 0.0f, 32, 32, &AeMeshBuffers.vertexBuffer,
                &AeMeshBuffers.indexBuffer);
  ASSERT_EQ(Pass(PassBuild | PassDraw, v, a, b, target), 0);
  EXPECT_EQ(ReadRgba(v.width, v.height), std::vector<float>(size_t(v.width) * v.height * 4, 0.0f));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(WarpMeshTest, SamplesAddUpInTheTarget) {
  // At progress 0 every sample reads clip A unmoved: n samples of a plain colour sum to n times
  // it, before the resolve divides.
  PassValues v;
  // Five samples of (0.25, 0.5, 0.125, 1) sum to (1.25, 2.5, 0.625, 5).
  v.progress = 0, v.sampleCount = 5;
  const uint32_t a = Plain({0.25f, 0.5f, 0.125f, 1}), b = Plain({0, 0, 1, 1});
  const uint32_t target = FloatTarget(v.width, v.height);
  WarpBuildMesh(slots, 0, v.width, v.height, 1.0f, 0.0f, 32, 32, &AeMeshBuffers.vertexBuffer,
                &AeMeshBuffers.indexBuffer);
  ASSERT_EQ(Pass(PassBuild | PassDraw, v, a, b, target), 0);
  const std::vector<float> sum = ReadRgba(v.width, v.height);
  for (size_t i = 0; i < sum.size(); i += 4) {
    ASSERT_NEAR(sum[i], 1.25f, 1e-5) << i / 4;
    ASSERT_NEAR(sum[i + 1], 2.5f, 1e-5);
    ASSERT_NEAR(sum[i + 2], 0.625f, 1e-5);
    ASSERT_NEAR(sum[i + 3], 5.0f, 1e-5);
  }
}

TEST_F(WarpMeshTest, BuildFailuresCarryThePassBase) {
  // Each failing call gives its own code.
  const std::pair<const char*, RenderErrorCode> failures[] = {
      {"glCompileShader:vertex", 400280},
      {"glCompileShader:fragment", 400281},
      {"glLinkProgram", 400282},
  };
  for (const auto& [call, code] : failures) {
    CompatFailCall(call, 1, 0, 1);
    EXPECT_EQ(Pass(PassBuild, PassValues{}, 0, 0, 0), code) << call;
    // The half-built program is destroyed and the failure reset, so each case builds from scratch
    // and the final build succeeds.
    DestroyPassProgram(slots, 0, &slots[0].records[WarpMeshRecord], true);
    ResetCompat();
  }
  EXPECT_EQ(Pass(PassBuild, PassValues{}, 0, 0, 0), 0);
}

TEST_F(WarpMeshTest, ChainDeletesItsTexturesAndBuffers) {
  WarpBuildMesh(slots, 0, 8, 8, 1.0f, 0.0f, 32, 32, &AeMeshBuffers.vertexBuffer,
                &AeMeshBuffers.indexBuffer);
  // The mesh is built and released first, and both programs are built so the chain finds them
  // ready.
  ReleaseMesh(slots[0].functions, AeMeshBuffers);
  ASSERT_EQ(Pass(PassBuild, PassValues{}, 0, 0, 0), 0);
  ASSERT_EQ(MotionBlurResolvePass(slots, 0, &slots[0].records[WarpResolveRecord], PassBuild, 0, 0,
                                  0, 0, 0, 0, 0),
            0);

  FrameTextures made{};
  ChainFrame frame{slots, 0, &made, GL_RGBA32F, 48, 27, 0.5f, 1.0f, 0, 0, 0,
                   ChannelOrder::RedInRed, &AeMeshBuffers};
  CreateFrameTexture(slots, 0, made, &frame.inputA, 48, 27, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                     GL_LINEAR, GL_REPEAT, GL_REPEAT);
  CreateFrameTexture(slots, 0, made, &frame.inputB, 48, 27, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                     GL_LINEAR, GL_REPEAT, GL_REPEAT);
  // Copied before the chain runs, so the ids can be checked after the chain deletes the inputs.
  const uint32_t inputs[] = {frame.inputA, frame.inputB};
  WarpParams params{};
  params.curve.curveType = CurveBezier;
  params.sampleCount = 4;
  params.blurAmount = 0.5f;
  ASSERT_EQ(WarpDrawChain(frame, params), 0);

  // After the chain both buffer ids hold 0xFFFFFFFF.
  EXPECT_EQ(AeMeshBuffers.vertexBuffer, 0xFFFFFFFFu);
  EXPECT_EQ(AeMeshBuffers.indexBuffer, 0xFFFFFFFFu);
  const auto isBuffer =
      reinterpret_cast<PFNGLISBUFFERPROC>(reinterpret_cast<void*>(wglGetProcAddress("glIsBuffer")));
  // No buffer name from 1 to 63 is left alive in the context.
  for (uint32_t id = 1; id < 64; ++id) EXPECT_FALSE(isBuffer(id)) << "buffer " << id;
  for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << id;
  // Only the result is left for the readback; the frame's end deletes it.
  ASSERT_EQ(made.count, 1);
  EXPECT_TRUE(glIsTexture(made.ids[0]));
  GLint binding = 0;
  // The chain leaves no array buffer bound.
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
  EXPECT_EQ(binding, 0);
  // TearDown destroys only the mesh record's program, so the resolve record's program is destroyed
  // here.
  DestroyPassProgram(slots, 0, &slots[0].records[WarpResolveRecord], true);
}

}  // namespace
