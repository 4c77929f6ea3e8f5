// Vudurad Iror's strip mesh and its three passes on a real context: the vertices as GL reads
// them from the buffer, the uniforms and range draws of each sample (through a recording
// function table), what the passes add up and combine, the build failures, and a chain that
// leaves only its frame behind.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/common/directional_blur.h"
#include "effects/common/motion_blur_resolve_alt.h"
#include "effects/stretch_wipe/stretch_wipe_mesh.h"
#include "effects/stretch_wipe/stretch_wipe_params.h"
#include "effects/stretch_wipe/stretch_wipe_passes.h"
#include "effects/stretch_wipe/stretch_wipe_render.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_recording.h"

namespace {

constexpr double Pi = 3.141592653589793;
constexpr int32_t W = 96, H = 54;
// Width over height of the 96 x 54 frame, the r that scales every x in the mesh.
constexpr float Ratio = 96.0f / 54.0f;

using namespace testing_support;

// Slots in slots[0].records that hold each pass's program; the chain's blur and resolve use two
// more slots.
constexpr int32_t MeshRecord = StretchWipeMeshRecord;
constexpr int32_t StreakRecord = StretchWipeStreakRecord;
constexpr int32_t ExposureRecord = StretchWipeExposureRecord;

// The pass's values as a chain passes them for a 16:9 frame.
struct MeshValues {
  // Three samples at blur 0.6 and progress 0.5 give the sample times 0.503, 0.509 and 0.515
  // checked below.
  int32_t samples = 3;
  float blurAmount = 0.6f;
  float progress = 0.5f;
  float feather = 0.4f;
  float angle = float(Pi);  // Angle 0
  float stretchA = 1, stretchB = 1;
};

class StretchWipePassTest : public GlTest {
 protected:
  // A chain releases the mesh and leaves ReleasedMeshBuffer behind, so the release here runs only
  // for a mesh that was built and is still held; then each record that holds a program is
  // destroyed.
  void TearDown() override {
    if (AeMeshBuffers.vertexBuffer != 0 && AeMeshBuffers.vertexBuffer != ReleasedMeshBuffer)
      ReleaseMesh(slots[0].functions, AeMeshBuffers);
    for (int record = 0; record < SlotRecordCount; ++record)
      if (slots[0].records[record].program)
        DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    GlTest::TearDown();
  }

  // A w x h float texture of one colour.
  uint32_t Plain(int32_t w, int32_t h, const std::vector<float>& rgba,
                 GLenum wrap = GL_MIRRORED_REPEAT) {
    return PlainTexture(w, h, rgba, GL_LINEAR, wrap);
  }

  // Lays the unturned grid (angle 0) of StretchWipeStrips by StretchWipeCells into the shared
  // AeMeshBuffers, which the passes below draw from.
  void BuildMesh(float pixelAspect = 1.0f) {
    StretchWipeBuildMesh(slots, 0, W, H, pixelAspect, 0.0f, StretchWipeStrips, StretchWipeCells,
                         &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer);
  }

  // The pixel aspect is fixed at 1 here; only BuildMesh varies it.
  RenderErrorCode Mesh(uint32_t flags, const MeshValues& v, uint32_t a, uint32_t b,
                       uint32_t target) {
    return StretchWipeMeshPass(slots, 0, &slots[0].records[MeshRecord], flags, a, b, target, W, H,
                               1.0f, v.samples, v.blurAmount, StretchWipeStrips,
                               StretchWipeCells, v.progress, &AeMeshBuffers.vertexBuffer,
                               &AeMeshBuffers.indexBuffer, v.feather, v.angle, v.stretchA,
                               v.stretchB);
  }

  // Takes no sample count, which is why the streak test can set any count and still see one sample
  // drawn.
  RenderErrorCode Streak(uint32_t flags, const MeshValues& v, uint32_t source, uint32_t target) {
    return StretchWipeStreakPass(slots, 0, &slots[0].records[StreakRecord], flags, source, target,
                                 W, H, 1.0f, v.blurAmount, StretchWipeStrips, StretchWipeCells,
                                 v.progress, &AeMeshBuffers.vertexBuffer,
                                 &AeMeshBuffers.indexBuffer, v.feather, v.angle);
  }

  // The two fixed values 0.5 and 1.0 go to the pass as given; only the exposure amount varies
  // between calls.
  RenderErrorCode Exposure(uint32_t flags, uint32_t sharp, uint32_t streaks, uint32_t target,
                           float amount) {
    return StretchWipeExposurePass(slots, 0, &slots[0].records[ExposureRecord], flags, sharp,
                                   streaks, target, W, H, 0.5f, 1.0f, amount);
  }

  // Runs `draw` with the recording table in the slot.
  template <typename Draw>
  GlRecording Record(Draw draw) {
    // Only one-float and two-float uniform uploads and range draws are recorded while the
    // recording table sits in the slot; Finish ends the recording before the result is returned.
    GlRecorder recorder(slots[0].functions,
                        kRecordUniform1f | kRecordUniform2f | kRecordRangeDraws);
    draw();
    GlRecording r = recorder.Finish();
    return r;
  }
};

TEST_F(StretchWipePassTest, StripVerticesAsTheBufferHoldsThem) {
  BuildMesh();
  testing_support::ExpectMeshPointers();

  // Strip i spans y from i / 32 - 4 to (i + 1) / 32 - 4 and x from -4r to 4r; its texture
  // coordinates run from (0, i / 256) to (1, (i + 1) / 256).
  const std::vector<MeshVertex> v = ReadMeshVertices(slots[0], AeMeshBuffers);
  // 256 strips of one cell, four vertices each.
  ASSERT_EQ(v.size(), 1024u);
  // The strips reach from -4r to 4r across and, over all 256, from -4 to 4 down; strip 100, for
  // instance, spans y -0.875 to -0.84375 with texture y 0.390625 to 0.39453125.
  const float x = 4 * Ratio;
  for (const int i : {0, 100, 255}) {
    const float lo = i / 32.0f - 4, hi = (i + 1) / 32.0f - 4;
    const float tlo = i / 256.0f, thi = (i + 1) / 256.0f;
    const std::string s = "strip " + std::to_string(i);
    ExpectVertex(v[4 * i], {-x, lo, 0, 0, tlo, 0, tlo, 0, 1}, s + " (i, 0)");
    ExpectVertex(v[4 * i + 1], {-x, hi, 0, 0, thi, 0, thi, 0, 1}, s + " (i + 1, 0)");
    ExpectVertex(v[4 * i + 2], {x, lo, 0, 1, tlo, 1, tlo, 0, 1}, s + " (i, 1)");
    ExpectVertex(v[4 * i + 3], {x, hi, 0, 1, thi, 1, thi, 0, 1}, s + " (i + 1, 1)");
  }

  // Each strip draws its own four vertices, so the indices are simply 0 to 1023 in order.
  ExpectIndicesCountUp(slots[0], AeMeshBuffers, 1024);

  // A pixel aspect of 2 doubles every x, so the mesh still fills the wider view.
  ReleaseMesh(slots[0].functions, AeMeshBuffers);
  BuildMesh(2.0f);
  const std::vector<MeshVertex> wide = ReadMeshVertices(slots[0], AeMeshBuffers);
  EXPECT_NEAR(wide[0].position[0], -2 * x, 1e-4);
  EXPECT_NEAR(wide[3].position[0], 2 * x, 1e-4);
  // Only the positions widen; the texture coordinates still run from 0 to 1.
  EXPECT_EQ(wide[3].texCoord[0], 1.0f);
}

TEST(StretchWipeMeshLayout, ATurnedGridStillCoversTheViewAndShowsItUnchanged) {
  // Every vertex's texture coordinate is its own place in the view, at any angle, and the turned
  // grid reaches beyond every edge of the 8r x 8 view.
  static StretchWipeMeshVertices mesh;
  for (const float angle : {0.0f, 0.3f, float(Pi / 2), 2.5f, -1.0f}) {
    // 256 x 1 and 16 x 16 both fill 1024 vertex slots; 8 x 3 leaves most unused.
    for (const auto& [strips, cells] : {std::pair<int, int>{256, 1}, {16, 16}, {8, 3}}) {
      SCOPED_TRACE(testing::Message() << angle << " " << strips << "x" << cells);
      StretchWipeLayMesh(W, H, 1.0f, angle, strips, cells, mesh);
      ASSERT_EQ(mesh.count, strips * cells * 4);
      float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
      for (int32_t i = 0; i < strips; ++i) {
        for (int32_t k = 0; k < 2 * cells + 2; ++k) {
          const MeshVertex& v = mesh.vertices[4 * cells * i + k];
          // The mapping sends the view's span of -4r to 4r and -4 to 4 onto 0 to 1, so a turned
          // grid still shows the picture unturned.
          ASSERT_NEAR(v.texCoord[0], v.position[0] / (8 * Ratio) + 0.5f, 1e-5);
          ASSERT_NEAR(v.texCoord[1], v.position[1] / 8 + 0.5f, 1e-5);
          ASSERT_EQ(v.colour[3], 1.0f);
          minX = std::min(minX, v.position[0]), maxX = std::max(maxX, v.position[0]);
          minY = std::min(minY, v.position[1]), maxY = std::max(maxY, v.position[1]);
        }
        // The slots a strip does not use stay zero.
        for (int32_t k = 2 * cells + 2; k < 4 * cells; ++k)
          ASSERT_EQ(mesh.vertices[4 * cells * i + k].colour[3], 0.0f);
      }
      // The turned grid must reach every edge of the view, or its corners would show through
      // uncovered.
      EXPECT_LE(minX, -4 * Ratio + 1e-4f);
      EXPECT_GE(maxX, 4 * Ratio - 1e-4f);
      EXPECT_LE(minY, -4 + 1e-4f);
      EXPECT_GE(maxY, 4 - 1e-4f);
    }
  }
  // A grid the fixed store cannot hold is not laid at all.
  StretchWipeLayMesh(W, H, 1.0f, 0.0f, 257, 1, mesh);
  EXPECT_EQ(mesh.count, 0);
  StretchWipeLayMesh(W, H, 1.0f, 0.0f, 0, 1, mesh);
  EXPECT_EQ(mesh.count, 0);
}

TEST_F(StretchWipePassTest, MeshPassSetsItsUniformsOnceAndTimevBeforeEveryStrip) {
  const uint32_t a = Plain(8, 8, {1, 0, 0, 1}), b = Plain(8, 8, {0, 0, 1, 1});
  const uint32_t target = FloatTarget(W, H);
  BuildMesh();
  MeshValues v;
  v.stretchB = 0;
  const GlRecording r = Record([&] { EXPECT_EQ(Mesh(PassBuild | PassDraw, v, a, b, target), 0); });

  // One range draw per strip per sample: three samples over 256 strips.
  ASSERT_EQ(r.draws.size(), 3u * 256u);
  for (size_t i = 0; i < r.draws.size(); ++i) {
    const RangeDraw& d = r.draws[i];
    ASSERT_EQ(d.mode, GLenum(GL_TRIANGLE_STRIP));
    ASSERT_EQ(d.start, 0u);
    ASSERT_EQ(d.end, 1024u);
    ASSERT_EQ(d.count, 4);
    ASSERT_EQ(d.type, GLenum(GL_UNSIGNED_INT));
    // Each strip's four 32-bit indices take 16 bytes, so strip k starts at byte 16k and the
    // pattern repeats every 256 draws.
    ASSERT_EQ(d.offset, 16u * (i % 256)) << i;
  }

  const std::vector<std::string> names = UniformNames(slots[0], MeshRecord, r.uniforms);
  const std::vector<std::string> once = {"myratio", "feather", "SinAngle", "CosAngle", "stretch"};
  // After the five uniforms set once, one timev upload comes before every draw, 768 in all.
  ASSERT_EQ(names.size(), once.size() + r.draws.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5), once);
  EXPECT_NEAR(r.uniforms[0].values[0], Ratio, 1e-6);
  EXPECT_EQ(r.uniforms[1].values[0], 0.4f);
  EXPECT_EQ(r.uniforms[2].values[0], std::sin(float(Pi)));
  // The angle Pi gives a cosine of -1 and a sine just off zero in float, so the sine is compared
  // with std::sin of the same float.
  EXPECT_EQ(r.uniforms[3].values[0], -1.0f);
  // stretchB 0 is passed as the second component of the one two-float stretch uniform.
  EXPECT_EQ(r.uniforms[4].values, (std::vector<float>{1, 0}));
  // s = 0.018 and t0 = 0.5: the samples at 0.503, 0.509 and 0.515, one upload per strip.
  for (size_t i = 5; i < names.size(); ++i) {
    const int sample = int((i - 5) / 256);
    ASSERT_EQ(names[i], "timev");
    ASSERT_EQ(r.uniforms[i].values[0], StretchWipeSampleTime(0.5f, 0.6f, sample, 3));
    ASSERT_NEAR(r.uniforms[i].values[0], 0.503f + 0.006f * sample, 1e-6);
  }
  // The pass must not leave blending switched on for the passes after it.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(StretchWipePassTest, StreakPassDrawsOneSampleAtTheMiddleOfTheShutter) {
  const uint32_t source = Plain(8, 8, {1, 1, 1, 1});
  const uint32_t target = FloatTarget(W, H);
  BuildMesh();
  MeshValues v;
  v.samples = 43;  // not read: the streak pass draws one sample whatever the count
  const GlRecording r = Record([&] {
    EXPECT_EQ(Streak(PassBuild | PassDraw, v, source, target), 0);
  });
  // One sample over 256 strips whatever the count; each strip's offset is its own 16 bytes.
  ASSERT_EQ(r.draws.size(), 256u);
  for (size_t i = 0; i < r.draws.size(); ++i) ASSERT_EQ(r.draws[i].offset, 16u * i);
  const std::vector<std::string> names = UniformNames(slots[0], StreakRecord, r.uniforms);
  // The streak program takes the same values in a different order from the mesh pass.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"SinAngle", "CosAngle", "myratio", "feather"}));
  ASSERT_EQ(names.size(), 4u + 256u);
  for (size_t i = 4; i < names.size(); ++i) {
    ASSERT_EQ(names[i], "timev");
    // 0.509 is the middle of the three mesh-pass times for blur 0.6 at progress 0.5.
    ASSERT_NEAR(r.uniforms[i].values[0], 0.509f, 1e-6);
  }
}

TEST_F(StretchWipePassTest, SamplesAtTheEndsAddUpTheClipsUnmoved) {
  // Every displacement is zero at both ends: n samples of a plain colour sum to n times it, for
  // every angle and stretch, before the resolve divides.
  const uint32_t a = Plain(8, 8, {0.25f, 0.5f, 0.125f, 1}), b = Plain(8, 8, {0, 0.75f, 1, 1});
  const uint32_t target = FloatTarget(W, H);
  BuildMesh();
  // Builds the program once with no textures; the loop below only draws with it.
  ASSERT_EQ(Mesh(PassBuild, MeshValues{}, 0, 0, 0), 0);
  for (const float angle : {float(Pi), 0.7f, float(Pi / 2)}) {
    for (const float progress : {0.0f, 1.0f}) {
      MeshValues v;
      v.samples = 5, v.blurAmount = 1.0f, v.progress = progress, v.angle = angle, v.feather = 2;
      ASSERT_EQ(Mesh(PassDraw, v, a, b, target), 0);
      const std::vector<float> sum = ReadRgba(W, H);
      // Five samples of clip A at progress 0 and of clip B at 1; the values are exact multiples of
      // powers of two, so equality holds in float.
      const std::vector<float> expected = progress == 0 ? std::vector<float>{1.25f, 2.5f, 0.625f, 5}
                                                        : std::vector<float>{0, 3.75f, 5, 5};
      for (size_t i = 0; i < sum.size(); ++i)
        ASSERT_EQ(sum[i], expected[i % 4]) << angle << " " << progress << " at " << i / 4;
    }
  }
}

TEST_F(StretchWipePassTest, MidWipeShowsBOnTheWayInAndAAheadAndStaysOpaque) {
  // Angle 0 travels towards the last rows: halfway, the rows behind the front show clip B and
  // the rows ahead clip A; a stretched read past the picture mirrors back in, so alpha stays 1.
  const uint32_t a = Plain(8, 8, {1, 0, 0, 1}), b = Plain(8, 8, {0, 0, 1, 1});
  const uint32_t target = FloatTarget(W, H);
  BuildMesh();
  MeshValues v;
  // One unblurred sample so no average softens the two colours.
  v.samples = 1, v.blurAmount = 0, v.feather = 2.0f;
  ASSERT_EQ(Mesh(PassBuild | PassDraw, v, a, b, target), 0);
  const std::vector<float> c = ReadRgba(W, H);
  auto at = [&](int32_t x, int32_t y, int ch) { return c[(size_t(y) * W + x) * 4 + ch]; };
  // Blue, channel 2, marks clip B in the first rows; red, channel 0, marks clip A in the last.
  EXPECT_EQ(at(10, 2, 2), 1.0f) << "first rows: clip B";
  EXPECT_EQ(at(10, H - 3, 0), 1.0f) << "last rows: clip A";
  for (size_t i = 3; i < c.size(); i += 4) ASSERT_NEAR(c[i], 1.0f, 1e-6) << i / 4;
}

TEST_F(StretchWipePassTest, StreakBandFollowsTheFrontAndIsEmptyAtTheEnds) {
  const uint32_t source = Plain(8, 8, {0.5f, 0.25f, 1, 1});
  const uint32_t target = FloatTarget(W, H);
  BuildMesh();
  // Built once; both ends and the halfway frame then only draw.
  ASSERT_EQ(Streak(PassBuild, MeshValues{}, 0, 0), 0);
  for (const float progress : {0.0f, 1.0f}) {
    MeshValues v;
    v.progress = progress, v.feather = 2.0f, v.blurAmount = 1.0f;
    ASSERT_EQ(Streak(PassDraw, v, source, target), 0);
    // Every channel is zero at both ends, not just alpha.
    for (const float f : ReadRgba(W, H)) ASSERT_EQ(f, 0.0f) << progress;
  }
  // Halfway at Angle 0 the front crosses the middle row; F = 0.1 of the height for feather 0.4.
  MeshValues v;
  v.blurAmount = 0;
  ASSERT_EQ(Streak(PassDraw, v, source, target), 0);
  const std::vector<float> c = ReadRgba(W, H);
  auto alphaOfRow = [&](int32_t y) { return c[(size_t(y) * W + 40) * 4 + 3]; };
  // The band's half width is 0.1 of 54, 5.4 rows, so 8 rows either side of the middle lies outside
  // it.
  EXPECT_GT(alphaOfRow(H / 2), 0.7f);
  EXPECT_EQ(alphaOfRow(H / 2 + 8), 0.0f);
  EXPECT_EQ(alphaOfRow(H / 2 - 8), 0.0f);
  // Premultiplied by the band's weight: colour over alpha is the source's.
  const size_t mid = (size_t(H / 2) * W + 40) * 4;
  // Dividing by alpha undoes the band's weight and recovers the source's red 0.5 and blue 1.
  EXPECT_NEAR(c[mid] / c[mid + 3], 0.5f, 1e-5);
  EXPECT_NEAR(c[mid + 2] / c[mid + 3], 1.0f, 1e-5);
}

TEST_F(StretchWipePassTest, ExposureAddsTheStreaksAsLightAndKeepsTheAlpha) {
  const uint32_t sharp = Plain(4, 4, {0.25f, 0.5f, 0.125f, 1});
  const uint32_t streaks = Plain(4, 4, {0.5f, 0.25f, 0, 0.5f});
  const uint32_t none = Plain(4, 4, {0, 0, 0, 0});
  const uint32_t target = FloatTarget(W, H);
  ASSERT_EQ(Exposure(PassBuild, 0, 0, 0, 0), 0);
  struct Case {
    float amount, uniform;
  };
  // The uniform is 40 times the amount: 0.1 gives 4 and 1 gives 40.
  for (const Case c : {Case{0, 0}, Case{0.1f, 4}, Case{1, 40}}) {
    const GlRecording r = Record([&] {
      EXPECT_EQ(Exposure(PassDraw, sharp, streaks, target, c.amount), 0);
    });
    ASSERT_EQ(r.uniforms.size(), 1u);
    EXPECT_EQ(UniformName(slots[0], ExposureRecord, r.uniforms[0].location), "exposure");
    EXPECT_EQ(r.uniforms[0].values[0], c.uniform);
    const std::vector<float> out = ReadRgba(W, H);
    // Each colour gains the streak's colour times 0.05 of the uniform: at amount 0.1 the gain is
    // 0.2, red 0.25 + 0.1 and green 0.5 + 0.05; blue has no streak, and alpha stays the sharp 1
    // rather than adding the streak's 0.5.
    const float gain = c.uniform * 0.05f;
    EXPECT_NEAR(out[0], 0.25f + 0.5f * gain, 1e-6) << c.amount;
    EXPECT_NEAR(out[1], 0.5f + 0.25f * gain, 1e-6) << c.amount;
    EXPECT_EQ(out[2], 0.125f) << c.amount;
    EXPECT_EQ(out[3], 1.0f) << c.amount;
  }
  // Without streaks the wipe passes bit for bit, however high the exposure.
  ASSERT_EQ(Exposure(PassDraw, sharp, none, target, 1.0f), 0);
  const std::vector<float> out = ReadRgba(W, H);
  for (size_t i = 0; i < out.size(); i += 4)
    ASSERT_EQ(std::vector<float>(out.begin() + i, out.begin() + i + 4),
              (std::vector<float>{0.25f, 0.5f, 0.125f, 1}));
}

TEST_F(StretchWipePassTest, BuildFailuresCarryEachPassBase) {
  struct Failure {
    const char* call;
    int step;
  };
  // Steps 0, 1 and 2 are the vertex compile, the fragment compile and the link, each added to the
  // pass's own error base.
  const Failure failures[] = {{"glCompileShader:vertex", 0},
                              {"glCompileShader:fragment", 1},
                              {"glLinkProgram", 2}};
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.call);
    // The fault is armed again before each pass so each of the three builds meets it.
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(Mesh(PassBuild | PassDraw, MeshValues{}, 0, 0, 0), StretchWipeMeshPassBase + f.step);
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(Streak(PassBuild | PassDraw, MeshValues{}, 0, 0), StretchWipeStreakPassBase + f.step);
    CompatFailCall(f.call, 1, 0, 1);
    EXPECT_EQ(Exposure(PassBuild | PassDraw, 0, 0, 0, 0), StretchWipeExposurePassBase + f.step);
    // Destroying the half-built programs and resetting the faults lets the next round build from
    // nothing.
    for (const int record : {MeshRecord, StreakRecord, ExposureRecord})
      DestroyPassProgram(slots, 0, &slots[0].records[record], true);
    ResetCompat();
  }
  // With no fault left, all three build, so no failure persists between rounds.
  EXPECT_EQ(Mesh(PassBuild, MeshValues{}, 0, 0, 0), 0);
  EXPECT_EQ(Streak(PassBuild, MeshValues{}, 0, 0), 0);
  EXPECT_EQ(Exposure(PassBuild, 0, 0, 0, 0), 0);
}

class StretchWipeChainTest : public StretchWipePassTest {
 protected:
  // Builds the blur, resolve and three pass programs up front; the chain then draws with them.
  void SetUp() override {
    StretchWipePassTest::SetUp();
    ShaderProgramRecord* records = slots[0].records;
    ASSERT_EQ(DirectionalBlurPass(slots, 0, &records[StretchWipeBlurRecord], PassBuild, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0),
              0);
    ASSERT_EQ(MotionBlurResolveAltPass(slots, 0, &records[StretchWipeResolveRecord], PassBuild, 0,
                                       0, 0, 0, 0, 0, 0),
              0);
    ASSERT_EQ(Mesh(PassBuild, MeshValues{}, 0, 0, 0), 0);
    ASSERT_EQ(Streak(PassBuild, MeshValues{}, 0, 0), 0);
    ASSERT_EQ(Exposure(PassBuild, 0, 0, 0, 0), 0);
  }

  // Runs the chain on two 48 x 27 inputs; returns the frame's remaining textures.
  FrameTextures Chain(uint32_t inputFlags, GLenum* inputWrap) {
    // Collects every texture the chain makes; whatever is left in it afterwards is what the chain
    // did not delete.
    FrameTextures made{};
    ChainFrame frame{slots, 0, &made, GL_RGBA32F, 48, 27, 0.5f, 1.0f, inputFlags, 0, 0,
                     ChannelOrder::RedInRed, &AeMeshBuffers};
    CreateFrameTexture(slots, 0, made, &frame.inputA, 48, 27, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                       GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    CreateFrameTexture(slots, 0, made, &frame.inputB, 48, 27, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                       GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    // The input ids are kept so the test can check the chain deleted them.
    inputs[0] = frame.inputA, inputs[1] = frame.inputB;
    StretchWipeParams params{};
    params.wipeAngle = float(Pi), params.feather = 0.575f;
    params.stretchA = params.stretchB = 1;
    params.motionBlur = 1, params.blurAmount = 0.8f, params.exposure = 0.1f;
    // Repeat Edge Pixels is the edge behaviour whose wrap the first chain test expects on the
    // frame.
    params.edgeBehavior = StretchWipeEdgeRepeatEdgePixels;
    // Fills the values derived from these settings that the chain reads; the chain is only run
    // after it.
    StretchWipeDeriveValues(params);
    EXPECT_EQ(StretchWipeDrawChain(frame, params), 0);
    // The frame's wrap mode is read back here, while its texture still exists, for the two tests
    // below.
    glBindTexture(GL_TEXTURE_2D, made.ids[0]);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    *inputWrap = GLenum(wrap);
    return made;
  }

  uint32_t inputs[2] = {};
};

TEST_F(StretchWipeChainTest, LeavesOnlyItsFrameAndReleasesTheMesh) {
  GLenum wrap = 0;
  const FrameTextures made = Chain(0, &wrap);
  // The chain releases the mesh itself and marks both handles, so TearDown leaves them alone.
  EXPECT_EQ(AeMeshBuffers.vertexBuffer, ReleasedMeshBuffer);
  EXPECT_EQ(AeMeshBuffers.indexBuffer, ReleasedMeshBuffer);
  const auto isBuffer = reinterpret_cast<PFNGLISBUFFERPROC>(
      reinterpret_cast<void*>(wglGetProcAddress("glIsBuffer")));
  // No id up to 63 may still name a buffer: the mesh's and any others the chain made are gone.
  for (uint32_t id = 1; id < 64; ++id) EXPECT_FALSE(isBuffer(id)) << "buffer " << id;
  for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << id;
  // Only the frame is left, attached for the readback; the frame's end deletes it.
  ASSERT_EQ(made.count, 1);
  EXPECT_TRUE(glIsTexture(made.ids[0]));
  GLint attached = 0;
  slots[0].functions.glGetFramebufferAttachmentParameterivEXT(
      GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
      &attached);
  EXPECT_EQ(uint32_t(attached), made.ids[0]);
  // Repeat Edge Pixels gives GL_CLAMP_TO_EDGE when both clips are present.
  EXPECT_EQ(wrap, GLenum(GL_CLAMP_TO_EDGE)) << "the edge behaviour's wrap";
  // The chain must leave no array buffer bound once the mesh is gone.
  GLint binding = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
  EXPECT_EQ(binding, 0);
  // The test stands in for the frame's end and deletes the one texture left.
  glDeleteTextures(1, &made.ids[0]);
}

TEST_F(StretchWipeChainTest, AMissingClipWrapsEveryTextureWithTheTransparentBorder) {
  // Either missing clip overrides the Repeat Edge Pixels setting with the transparent border.
  for (const uint32_t missing : {uint32_t(MissingA), uint32_t(MissingB)}) {
    GLenum wrap = 0;
    const FrameTextures made = Chain(missing, &wrap);
    EXPECT_EQ(wrap, GLenum(GL_CLAMP_TO_BORDER)) << missing;
    glDeleteTextures(1, &made.ids[0]);
  }
}

}  // namespace
