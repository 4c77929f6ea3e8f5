// Kaleido's mesh and passes on a real context: the fan as GL reads it from its buffers and the
// cell's measures (values worked out by hand), the draws and uniforms of each sample through a
// recording function table, what the wipe puts where, and a chain that leaves no texture or
// buffer behind.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/kaleido/kaleido_mesh.h"
#include "effects/kaleido/kaleido_passes.h"
#include "effects/kaleido/kaleido_render.h"
#include "framework/render/depth_buffer.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_recording.h"

namespace {

using namespace testing_support;

// Position x, y and texture coordinate s, t of a vertex.
struct Expected {
  float x, y, s, t;
};

class KaleidoMeshTest : public GlTest {
 protected:
  void TearDown() override {
    if (mesh.vertexBuffer != 0 && mesh.vertexBuffer != ReleasedMeshBuffer)
      ReleaseMesh(slots[0].functions, mesh);
    if (slots[0].depthBuffer) slots[0].functions.glDeleteRenderbuffersEXT(1, &slots[0].depthBuffer);
    for (const int32_t record : {KaleidoMeshRecord, KaleidoWipeRecord, KaleidoResolveRecord,
                                 KaleidoPrepassRecord})
      if (slots[0].records[record].program)
        DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    GlTest::TearDown();
  }

  void Build(int32_t width, int32_t height, float pixelAspect, int32_t segments) {
    if (mesh.vertexBuffer != 0 && mesh.vertexBuffer != ReleasedMeshBuffer)
      ReleaseMesh(slots[0].functions, mesh);
    EXPECT_EQ(KaleidoBuildMesh(slots, 0, &slots[0].records[KaleidoMeshRecord], PassDraw, width,
                               height, pixelAspect, segments, &mesh.vertexBuffer,
                               &mesh.indexBuffer),
              0);
  }

  // A w x h float texture of one colour, or of two halves (left and right) of two colours.
  uint32_t Plain(int32_t w, int32_t h, const float left[4], const float right[4] = nullptr) {
    std::vector<float> rgba;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const float* c = right && x >= w / 2 ? right : left;
        rgba.insert(rgba.end(), c, c + 4);
      }
    return FloatTexture(w, h, rgba, GL_NEAREST, GL_CLAMP_TO_EDGE);
  }

  RenderErrorCode Wipe(uint32_t a, uint32_t b, uint32_t target, int32_t w, int32_t h,
                       float flipAX, float wipe, float feather, float angle) {
    return KaleidoWipePass(slots, 0, &slots[0].records[KaleidoWipeRecord], PassBuild | PassDraw,
                           a, b, target, w, h, 1.0f, 0.0f, flipAX, 0, 0, 0, wipe, feather, angle);
  }

  RenderErrorCode Kaleidoscope(uint32_t source, uint32_t target, int32_t w, int32_t h,
                               int32_t segments, float progress, int32_t samples, float m) {
    return KaleidoMeshPass(slots, 0, &slots[0].records[KaleidoMeshRecord], PassBuild | PassDraw,
                           source, target, w, h, 1.0f, 0, 1, m, segments, progress, samples,
                           0.3f, 0.1f, 0.5f, 0.5f, 1.0f, 1, 1, 45.0f, 0.8f,
                           KaleidoMotionBottomLeft, 0.5f, &mesh.vertexBuffer, &mesh.indexBuffer);
  }

  MeshBuffers mesh{0, 0};
};

TEST_F(KaleidoMeshTest, EightSegmentsOfAFullHdFrameAsTheBufferHoldsThem) {
  Build(1920, 1080, 1.0f, 8);
  // The builder leaves the vertex buffer bound with the pointers into it, 36 bytes apart.
  GLint binding = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
  EXPECT_EQ(uint32_t(binding), mesh.vertexBuffer);
  testing_support::ExpectMeshPointers();

  const std::vector<MeshVertex> v =
      ReadBuffer<MeshVertex>(slots[0].functions, GL_ARRAY_BUFFER, mesh.vertexBuffer);
  ASSERT_EQ(v.size() * 36, 1224u);
  const Expected fan[] = {
      {-0.90510f, -2.31931f, 0, -1.77778f},  // centre
      {-0.90510f, 0.50912f, 0, 1},           // rim 0
      {1.92333f, 0.50912f, 1.5625f, 1},      // rim 1
      {1.92333f, 0.50912f, 1.5625f, 1},      // its corner
      {1.92333f, -2.31931f, 0, 1},           // rim 2
      {1.92333f, -5.14774f, 1.5625f, 1},     // rim 3
      {1.92333f, -5.14774f, 1.5625f, 1},
      {-0.90510f, -5.14774f, 0, 1},          // rim 4
      {-3.73352f, -5.14774f, 1.5625f, 1},    // rim 5
      {-3.73352f, -5.14774f, 1.5625f, 1},
      {-3.73352f, -2.31931f, 0, 1},          // rim 6
      {-3.73352f, 0.50912f, 1.5625f, 1},     // rim 7
      {-3.73352f, 0.50912f, 1.5625f, 1},
      {-0.90510f, 0.50912f, 0, 1},           // rim 8 closes the fan
  };
  for (size_t i = 0; i < 14; ++i) {
    EXPECT_NEAR(v[i].position[0], fan[i].x, 1e-4) << i;
    EXPECT_NEAR(v[i].position[1], fan[i].y, 1e-4) << i;
    EXPECT_EQ(v[i].position[2], -4.0f) << i;
    EXPECT_NEAR(v[i].texCoord[0], fan[i].s, 1e-4) << i;
    EXPECT_NEAR(v[i].texCoord[1], fan[i].t, 1e-4) << i;
    const float red = i < 2 ? 1.0f : 0.0f;
    EXPECT_EQ(std::vector<float>(v[i].colour, v[i].colour + 4),
              (std::vector<float>{red, 1, 0, 0}))
        << i;
  }
  for (size_t i = 14; i < v.size(); ++i) EXPECT_EQ(v[i].position[2], 0.0f) << "unused " << i;

  const std::vector<uint32_t> indices =
      ReadBuffer<uint32_t>(slots[0].functions, GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  ASSERT_EQ(indices.size(), 42u);
  for (uint32_t i = 0; i < 42; ++i) EXPECT_EQ(indices[i], i);
}

TEST_F(KaleidoMeshTest, CellMeasuresOfAFullHdFrameAtEightAndTwelveSegments) {
  // Worked out by hand for r = 16 / 9: X where the square's diagonal meets the rim of radius 4
  // (2 sqrt 2 at 8 segments), c = cot(2 pi / N), K = X / (c + 1 / r), the fan centre at
  // (K / 2, (K c + X) / 2), t0 = 1 - X / (X - K c).
  struct Case {
    int32_t width, height;
    float aspect;
    int32_t segments;
    double X, K, CX, CY, t0;
  };
  const Case cases[] = {
      {1920, 1080, 1.0f, 8, 2.82843, 1.81019, 0.90510, 2.31931, -1.77778},
      {1920, 1080, 1.0f, 12, 2.73205, 1.19067, 0.59533, 2.39718, -3.07920},
  };
  for (const Case& c : cases) {
    const KaleidoCell cell = KaleidoCellOf(KaleidoRatio(c.width, c.height, c.aspect), c.segments);
    EXPECT_NEAR(cell.X, c.X, 1e-5) << c.segments;
    EXPECT_NEAR(cell.K, c.K, 1e-5) << c.segments;
    EXPECT_NEAR(cell.CX, c.CX, 1e-5) << c.segments;
    EXPECT_NEAR(cell.CY, c.CY, 1e-5) << c.segments;
    EXPECT_NEAR(cell.t0, c.t0, 1e-5) << c.segments;
  }
  // The display aspect ratio counts, not the pixel counts: 720 x 480 at 0.9 is r = 1.35.
  EXPECT_FLOAT_EQ(KaleidoRatio(720, 480, 0.9f), 1.35f);
  EXPECT_NEAR(KaleidoCellOf(1.35f, 8).t0, -1.35, 1e-6);
}

TEST_F(KaleidoMeshTest, FanShapesForEverySegmentCount) {
  MeshVertex v[KaleidoMeshCapacity];
  for (const float ratio : {16.0f / 9.0f, 1.35f, 0.5f, 4.0f}) {
    for (const int32_t n : KaleidoSegmentCounts) {
      SCOPED_TRACE("N " + std::to_string(n) + " r " + std::to_string(ratio));
      ASSERT_EQ(KaleidoFanVertices(ratio, n, v), n + 6);
      // Wedge 0's outer side, from rim 0 to rim 1, is the picture's row t = 1; rim N closes
      // the fan on rim 0.
      EXPECT_FLOAT_EQ(v[1].texCoord[1], 1.0f);
      EXPECT_FLOAT_EQ(v[2].texCoord[1], 1.0f);
      EXPECT_EQ(v[1].texCoord[0], 0.0f);
      const MeshVertex& last = v[n + 5];
      EXPECT_EQ(last.texCoord[0], 0.0f);
      EXPECT_FLOAT_EQ(last.texCoord[1], 1.0f);
      EXPECT_EQ(last.position[0], v[1].position[0]);
      EXPECT_EQ(last.position[1], v[1].position[1]);
      // Every vertex lies on the square (the centre apart), offset by the fan centre.
      const KaleidoCell cell = KaleidoCellOf(ratio, n);
      for (int32_t i = 1; i < n + 6; ++i) {
        const double x = v[i].position[0] + cell.CX, y = v[i].position[1] + cell.CY;
        EXPECT_NEAR(std::max(std::fabs(x), std::fabs(y)), cell.X, 1e-5) << "vertex " << i;
      }
      // The picture of wedge 0 fills the rectangle K by K / r about the origin: its lower
      // right corner (s, t) = (1, 0) lies on the wedge's second edge, which runs from the
      // centre to rim 1.
      const double ex = v[2].position[0] - v[0].position[0];
      const double ey = v[2].position[1] - v[0].position[1];
      const double px = cell.K / 2 - v[0].position[0];
      const double py = -cell.K / 2 / ratio - v[0].position[1];
      EXPECT_NEAR(ex * py - ey * px, 0.0, 1e-4);
    }
  }
}

TEST_F(KaleidoMeshTest, CornersFallOnRimPointsOrChordMiddles) {
  MeshVertex v[KaleidoMeshCapacity];
  const float r = 16.0f / 9.0f;
  // N = 12: wedge 1 holds the upper right corner, vertex 3, at the middle of its chord and
  // beyond the picture.
  KaleidoFanVertices(r, 12, v);
  EXPECT_NEAR(v[3].texCoord[0], 0.83986, 1e-4);
  EXPECT_NEAR(v[3].texCoord[1], 2.49309, 1e-4);
  // N = 16: the corner of wedge 2 repeats rim 2 (vertex 3), high above the picture.
  KaleidoFanVertices(r, 16, v);
  EXPECT_NEAR(v[4].texCoord[0], 0.0, 1e-6);
  EXPECT_NEAR(v[4].texCoord[1], 3.19199, 1e-4);
  // Multiples of 8: each corner repeats the rim point before it (four zero-area triangles).
  for (const int32_t n : {8, 16, 24}) {
    KaleidoFanVertices(r, n, v);
    for (const int32_t wedge : {n / 8, 3 * n / 8, 5 * n / 8, 7 * n / 8}) {
      // Rim k sits at index k + 1 plus the corners of the wedges before k.
      int32_t rim = wedge + 1;
      for (const int32_t c : {n / 8, 3 * n / 8, 5 * n / 8, 7 * n / 8})
        if (c < wedge) ++rim;
      EXPECT_EQ(std::memcmp(&v[rim], &v[rim + 1], 20), 0) << "N " << n << " wedge " << wedge;
    }
  }
}

TEST_F(KaleidoMeshTest, EachSampleDrawsTheCellsInViewWithItsOwnValues) {
  const int32_t w = 32, h = 18;
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
  const uint32_t source = Plain(w, h, colour);
  const uint32_t target = FloatTarget(w, h);
  Build(w, h, 1.0f, 12);
  ASSERT_EQ(MakeSlotDepthBuffer(slots, 0, w, h), 0);
  GlRecorder recorder(slots[0].functions, kRecordUniform1f | kRecordUniform2f | kRecordRangeDraws);
  ASSERT_EQ(Kaleidoscope(source, target, w, h, 12, 0.5f, 3, 0.5f), 0);
  GlRecording r = recorder.Finish();

  // Each sample draws the fans of the cells in view among the 41 x 51 of the grid, then their
  // outlines along the fans' border, from rim point 0 round to rim point N, over the pixels that
  // no fan took.
  size_t fans = 0, outlines = 0;
  for (const RangeDraw& d : r.draws) {
    ASSERT_EQ(d.type, GLenum(GL_UNSIGNED_INT));
    if (d.mode == GLenum(GL_TRIANGLE_FAN)) {
      ++fans;
      ASSERT_EQ(d.start, 0u);
      ASSERT_EQ(d.end, 18u);
      ASSERT_EQ(d.count, 18);
      ASSERT_EQ(d.offset, 0u);
    } else {
      ++outlines;
      ASSERT_EQ(d.mode, GLenum(GL_LINE_STRIP));
      ASSERT_EQ(d.start, 1u);
      ASSERT_EQ(d.end, 17u);
      ASSERT_EQ(d.count, 17);
      ASSERT_EQ(d.offset, sizeof(uint32_t));
    }
  }
  EXPECT_GT(fans, 0u);
  EXPECT_LT(fans, 3u * 41 * 51 / 10) << "only the cells in view";
  EXPECT_EQ(outlines, fans) << "each cell drawn is outlined";
  std::map<std::string, std::vector<std::vector<float>>> byName =
      UniformsByName(slots[0], KaleidoMeshRecord, r.uniforms);
  EXPECT_EQ(byName["myratio"], (std::vector<std::vector<float>>{{16.0f / 9.0f}}));
  EXPECT_EQ(byName["texturecenter"], (std::vector<std::vector<float>>{{0.5f, 0.5f}}));
  ASSERT_EQ(byName["rotate"].size(), 3u);
  ASSERT_EQ(byName["zoom"].size(), 3u);
  ASSERT_EQ(byName["scale"].size(), 3u);
  // Shutter 0.03 from t = 0.5: the sample times 0.505, 0.515, 0.525 near the zoom's peak.
  for (int i = 0; i < 3; ++i) {
    const KaleidoSample s = KaleidoSampleAt(0.505f + 0.01f * i, 0.3f, 0.1f, 1.0f, 1, 1, 45.0f,
                                            0.8f, 0.5f);
    EXPECT_NEAR(byName["rotate"][i][0], s.rotate, 1e-5) << i;
    EXPECT_NEAR(byName["zoom"][i][0], s.zoom, 1e-6) << i;
    EXPECT_NEAR(byName["scale"][i][0], s.scale, 1e-6) << i;
    EXPECT_NEAR(byName["zoom"][i][0], 1 / 31.0, 1e-3) << i;
  }
  EXPECT_GT(byName["rotate"][2][0], byName["rotate"][0][0]) << "later samples have turned further";

  // The pass leaves blending and the depth test off, no depth buffer attached, the buffers
  // unbound and its modelview pushes balanced.
  ExpectBlendAndDepthReleased(slots[0]);
  GLint depth = 0, binding = -1;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &binding);
  EXPECT_EQ(binding, 0);

  // A plain picture: the three samples add up to three times the colour wherever the pattern
  // covers the frame, which is everywhere: each sample adds every pixel once, and the cells left
  // out draw none.
  const std::vector<float> sum = ReadRgba(w, h);
  for (size_t i = 0; i < sum.size(); i += 4)
    for (int c = 0; c < 4; ++c) ASSERT_NEAR(sum[i + c], 3 * colour[c], 1e-5) << i / 4;
}

TEST_F(KaleidoMeshTest, WipeGivesClipBBehindTheEdgeAndMirrorsClipA) {
  const int32_t w = 40, h = 20;
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1};
  const uint32_t a = Plain(w, h, red, green), b = Plain(w, h, blue);
  const uint32_t target = FloatTarget(w, h);
  auto at = [&](const std::vector<float>& f, int32_t x, int32_t y) {
    const float* p = &f[(size_t(y) * w + x) * 4];
    return std::vector<float>{p[0], p[1], p[2], p[3]};
  };
  const std::vector<float> R(red, red + 4), B(blue, blue + 4), G(green, green + 4);

  // Wipe Angle 0 halfway: clip B has come in from the left.
  ASSERT_EQ(Wipe(a, b, target, w, h, 0, 0.5f, 0.0f, 0.0f), 0);
  std::vector<float> f = ReadRgba(w, h);
  EXPECT_EQ(at(f, 2, 10), B);
  EXPECT_EQ(at(f, w - 3, 10), G) << "clip A's right half, unmirrored";
  // Clip A mirrored along s: its right half now on the left, and the wipe mirrored with it, so
  // clip B comes in from the right.
  ASSERT_EQ(Wipe(a, b, target, w, h, 1, 0.5f, 0.0f, 0.0f), 0);
  f = ReadRgba(w, h);
  EXPECT_EQ(at(f, 2, 10), G) << "clip A's right half, mirrored to the left";
  EXPECT_EQ(at(f, w - 3, 10), B);
  // Wipe Angle 90 (a = -pi/2) halfway: clip B has risen over the picture's last rows in memory.
  ASSERT_EQ(Wipe(a, b, target, w, h, 0, 0.5f, 0.0f, float(-3.141592653589793 / 2)), 0);
  f = ReadRgba(w, h);
  EXPECT_EQ(at(f, 5, 1), R);
  EXPECT_EQ(at(f, 5, h - 2), B);
  // The ends: all A and all B even with the widest feather at an oblique angle.
  for (const float wipe : {0.0f, 1.0f}) {
    ASSERT_EQ(Wipe(a, b, target, w, h, 0, wipe, 1.0f, 0.7f), 0);
    f = ReadRgba(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        ASSERT_EQ(at(f, x, y), wipe == 0 ? (x < w / 2 ? R : G) : B) << x << " " << y;
  }
}

TEST_F(KaleidoMeshTest, BuildFailuresCarryThePassBases) {
  const std::pair<const char*, int> calls[] = {
      {"glCompileShader:vertex", 0}, {"glCompileShader:fragment", 1}, {"glLinkProgram", 2}};
  for (const auto& [call, step] : calls) {
    CompatFailCall(call, 1, 0, 1);
    EXPECT_EQ(KaleidoMeshPass(slots, 0, &slots[0].records[KaleidoMeshRecord], PassBuild, 0, 0, 0,
                              0, 1, 0, 0, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr,
                              nullptr),
              400220 + step);
    DestroyPassProgram(slots, 0, &slots[0].records[KaleidoMeshRecord], true);
    ResetCompat();
    CompatFailCall(call, 1, 0, 1);
    EXPECT_EQ(KaleidoWipePass(slots, 0, &slots[0].records[KaleidoWipeRecord], PassBuild, 0, 0, 0,
                              0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0),
              400230 + step);
    DestroyPassProgram(slots, 0, &slots[0].records[KaleidoWipeRecord], true);
    ResetCompat();
  }
}

TEST_F(KaleidoMeshTest, ChainDeletesItsTexturesAndBuffers) {
  for (const int32_t record : {KaleidoMeshRecord, KaleidoWipeRecord})
    ASSERT_EQ((record == KaleidoMeshRecord ? BuildProgramOf<KaleidoMeshPass>
                                           : BuildProgramOf<KaleidoWipePass>)(
                  slots, 0, &slots[0].records[record]),
              0);
  ShaderProgramRecord* records = slots[0].records;
  ASSERT_EQ(BuildProgramOf<MotionBlurResolvePass>(slots, 0, &records[KaleidoResolveRecord]), 0);
  ASSERT_EQ(BuildProgramOf<InputPrepassWithRatio>(slots, 0, &records[KaleidoPrepassRecord]), 0);

  FrameTextures made{};
  ChainFrame frame{slots, 0, &made, GL_RGBA32F, 48, 27, 0.5f, 1.0f, 0, 0, 0};
  CreateFrameTexture(slots, 0, made, &frame.inputA, 48, 27, GL_RGBA32F, nullptr, 0, GL_NEAREST,
                     GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  CreateFrameTexture(slots, 0, made, &frame.inputB, 48, 27, GL_RGBA32F, nullptr, 0, GL_NEAREST,
                     GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  const uint32_t inputs[] = {frame.inputA, frame.inputB};
  KaleidoParams params{};
  params.segments = 20;
  params.sampleCount = 2;
  params.blurAmount = 0.5f;
  params.motionMode = KaleidoMotionTopLeft;
  ASSERT_EQ(KaleidoDrawChain(frame, params), 0);

  const auto isBuffer = reinterpret_cast<PFNGLISBUFFERPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("glIsBuffer")));
  for (uint32_t id = 1; id < 64; ++id) EXPECT_FALSE(isBuffer(id)) << "buffer " << id;
  for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << id;
  // Only the result is left for the readback; the frame's end deletes it.
  ASSERT_EQ(made.count, 1);
  EXPECT_TRUE(glIsTexture(made.ids[0]));
  GLint binding = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
  EXPECT_EQ(binding, 0);
}

}  // namespace
