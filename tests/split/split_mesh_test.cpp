// Split's geometry and per-sample values, its mesh as GL reads it from the buffers, and its mesh
// pass on a real context: the uniforms and range draws of each sample (through a recording
// function table), the pictures it adds into the target, the edge behaviours, the build
// failures, and a chain that leaves no texture or buffer behind.
#include <math.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "compat_control.h"
#include "effects/split/split_curve.h"
#include "effects/split/split_mesh.h"
#include "effects/split/split_render.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_recording.h"

namespace {

constexpr double Pi = 3.141592653589793;

TEST(SplitGeometry, ExtentsAndWhereTheLineCutsThem) {
  struct Case {
    const char* what;
    int32_t width, height;
    float aspect, angle, x, y;
    float along, across, cut;
  };
  const float r = 96.0f / 54.0f;
  const float c = std::cos(0.1309f), s = std::sin(0.1309f);
  const Case cases[] = {
      {"centre, level", 96, 54, 1, 0, 0.5f, 0.5f, r, 1, 0.5f},
      {"level, through the first quarter of the rows", 96, 54, 1, 0, 0.2f, 0.25f, r, 1, 0.25f},
      {"level, on the first row", 96, 54, 1, 0, 0.7f, 0.0f, r, 1, 0.0f},
      {"level, on the last row", 96, 54, 1, 0, 0.7f, 1.0f, r, 1, 1.0f},
      {"beyond the frame: clamped", 96, 54, 1, 0, 0.5f, 1.5f, r, 1, 1.0f},
      {"upright", 96, 54, 1, float(Pi / 2), 0.75f, 0.5f, 1, r, 0.5f - 0.25f * r / r},
      {"default angle", 96, 54, 1, 0.1309f, 0.5f, 0.5f, c * r + s, s * r + c, 0.5f},
      {"pixel aspect 2", 96, 54, 2, 0, 0.5f, 0.5f, 2 * r, 1, 0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const SplitGeometry g = SplitGeometryOf(k.width, k.height, k.aspect, k.angle, k.x, k.y);
    EXPECT_NEAR(g.ratio, k.aspect * r, 1e-6);
    EXPECT_NEAR(g.alongExtent, k.along, 1e-5);
    EXPECT_NEAR(g.acrossExtent, k.across, 1e-5);
    EXPECT_NEAR(g.cut, k.cut, 1e-5);
  }
}

TEST(SplitSample, TimesJitterAndTravel) {
  // p = 0.5, m = 0.5: sigma 0.03, t0 = 0.5, three samples.
  EXPECT_NEAR(SplitSampleTime(0.5f, 0.03f, 0, 3), 0.505f, 1e-6);
  EXPECT_NEAR(SplitSampleTime(0.5f, 0.03f, 2, 3), 0.525f, 1e-6);
  // At the ends every sample clamps: t0 = -sigma at p = 0, 1 + sigma at p = 1.
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(SplitSampleTime(-0.048f, 0.048f, i, 70), 0.0f);
    EXPECT_EQ(SplitSampleTime(1.048f, 0.048f, i, 70), 1.0f);
  }

  // The jitter: r / 1000 modulo 1, over the smaller side, times sin(pi p).
  EXPECT_NEAR(SplitPieceTravel(0.5f, 12345, 96, 54, 0.5f), 0.5f + 0.345f / 54, 1e-6);
  EXPECT_NEAR(SplitPieceTravel(0.5f, 999, 54, 96, 0.5f), 0.5f + 0.999f / 54, 1e-6);
  EXPECT_NEAR(SplitPieceTravel(0.5f, 999, 96, 54, 0.25f), 0.5f + 0.999f / 54 * 0.70710678f, 1e-6);
  for (const float p : {0.0f, 1.0f}) EXPECT_EQ(SplitPieceTravel(0.5f, 999, 96, 54, p), 0.5f) << p;
  // Capped at 1; below half a pixel a piece stays at rest.
  EXPECT_EQ(SplitPieceTravel(0.999f, 999, 96, 54, 0.5f), 1.0f);
  EXPECT_EQ(SplitPieceTravel(0.0f, 400, 96, 54, 0.5f), 0.0f);  // 0.4 / 54 < 0.5 / 54
  EXPECT_NEAR(SplitPieceTravel(0.0f, 600, 96, 54, 0.5f), 0.6f / 54, 1e-7);
  EXPECT_EQ(SplitPieceTravel(0.009f, 0, 96, 54, 0.0f), 0.0f);  // 0.009 < 0.5 / 54
}

TEST(SplitSample, TheGeneratorIsTheShippingRuntimes) {
  // Microsoft's C runtime draws 41, 18467, 6334, 26500, 19169 after srand(1).
  SplitRandom one{1};
  for (const int32_t expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(one.Next(), expected);
  // A frame's seed is its progress in ten-thousandths, truncated.
  EXPECT_EQ(SplitSeedRandom(0.5f).state, 5000u);
  EXPECT_EQ(SplitSeedRandom(0.33339f).state, 3333u);
  EXPECT_EQ(SplitSeedRandom(1.0f).state, 10000u);
}

TEST(SplitSample, PieceDisplacementAndZoom) {
  // Centre point, level line, 16:9: E-across 1, strips of 4 position units (half a height);
  // at travel 1 strip 1 moves up by 4 (towards later rows), strip 0 down.
  const SplitGeometry g = SplitGeometryOf(96, 54, 1, 0, 0.5f, 0.5f);
  const SplitPieceUniforms up = SplitPieceAt(g, 0, 1, 2, 1.0f, 0.5f, 0.5f);
  EXPECT_NEAR(up.move[0], 0, 1e-6);
  EXPECT_NEAR(up.move[1], 4, 1e-6);
  EXPECT_NEAR(up.movetex[0], 0, 1e-6);
  EXPECT_NEAR(up.movetex[1], 0.25f, 1e-6);  // half a height, times the stretch factor
  EXPECT_FLOAT_EQ(up.zoom, 0.625f);          // 1 - 0.75 x 0.5
  const SplitPieceUniforms down = SplitPieceAt(g, 0, 0, 2, 0.5f, 1.0f, -0.25f);
  EXPECT_NEAR(down.move[1], -2, 1e-6);
  EXPECT_NEAR(down.movetex[1], -0.25f, 1e-6);
  EXPECT_FLOAT_EQ(down.zoom, 1.5f);  // 1 - 0.5 x 4 x -0.25

  // An off-centre cut: the extra travel brings the thicker piece fully out; along n, turned.
  const float a = 0.3f;
  const SplitGeometry off = SplitGeometryOf(96, 54, 1, a, 0.5f, 0.8f);
  const float T = 1 + 2 * std::fabs(0.5f - off.cut);
  const SplitPieceUniforms turned = SplitPieceAt(off, a, 1, 2, 1.0f, 1.0f, 0.0f);
  EXPECT_NEAR(turned.move[0], -std::sin(a) * T * 4 * off.acrossExtent, 1e-5);
  EXPECT_NEAR(turned.move[1], std::cos(a) * T * 4 * off.acrossExtent, 1e-5);
  EXPECT_NEAR(turned.movetex[0], turned.move[0] / (8 * off.ratio), 1e-6);
  EXPECT_NEAR(turned.movetex[1], turned.move[1] / 8, 1e-6);
  EXPECT_EQ(turned.zoom, 1.0f);
  EXPECT_EQ(SplitZoomSlope(0.5f), 0.375f);
  EXPECT_EQ(SplitZoomSlope(-0.5f), -2.0f);
}

using namespace testing_support;

// The pass's values as the chain passes them for a small 16:9 frame.
struct PassValues {
  int32_t width = 96, height = 54;
  float pixelAspect = 1.0f;
  int32_t sampleCount = 3;
  float blurAmount = 0.5f;
  float progress = 0.5f;
  float ease = 0.4f, stop = 0.2f, drive = 0.25f;
  float angle = 0.0f, splitX = 0.5f, splitY = 0.5f;
  float stretch = 0.5f, scale = 0.5f, backgroundZoom = 0.0f;
  int32_t edgeBehavior = SplitEdgeMirrorRepeat;
};

class SplitMeshTest : public GlTest {
 protected:
  void TearDown() override {
    if (AeMeshBuffers.vertexBuffer != 0 && AeMeshBuffers.vertexBuffer != ReleasedMeshBuffer)
      ReleaseMesh(slots[0].functions, AeMeshBuffers);
    for (const int32_t record : {SplitMeshRecord, SplitTransparentMeshRecord})
      DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    GlTest::TearDown();
  }

  // A w x h float texture of one colour, mirrored beyond its edges as the chain's inputs are.
  uint32_t Plain(float r, float g, float b, float a, GLenum wrap = GL_MIRRORED_REPEAT) {
    return PlainTexture(8, 8, {r, g, b, a}, GL_LINEAR, wrap);
  }

  RenderErrorCode Pass(uint32_t flags, const PassValues& v, uint32_t pieces, uint32_t behind,
                       uint32_t depth, uint32_t target) {
    return SplitMeshPass(slots, 0, &slots[0].records[SplitMeshRecord], flags,
                         {&slots[0].records[SplitTransparentMeshRecord]}, pieces, behind, depth,
                         target, v.width, v.height, v.pixelAspect, v.sampleCount, v.blurAmount,
                         SplitStrips, SplitSegments, v.progress, &AeMeshBuffers.vertexBuffer,
                         &AeMeshBuffers.indexBuffer, v.ease, v.stop, v.drive, v.angle, v.splitX,
                         v.splitY, v.stretch, v.scale, v.backgroundZoom, v.edgeBehavior);
  }

  void Build(const PassValues& v) {
    SplitBuildMesh(slots, 0, v.width, v.height, v.pixelAspect, v.angle, SplitStrips,
                   SplitSegments, v.splitX, v.splitY, &AeMeshBuffers.vertexBuffer,
                   &AeMeshBuffers.indexBuffer);
  }

  // The target after the mesh and one pass of plain pieces (red) over a plain picture (blue).
  std::vector<float> Draw(const PassValues& v, GLenum wrap = GL_MIRRORED_REPEAT) {
    const uint32_t pieces = Plain(1, 0, 0, 1, wrap), behind = Plain(0, 0, 1, 1, wrap);
    const uint32_t depth = DepthTexture(v.width, v.height, GL_CLAMP_TO_BORDER);
    const uint32_t target = FloatTarget(v.width, v.height);
    Build(v);
    // The pass builds its own program, Mirror Repeat's; Transparent's is built as the slots build
    // it.
    ShaderProgramRecord* transparent = &slots[0].records[SplitTransparentMeshRecord];
    if (!transparent->program) {
      EXPECT_EQ(BuildVariantOf<SplitTransparentMesh>(slots, 0, transparent), 0);
    }
    EXPECT_EQ(Pass(PassBuild | PassDraw, v, pieces, behind, depth, target), 0);
    return ReadRgba(v.width, v.height);
  }
};

TEST_F(SplitMeshTest, TwoStripsMeetOnTheLineAndCoverTheFrame) {
  // Level line through the first quarter of the rows: the mesh is the frame itself.
  PassValues v;
  v.splitY = 0.25f;
  Build(v);
  testing_support::ExpectMeshPointers();
  const std::vector<MeshVertex> mesh = ReadMeshVertices(slots[0], AeMeshBuffers);
  ASSERT_EQ(mesh.size(), 8u);
  const float x = 4 * 96.0f / 54.0f;
  ExpectVertex(mesh[0], {-x, -4, -16, 0, 0, 1, 1, 0, 0}, "strip 0, first");
  ExpectVertex(mesh[1], {-x, -2, -16, 0, 0.25f, 1, 0, 0, 0}, "strip 0, on the line");
  ExpectVertex(mesh[2], {x, -4, -16, 1, 0, 0, 1, 0, 0}, "strip 0, third");
  ExpectVertex(mesh[3], {x, -2, -16, 1, 0.25f, 0, 0, 0, 0}, "strip 0, last");
  ExpectVertex(mesh[4], {-x, -2, -16, 0, 0.25f, 1, 1, 0, 0}, "strip 1, on the line");
  ExpectVertex(mesh[7], {x, 4, -16, 1, 1, 0, 0, 0, 0}, "strip 1, last");

  ExpectIndicesCountUp(slots[0], AeMeshBuffers, 8);
}

TEST_F(SplitMeshTest, TurnedMeshCarriesTheFramePointsItCoversAndCutsThroughTheSplitPoint) {
  PassValues v;
  v.angle = 0.7f, v.splitX = 0.3f, v.splitY = 0.6f, v.pixelAspect = 0.9f;
  Build(v);
  const std::vector<MeshVertex> mesh = ReadMeshVertices(slots[0], AeMeshBuffers);
  ASSERT_EQ(mesh.size(), 8u);
  const float r = 96 * 0.9f / 54;
  for (const MeshVertex& m : mesh) {
    EXPECT_NEAR(m.texCoord[0], m.position[0] / (8 * r) + 0.5f, 1e-6);
    EXPECT_NEAR(m.texCoord[1], m.position[1] / 8 + 0.5f, 1e-6);
  }
  // Strip 0's far side is strip 1's near side, and the split point lies on it.
  for (int k : {1, 3}) {
    for (int f = 0; f < 3; ++f) EXPECT_EQ(mesh[k].position[f], mesh[k + 3].position[f]) << k;
    for (int f = 0; f < 2; ++f) EXPECT_EQ(mesh[k].texCoord[f], mesh[k + 3].texCoord[f]) << k;
  }
  const float px = (v.splitX - 0.5f) * 8 * r, py = (v.splitY - 0.5f) * 8;
  const float ax = mesh[1].position[0] - px, ay = mesh[1].position[1] - py;
  const float bx = mesh[3].position[0] - px, by = mesh[3].position[1] - py;
  EXPECT_NEAR(ax * by - ay * bx, 0, 1e-3);
  // The rectangle contains the frame's corners.
  const float e = SplitGeometryOf(96, 54, 0.9f, 0.7f, 0.3f, 0.6f).acrossExtent;
  EXPECT_NEAR(std::hypot(mesh[0].position[0] - mesh[1].position[0],
                         mesh[0].position[1] - mesh[1].position[1]) +
                  std::hypot(mesh[5].position[0] - mesh[4].position[0],
                             mesh[5].position[1] - mesh[4].position[1]),
              8 * e, 1e-4);
}

TEST_F(SplitMeshTest, EachSampleDrawsBothPiecesThenThePictureBehind) {
  for (const int32_t edge : {SplitEdgeMirrorRepeat, SplitEdgeTransparent}) {
    SCOPED_TRACE(edge == SplitEdgeTransparent ? "Transparent" : "Mirror Repeat");
    PassValues v;
    v.edgeBehavior = edge;
    GlRecorder recorder(slots[0].functions,
                        kRecordUniform1f | kRecordUniform1i | kRecordUniform2f | kRecordRangeDraws);
    Draw(v);
    GlRecording r = recorder.Finish();
    ReleaseMesh(slots[0].functions, AeMeshBuffers);

    ASSERT_EQ(r.draws.size(), 3u * 4u);
    for (size_t i = 0; i < r.draws.size(); ++i) {
      EXPECT_EQ(r.draws[i].mode, GLenum(GL_TRIANGLE_STRIP));
      EXPECT_EQ(r.draws[i].start, 0u);
      EXPECT_EQ(r.draws[i].end, 8u);
      EXPECT_EQ(r.draws[i].count, 4);
      EXPECT_EQ(r.draws[i].offset, 16u * (i % 2)) << i;
    }

    // Each edge behaviour draws with its own program, in its own record: the pass chooses it.
    const bool transparent = edge == SplitEdgeTransparent;
    const uint32_t program =
        slots[0].records[transparent ? SplitTransparentMeshRecord : SplitMeshRecord].program;
    ASSERT_NE(program, 0u);
    for (const UniformCall& u : r.uniforms) EXPECT_EQ(u.program, program);
    auto location = [&](const char* name) {
      return slots[0].functions.glGetUniformLocation(program, name);
    };
    // centerpoint and tex0 once; then per sample move, movetex and zoom before each of the 3
    // draws that move (two pieces and the picture behind, which draws both strips); with
    // Transparent also edgeinset for the pieces (half a texel) and 0 before the picture behind.
    ASSERT_EQ(r.uniforms.size(), 2u + 3u * ((transparent ? 2u : 0u) + 3u * 3u));
    EXPECT_EQ(r.uniforms[0].location, location("centerpoint"));
    EXPECT_EQ(r.uniforms[0].values, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(r.uniforms[1].location, location("tex0"));
    EXPECT_EQ(r.uniforms[1].values, std::vector<float>{0});

    SplitRandom random = SplitSeedRandom(0.5f);
    const float times[] = {0.505f, 0.515f, 0.525f};
    size_t next = 2;
    for (int i = 0; i < 3; ++i) {
      const float e = SplitEaseStopDrive(times[i], v.ease, v.stop, v.drive);
      for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(testing::Message() << "sample " << i << " draw " << j);
        if (transparent && j != 1) {
          const UniformCall& inset = r.uniforms[next++];
          EXPECT_EQ(inset.location, location("edgeinset"));
          EXPECT_EQ(inset.values, j == 0 ? (std::vector<float>{0.5f / 96, 0.5f / 54})
                                         : (std::vector<float>{0, 0}));
        }
        const UniformCall& move = r.uniforms[next++];
        const UniformCall& movetex = r.uniforms[next++];
        const UniformCall& zoom = r.uniforms[next++];
        EXPECT_EQ(move.location, location("move"));
        EXPECT_EQ(movetex.location, location("movetex"));
        EXPECT_EQ(zoom.location, location("zoom"));
        if (j == 2) {  // the picture behind: no displacement, zoom 1 with Move at 0
          EXPECT_EQ(move.values, (std::vector<float>{0, 0}));
          EXPECT_EQ(movetex.values, (std::vector<float>{0, 0}));
          EXPECT_EQ(zoom.values[0], 1.0f);
          continue;
        }
        const float travel = SplitPieceTravel(e, random.Next(), 96, 54, 0.5f);
        EXPECT_GT(travel, e);  // jittered in the middle of the transition
        EXPECT_LT(travel, e + 1.0f / 54);
        EXPECT_NEAR(move.values[1], (j ? 4 : -4) * travel, 1e-5);
        EXPECT_NEAR(movetex.values[1], (j ? 0.25f : -0.25f) * travel, 1e-6);
        EXPECT_NEAR(zoom.values[0], 1 - 0.375f * travel, 1e-6);
      }
    }
    ExpectBlendAndDepthReleased(slots[0]);
  }
}

// Rows (of the middle column) that show the picture behind.
int BehindRows(const std::vector<float>& sum, int32_t w, int32_t h) {
  int rows = 0;
  for (int32_t y = 0; y < h; ++y) rows += sum[(size_t(y) * w + w / 2) * 4 + 2] > 0.5f;
  return rows;
}

TEST_F(SplitMeshTest, PiecesCoverEverythingAtRestAndNothingAtTheEnd) {
  // At progress 0 every sample shows the pieces, at 1 every sample the picture behind: the
  // target holds N times one of the two colours, in every pixel.
  for (const float p : {0.0f, 1.0f}) {
    PassValues v;
    v.progress = p, v.sampleCount = 5, v.angle = 0.1309f, v.splitX = 0.3f, v.splitY = 0.7f;
    const std::vector<float> sum = Draw(v);
    for (size_t i = 0; i < sum.size(); i += 4) {
      ASSERT_EQ(sum[i], p == 0 ? 5.0f : 0.0f) << p << " pixel " << i / 4;
      ASSERT_EQ(sum[i + 2], p == 0 ? 0.0f : 5.0f) << p << " pixel " << i / 4;
      ASSERT_EQ(sum[i + 3], 5.0f) << p << " pixel " << i / 4;
    }
    ReleaseMesh(slots[0].functions, AeMeshBuffers);
  }
}

TEST_F(SplitMeshTest, TheGapIsTheTravelOfBothPieces) {
  // Level cut through the middle, one sample, a straight curve (ease 0, stop 0): strip 0 moves
  // down and strip 1 up by half a height each at travel 1, so the gap is travel x 54 rows high.
  PassValues v;
  v.sampleCount = 1, v.blurAmount = 0, v.ease = 0, v.stop = 0, v.drive = 0;
  for (const float p : {0.2f, 0.5f, 0.8f}) {
    SCOPED_TRACE(p);
    v.progress = p;
    const std::vector<float> sum = Draw(v);
    SplitRandom random = SplitSeedRandom(p);
    const float low = SplitPieceTravel(p, random.Next(), 96, 54, p);
    const float high = SplitPieceTravel(p, random.Next(), 96, 54, p);
    EXPECT_NEAR(BehindRows(sum, 96, 54), 27 * (low + high), 1.0);
    ReleaseMesh(slots[0].functions, AeMeshBuffers);
  }
}

TEST_F(SplitMeshTest, TransparentLetsThePictureBehindThroughAndLeavesItsOutsideEmpty) {
  // The picture behind zoomed out three times about the centre (Move 400 with ease 0 at the
  // middle): it reads outside itself beyond a sixth of the frame from the centre. Mirror Repeat
  // fills that; Transparent leaves it empty.
  PassValues v;
  v.sampleCount = 1, v.blurAmount = 0, v.ease = 0, v.stop = 0, v.drive = 0, v.progress = 0.5f;
  v.backgroundZoom = -1.0f;
  for (const int32_t edge : {SplitEdgeMirrorRepeat, SplitEdgeTransparent}) {
    v.edgeBehavior = edge;
    const std::vector<float> sum =
        Draw(v, edge == SplitEdgeTransparent ? GL_CLAMP_TO_BORDER : GL_MIRRORED_REPEAT);
    const size_t middleRow = size_t(27) * 96;
    const float centre = sum[(middleRow + 48) * 4 + 3];
    const float side = sum[(middleRow + 5) * 4 + 3];
    EXPECT_EQ(centre, 1.0f) << edge;
    EXPECT_EQ(side, edge == SplitEdgeTransparent ? 0.0f : 1.0f) << edge;
    ReleaseMesh(slots[0].functions, AeMeshBuffers);
  }
}

TEST_F(SplitMeshTest, BuildFailuresOfBothProgramsCarryThePassBase) {
  const std::pair<const char*, RenderErrorCode> failures[] = {
      {"glCompileShader:vertex", 400330},
      {"glCompileShader:fragment", 400331},
      {"glLinkProgram", 400332},
  };
  const SlotProgram programs[] = {
      {BuildProgramOf<SplitMeshPass>, SplitMeshRecord},
      {BuildVariantOf<SplitTransparentMesh>, SplitTransparentMeshRecord},
  };
  for (const SlotProgram& p : programs) {
    ShaderProgramRecord* record = &slots[0].records[p.record];
    for (const auto& [call, code] : failures) {
      CompatFailCall(call, 1, 0, 1);
      EXPECT_EQ(p.build(slots, 0, record), code) << call << ", record " << p.record;
      DestroyPassProgram(slots, 0, record, true);
      ResetCompat();
    }
    EXPECT_EQ(p.build(slots, 0, record), 0) << "record " << p.record;
  }
}

TEST_F(SplitMeshTest, ChainDeletesItsTexturesAndBuffers) {
  ASSERT_EQ(Pass(PassBuild, PassValues{}, 0, 0, 0, 0), 0);
  ASSERT_EQ(MotionBlurResolvePass(slots, 0, &slots[0].records[SplitResolveRecord], PassBuild, 0,
                                  0, 0, 0, 0, 0, 0),
            0);
  for (const int32_t mode : {SplitModeOpen, SplitModeClose}) {
    FrameTextures made{};
    ChainFrame frame{slots, 0, &made, GL_RGBA32F, 48, 27, 0.5f, 1.0f, 0, 0, 0,
                     ChannelOrder::RedInRed, &AeMeshBuffers};
    CreateFrameTexture(slots, 0, made, &frame.inputA, 48, 27, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                       GL_LINEAR, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
    CreateFrameTexture(slots, 0, made, &frame.inputB, 48, 27, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                       GL_LINEAR, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
    const uint32_t inputs[] = {frame.inputA, frame.inputB};
    SplitParams params{};
    params.mode = mode;
    params.sampleCount = 4;
    params.blurAmount = 0.5f;
    params.splitX = params.splitY = 0.5f;
    ASSERT_EQ(SplitDrawChain(frame, params), 0);

    EXPECT_EQ(AeMeshBuffers.vertexBuffer, 0xFFFFFFFFu);
    EXPECT_EQ(AeMeshBuffers.indexBuffer, 0xFFFFFFFFu);
    const auto isBuffer = reinterpret_cast<PFNGLISBUFFERPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("glIsBuffer")));
    for (uint32_t id = 1; id < 64; ++id) EXPECT_FALSE(isBuffer(id)) << "buffer " << id;
    for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << id;
    // Only the result is left for the readback; the frame's end deletes it.
    ASSERT_EQ(made.count, 1);
    EXPECT_TRUE(glIsTexture(made.ids[0]));
    glDeleteTextures(1, &made.ids[0]);
  }
  DestroyPassProgram(slots, 0, &slots[0].records[SplitResolveRecord], true);
}

}  // namespace
