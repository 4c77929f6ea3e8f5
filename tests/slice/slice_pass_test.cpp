// Vazud's strips and passes on a real context: the vertices as GL reads them from the buffer,
// the range draws of each sample (through a recording function table), what the mesh and burn
// passes put into their targets at the ends and in the middle, the generator the step pass
// continues, and a chain that blurs the glow as its table says and leaves no texture or buffer
// behind.
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "compat_control.h"
#include "effects/common/directional_blur.h"
#include "effects/common/gauss_random.h"
#include "effects/slice/slice_mesh.h"
#include "effects/slice/slice_passes.h"
#include "effects/slice/slice_render.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_recording.h"

namespace {

constexpr double Pi = 3.141592653589793;

using namespace testing_support;

// Every program of the chain, in its record.
struct SlicePassTest : public GlTest {
  static constexpr int32_t W = 96, H = 54;

  void SetUp() override {
    GlTest::SetUp();
    AeMeshBuffers = {0, 0};
  }
  void TearDown() override {
    if (AeMeshBuffers.vertexBuffer != 0 && AeMeshBuffers.vertexBuffer != ReleasedMeshBuffer)
      ReleaseMesh(slots[0].functions, AeMeshBuffers);
    for (ShaderProgramRecord& record : slots[0].records)
      if (record.program) DestroyPassProgram(slots, 0, &record, true);
    GlTest::TearDown();
  }

  ShaderProgramRecord* Record(int32_t r) { return &slots[0].records[r]; }

  void BuildAll() {
    ShaderProgramRecord* r = slots[0].records;
    ASSERT_EQ(BuildProgramOf<SliceBurnPass>(slots, 0, &r[SliceBurnRecord]), 0);
    ASSERT_EQ(BuildProgramOf<SliceMeshPass>(slots, 0, &r[SliceMeshRecord]), 0);
    ASSERT_EQ(BuildProgramOf<SliceStepPass>(slots, 0, &r[SliceStepRecord]), 0);
    ASSERT_EQ(BuildProgramOf<SliceBlendPass>(slots, 0, &r[SliceBlendRecord]), 0);
    ASSERT_EQ(BuildProgramOf<SliceMotionBlurPass>(slots, 0, &r[SliceMotionBlurRecord]), 0);
    ASSERT_EQ(BuildProgramOf<DirectionalBlurPass>(slots, 0, &r[SliceBlurRecord]), 0);
    ASSERT_EQ(BuildVariantOf<SliceUprightBurn>(slots, 0, &r[SliceUprightBurnRecord]), 0);
    ASSERT_EQ(BuildVariantOf<SliceWholeBurn>(slots, 0, &r[SliceWholeBurnRecord]), 0);
    ASSERT_EQ(BuildVariantOf<SliceUprightMesh>(slots, 0, &r[SliceUprightMeshRecord]), 0);
    ASSERT_EQ(BuildVariantOf<SliceWholeMesh>(slots, 0, &r[SliceWholeMeshRecord]), 0);
    ASSERT_EQ(BuildVariantOf<SliceUprightStep>(slots, 0, &r[SliceUprightStepRecord]), 0);
  }

  SliceVariantRecords MeshVariants() {
    return {Record(SliceUprightMeshRecord), Record(SliceWholeMeshRecord)};
  }
  SliceVariantRecords StepVariants() { return {Record(SliceUprightStepRecord), nullptr}; }

  // A w x h float texture of one colour, sampled as the chain samples its inputs.
  uint32_t Plain(float r, float g, float b, float a) {
    return PlainTexture(W, H, {r, g, b, a}, GL_LINEAR, GL_CLAMP_TO_EDGE);
  }

  void BuildMesh(int32_t width, int32_t height, float angle, int32_t slices) {
    SliceBuildMesh(slots, 0, Record(SliceBurnRecord), PassDraw, width, height, 1.0f, angle, slices,
                   &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer);
  }

  RenderErrorCode Mesh(uint32_t a, uint32_t b, uint32_t target, float progress, float angle,
                       int32_t slices, int32_t samples, int32_t randomOrder = 0) {
    const SliceSchedule schedule = SliceScheduleFor(slices, 1, randomOrder, 5, 0.0f, 1.0f);
    return SliceMeshPass(slots, 0, Record(SliceMeshRecord), PassDraw, MeshVariants(), a, b, target,
                         W, H, 1.0f, 0, 1, 0.3268f, angle, slices, schedule, progress, samples,
                         &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer, 1.0f);
  }

  RenderErrorCode Burn(uint32_t a, uint32_t b, uint32_t target, float progress, int32_t slices) {
    const SliceSchedule schedule = SliceScheduleFor(slices, 1, 0, 1, 0.0f, 1.0f);
    return SliceBurnPass(slots, 0, Record(SliceBurnRecord), PassDraw,
                         {Record(SliceUprightBurnRecord), Record(SliceWholeBurnRecord)}, a, b,
                         target, W, H, 1.0f, 0, 1, 0.3268f, 0.0f, slices, schedule, progress, 16,
                         0xFF8000, 0.5f, &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer,
                         0.1f, 1.0f, 1.0f);
  }
};

TEST_F(SlicePassTest, StripsAsTheBufferHoldsThem) {
  // 1920 x 1080 at angle 0, 7 strips: each 8 x 16 / 9 / 7 = 2.031746 wide and 8 long.
  BuildMesh(1920, 1080, 0.0f, 7);
  const std::vector<MeshVertex> v = ReadMeshVertices(slots[0], AeMeshBuffers);
  ASSERT_EQ(v.size(), 256u) << "the whole room is uploaded";
  const float x = 7.1111111f, w = 2.031746f;
  ExpectVertex(v[0], {-x, -4, 0, 0, 0, 1, 1, 0, 0}, "strip 0, u- v-");
  ExpectVertex(v[1], {-x + w, -4, 0, 1 / 7.0f, 0, 0, 1, 0, 0}, "strip 0, u+ v-");
  ExpectVertex(v[2], {-x, 4, 0, 0, 1, 1, 0, 0, 0}, "strip 0, u- v+");
  ExpectVertex(v[3], {-x + w, 4, 0, 1 / 7.0f, 1, 0, 0, 0, 0}, "strip 0, u+ v+");
  ExpectVertex(v[24], {x - w, -4, 0, 6 / 7.0f, 0, 1, 1, 0, 0}, "strip 6, u- v-");
  ExpectVertex(v[27], {x, 4, 0, 1, 1, 0, 0, 0, 0}, "strip 6, u+ v+");
  for (size_t i = 28; i < 256; ++i) ExpectVertex(v[i], {0, 0, 0, 0, 0, 0, 0, 0, 0}, "unused");

  ExpectIndicesCountUp(slots[0], AeMeshBuffers, 256);
}

TEST_F(SlicePassTest, EveryVertexAtRestSamplesTheFrameWhereItIsDrawn) {
  for (const double degrees : {30.0, -45.0, 90.0, 137.0}) {
    for (const int32_t slices : {2, 7, 32}) {
      if (AeMeshBuffers.vertexBuffer) ReleaseMesh(slots[0].functions, AeMeshBuffers);
      const float angle = float(degrees * -Pi / 180);
      BuildMesh(1920, 1080, angle, slices);
      const std::vector<MeshVertex> v = ReadMeshVertices(slots[0], AeMeshBuffers);
      const double ratio = 16.0 / 9;
      for (int32_t i = 0; i < 4 * slices; ++i) {
        EXPECT_NEAR(v[i].texCoord[0], v[i].position[0] / (8 * ratio) + 0.5, 1e-5)
            << degrees << " " << i;
        EXPECT_NEAR(v[i].texCoord[1], v[i].position[1] / 8 + 0.5, 1e-5) << degrees << " " << i;
      }
      // Neighbouring strips share their cut: strip i's u+ corners are strip i + 1's u- corners.
      for (int32_t i = 0; i + 1 < slices; ++i) {
        for (const int corner : {1, 3}) {
          const MeshVertex& a = v[4 * i + corner];
          const MeshVertex& b = v[4 * (i + 1) + corner - 1];
          EXPECT_NEAR(a.position[0], b.position[0], 2e-6) << degrees << " strip " << i;
          EXPECT_NEAR(a.position[1], b.position[1], 2e-6) << degrees << " strip " << i;
        }
      }
    }
  }
}

TEST_F(SlicePassTest, MeshPassDrawsClipAsStripsThenClipBsPerSample) {
  // Five strips, three samples; each sample's draws as {strip, record of the program}.
  BuildAll();
  const uint32_t a = Plain(1, 0, 0, 1), b = Plain(0, 0, 1, 1), target = FloatTarget(W, H);
  struct Case {
    double degrees;
    float progress;
    std::vector<std::pair<int32_t, int32_t>> sample;
  };
  constexpr int32_t Own = SliceMeshRecord, Upright = SliceUprightMeshRecord,
                    Whole = SliceWholeMeshRecord;
  const Case cases[] = {
      // Every strip with the pass's own program: clip A's five, then clip B's five.
      {30, 0.5f,
       {{0, Own}, {1, Own}, {2, Own}, {3, Own}, {4, Own},
        {0, Own}, {1, Own}, {2, Own}, {3, Own}, {4, Own}}},
      // Upright cuts, group by group. Start Center 0 sends strips 0 and 1 first: clip A's
      // resting strips 2 to 4 read inside their picture (the whole variant), its moving strips
      // choose along their length (the upright variant), then clip B's moving strips; B's
      // resting strips, a full travel away, hide behind A's picture and are not drawn. Clip B's
      // groups run the other way round, so the program does not change between the clips.
      {0, 0.2f, {{2, Whole}, {3, Whole}, {4, Whole}, {0, Upright}, {1, Upright}, {0, Upright},
                 {1, Upright}}},
      // Near the end only strip 4, the last to leave, still moves: clip A's strip 4, then clip
      // B's groups the other way round, its strip 4 and then its resting strips 0 to 3. Clip A's
      // strips 0 to 3 have left the frame.
      {0, 0.93f, {{4, Upright}, {4, Upright}, {0, Whole}, {1, Whole}, {2, Whole}, {3, Whole}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
    if (AeMeshBuffers.vertexBuffer) ReleaseMesh(slots[0].functions, AeMeshBuffers);
    const float angle = float(c.degrees * -Pi / 180);
    BuildMesh(W, H, angle, 5);
    // The mesh pass sets one float uniform, `stripindex`, once before each draw.
    GlRecorder recorder(slots[0].functions, kRecordRangeDraws | kRecordUniform1f);
    ASSERT_EQ(Mesh(a, b, target, c.progress, angle, 5, 3), 0);
    const GlRecording r = recorder.Finish();

    ASSERT_EQ(r.draws.size(), 3 * c.sample.size());
    ASSERT_EQ(r.uniforms.size(), r.draws.size());
    for (size_t k = 0; k < r.draws.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "draw " << k);
      const auto [strip, record] = c.sample[k % c.sample.size()];
      const RangeDraw& d = r.draws[k];
      EXPECT_EQ(d.mode, GLenum(GL_TRIANGLE_STRIP));
      EXPECT_EQ(d.start, 0u);
      EXPECT_EQ(d.end, 20u);
      EXPECT_EQ(d.count, 4);
      EXPECT_EQ(d.type, GLenum(GL_UNSIGNED_INT));
      EXPECT_EQ(d.offset, 16u * strip);
      EXPECT_EQ(r.uniforms[k].values, std::vector<float>{float(strip)});
      EXPECT_EQ(r.uniforms[k].program, Record(record)->program);
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint binding = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
  }
}

TEST_F(SlicePassTest, VariantsKeepTheFragmentsOfThePassesOwnPrograms) {
  // Where the cuts stand upright the strip passes draw most strips with their variants, which
  // leave out the tests that those strips' fragments do not need. Drawn with each pass's own
  // program alone (a pass given no variant records), the targets come out the same, bit for bit:
  // the strips are drawn in the same order, and the programs keep the same fragments. Two slices
  // over 320 x 180 make lanes wide enough for strips drawn in scissor parts; a pixel aspect of
  // 0.5 jitters the outer strips off the frame's rim. The clips and the burn layer are ramps, so
  // that a fragment kept by another strip, or read at another place, shows.
  BuildAll();
  struct Case {
    int32_t width, height, slices;
    float pixelAspect, progress;
    int32_t randomOrder;
  };
  const Case cases[] = {
      {320, 180, 2, 1.0f, 0.3f, 0},
      {320, 180, 2, 1.0f, 0.8f, 1},
      {96, 54, 7, 0.5f, 0.5f, 0},
      {96, 54, 5, 1.0f, 0.93f, 0},
  };
  enum Pass { MeshPass, BurnPass, StepPass };
  const char* const names[] = {"mesh", "burn", "step"};
  for (const Case& c : cases) {
    const int32_t w = c.width, h = c.height;
    std::vector<float> ramp(size_t(w) * h * 4), otherRamp(ramp.size());
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        float* a = &ramp[(size_t(y) * w + x) * 4];
        float* b = &otherRamp[(size_t(y) * w + x) * 4];
        a[0] = float(x) / w, a[1] = float(y) / h, a[2] = 0.25f, a[3] = 1;
        b[0] = 0.5f, b[1] = float(x) / w, b[2] = float(y) / h, b[3] = 1;
      }
    }
    const uint32_t a = FloatTexture(w, h, ramp, GL_LINEAR, GL_CLAMP_TO_EDGE);
    const uint32_t b = FloatTexture(w, h, otherRamp, GL_LINEAR, GL_CLAMP_TO_EDGE);
    const uint32_t target = FloatTarget(w, h);
    if (AeMeshBuffers.vertexBuffer) ReleaseMesh(slots[0].functions, AeMeshBuffers);
    SliceBuildMesh(slots, 0, Record(SliceBurnRecord), PassDraw, w, h, c.pixelAspect, 0.0f,
                   c.slices, &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer);
    const SliceSchedule schedule = SliceScheduleFor(c.slices, 1, c.randomOrder, 5, 0.0f, 1.0f);
    for (const Pass pass : {MeshPass, BurnPass, StepPass}) {
      SCOPED_TRACE(testing::Message() << names[pass] << " pass, " << w << " x " << h << ", "
                                      << c.slices << " slices at " << c.progress);
      // The pass drawn with `variants`: its target, and into `programs` those that drew a strip.
      const auto draw = [&](const SliceVariantRecords& variants, std::set<uint32_t>& programs) {
        GlRecorder recorder(slots[0].functions, kRecordUniform1f);
        RenderErrorCode code = 0;
        if (pass == MeshPass)
          code = SliceMeshPass(slots, 0, Record(SliceMeshRecord), PassDraw, variants, a, b, target,
                               w, h, c.pixelAspect, 0, 1, 0.3268f, 0.0f, c.slices, schedule,
                               c.progress, 12, &AeMeshBuffers.vertexBuffer,
                               &AeMeshBuffers.indexBuffer, 1.0f);
        else if (pass == BurnPass)
          code = SliceBurnPass(slots, 0, Record(SliceBurnRecord), PassDraw, variants, a, b, target,
                               w, h, c.pixelAspect, 0, 1, 0.3268f, 0.0f, c.slices, schedule,
                               c.progress, 16, 0xFF8000, 0.5f, &AeMeshBuffers.vertexBuffer,
                               &AeMeshBuffers.indexBuffer, 0.4f, 1.0f, 1.0f);
        else
          code = SliceStepPass(slots, 0, Record(SliceStepRecord), PassDraw, variants, a, a, target,
                               w, h, c.pixelAspect, 0, 0.0f, 1, c.slices, c.progress, 1,
                               &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer);
        EXPECT_EQ(code, 0);
        for (const UniformCall& u : recorder.Finish().uniforms)
          if (u.location == slots[0].functions.glGetUniformLocation(u.program, "stripindex"))
            programs.insert(u.program);
        return ReadRgba(w, h);
      };
      const SliceVariantRecords variants[] = {
          {Record(SliceUprightMeshRecord), Record(SliceWholeMeshRecord)},
          {Record(SliceUprightBurnRecord), Record(SliceWholeBurnRecord)},
          {Record(SliceUprightStepRecord), nullptr}};
      std::set<uint32_t> withVariants, ownOnly;
      SeedGaussRandom(7);
      const std::vector<float> drawn = draw(variants[pass], withVariants);
      SeedGaussRandom(7);
      EXPECT_EQ(draw({nullptr, nullptr}, ownOnly), drawn);
      // The variants drew, and without them only the pass's own program.
      EXPECT_TRUE(withVariants.count(variants[pass].upright->program) ||
                  (variants[pass].whole && withVariants.count(variants[pass].whole->program)));
      const int32_t own[] = {SliceMeshRecord, SliceBurnRecord, SliceStepRecord};
      EXPECT_EQ(ownOnly, std::set<uint32_t>{Record(own[pass])->program});
    }
  }
}

TEST_F(SlicePassTest, AtTheEndsTheSamplesSumOneClipWithoutGapsOrOverlaps) {
  // Clip A at rest covers the frame exactly once, and clip B's strips, a full travel away, show
  // nothing inside it: five samples sum to five times clip A. At the other end the same for clip
  // B, whatever the angle and order. The clips come premultiplied, as the input prepass leaves
  // them: B is (0.5, 0.25, 1) at alpha 0.5.
  BuildAll();
  const uint32_t a = Plain(0.25f, 0.5f, 0.125f, 1), b = Plain(0.25f, 0.125f, 0.5f, 0.5f);
  const uint32_t target = FloatTarget(W, H);
  struct Case {
    float progress;
    float expected[4];
  };
  const Case ends[] = {{0.0f, {1.25f, 2.5f, 0.625f, 5}}, {1.0f, {1.25f, 0.625f, 2.5f, 2.5f}}};
  for (const double degrees : {0.0, 30.0, -100.0}) {
    for (const int32_t randomOrder : {0, 1}) {
      for (const Case& c : ends) {
        if (AeMeshBuffers.vertexBuffer) ReleaseMesh(slots[0].functions, AeMeshBuffers);
        const float angle = float(degrees * -Pi / 180);
        BuildMesh(W, H, angle, 7);
        ASSERT_EQ(Mesh(a, b, target, c.progress, angle, 7, 5, randomOrder), 0);
        const std::vector<float> sum = ReadRgba(W, H);
        for (size_t i = 0; i < sum.size(); ++i)
          ASSERT_NEAR(sum[i], c.expected[i % 4], 1e-5)
              << degrees << " " << randomOrder << " " << c.progress << " pixel " << i / 4;
      }
    }
  }
}

TEST_F(SlicePassTest, StepPassDrawsEveryPixelOnceWhereverTheJitterMovesTheStrips) {
  // The strips are drawn a margin wider than they are and each fragment is kept by the strip of
  // its own lane, so the step pass, which sums its strips, draws a plain layer back unchanged:
  // a pixel drawn by two strips would come out doubled, one that no strip reached as 0. The
  // jitter weighs most in the middle; a pixel aspect of 0.5 makes it reach more than half a
  // pixel across.
  BuildAll();
  const uint32_t layer = Plain(0.25f, 0.5f, 0.125f, 0.5f), target = FloatTarget(W, H);
  for (const float pixelAspect : {1.0f, 0.5f}) {
    for (const double degrees : {0.0, 45.0, 135.0, -61.0, 90.0}) {
      for (const int32_t slices : {2, 7, 32}) {
        if (AeMeshBuffers.vertexBuffer) ReleaseMesh(slots[0].functions, AeMeshBuffers);
        const float angle = float(degrees * -Pi / 180);
        SliceBuildMesh(slots, 0, Record(SliceBurnRecord), PassDraw, W, H, pixelAspect, angle,
                       slices, &AeMeshBuffers.vertexBuffer, &AeMeshBuffers.indexBuffer);
        for (const float progress : {0.3f, 0.5f}) {
          SeedGaussRandom(int32_t(progress * 1000));
          ASSERT_EQ(SliceStepPass(slots, 0, Record(SliceStepRecord), PassDraw, StepVariants(),
                                  layer, layer, target, W, H, pixelAspect, 0, angle, 1, slices,
                                  progress, 1, &AeMeshBuffers.vertexBuffer,
                                  &AeMeshBuffers.indexBuffer),
                    0);
          const std::vector<float> drawn = ReadRgba(W, H);
          const float expected[4] = {0.25f, 0.5f, 0.125f, 0.5f};
          for (size_t i = 0; i < drawn.size(); ++i)
            ASSERT_EQ(drawn[i], expected[i % 4])
                << degrees << " degrees, " << slices << " slices, pixel aspect " << pixelAspect
                << " at " << progress << ": pixel " << (i / 4) % W << ", " << (i / 4) / W;
        }
      }
    }
  }
}

TEST_F(SlicePassTest, BurnLightsTheCutsOnlyInTheMiddle) {
  // Four vertical strips of 24 pixels; Burn Width 10 % burns the pixel beside each cut.
  BuildAll();
  const uint32_t a = Plain(0.3f, 0.3f, 0.3f, 1), b = Plain(0.6f, 0.6f, 0.6f, 1);
  const uint32_t target = FloatTarget(W, H);
  BuildMesh(W, H, 0.0f, 4);
  for (const float progress : {0.0f, 1.0f}) {
    ASSERT_EQ(Burn(a, b, target, progress, 4), 0);
    EXPECT_EQ(ReadRgba(W, H), std::vector<float>(size_t(W) * H * 4, 0.0f)) << progress;
  }
  ASSERT_EQ(Burn(a, b, target, 0.5f, 4), 0);
  const std::vector<float> burn = ReadRgba(W, H);
  auto red = [&](int32_t x, int32_t y) { return burn[(size_t(y) * W + x) * 4]; };
  auto blue = [&](int32_t x, int32_t y) { return burn[(size_t(y) * W + x) * 4 + 2]; };
  for (int32_t y = 0; y < H; ++y) {
    for (const int32_t middle : {12, 36, 60, 84})
      EXPECT_EQ(red(middle, y), 0.0f) << middle << " " << y;
    for (const int32_t cut : {24, 48, 72}) {
      EXPECT_GT(std::max(red(cut - 1, y), red(cut, y)), 0.0f) << cut << " " << y;
      EXPECT_EQ(blue(cut, y), std::max(0.0f, blue(cut, y))) << "no negative light";
    }
  }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(SlicePassTest, StepPassGoesOnWithTheGeneratorTheMeshPassSeeded) {
  BuildAll();
  const uint32_t a = Plain(1, 0, 0, 1), b = Plain(0, 0, 1, 1);
  const uint32_t sum = FloatTarget(W, H), step = FloatTarget(W, H);
  BuildMesh(W, H, 0.0f, 7);
  ASSERT_EQ(Mesh(a, b, sum, 0.37f, 0.0f, 7, 6, 1), 0);
  ASSERT_EQ(SliceStepPass(slots, 0, Record(SliceStepRecord), PassDraw, StepVariants(), sum, sum,
                          step, W, H, 1.0f, 0, 0.0f, 1, 7, 0.37f, 1, &AeMeshBuffers.vertexBuffer,
                          &AeMeshBuffers.indexBuffer),
            0);
  // The mesh pass seeds its jitter after its schedule, with the same seed at every progress,
  // then draws two jitter values per sample; the step pass draws two more without seeding.
  const GaussRandomStateRecord after = GaussRandomState;
  SeedGaussRandom(SliceJitterSeed);
  for (int k = 0; k < 2 * 6 + 2; ++k) GaussRandom();
  EXPECT_EQ(std::vector<float>(after.u, after.u + 17),
            std::vector<float>(GaussRandomState.u, GaussRandomState.u + 17));
  EXPECT_EQ(after.i, GaussRandomState.i);
  EXPECT_EQ(after.j, GaussRandomState.j);
}

TEST_F(SlicePassTest, BuildFailuresCarryEachPassBase) {
  struct Case {
    RenderErrorCode (*build)(GlContextSlot*, int32_t, ShaderProgramRecord*);
    int32_t record;
    RenderErrorCode base;
  };
  const Case passes[] = {
      {BuildProgramOf<SliceBurnPass>, SliceBurnRecord, 400170},
      {BuildProgramOf<SliceMeshPass>, SliceMeshRecord, 400180},
      {BuildProgramOf<SliceBlendPass>, SliceBlendRecord, 400190},
      {BuildProgramOf<SliceStepPass>, SliceStepRecord, 400200},
      {BuildProgramOf<SliceMotionBlurPass>, SliceMotionBlurRecord, 400770},
  };
  const std::pair<const char*, RenderErrorCode> failures[] = {
      {"glCompileShader:vertex", 0}, {"glCompileShader:fragment", 1}, {"glLinkProgram", 2}};
  for (const Case& pass : passes) {
    for (const auto& [call, step] : failures) {
      CompatFailCall(call, 1, 0, 1);
      EXPECT_EQ(pass.build(slots, 0, Record(pass.record)), pass.base + step) << call;
      DestroyPassProgram(slots, 0, Record(pass.record), true);
      ResetCompat();
    }
    EXPECT_EQ(pass.build(slots, 0, Record(pass.record)), 0) << pass.base;
  }
}

TEST_F(SlicePassTest, ChainBlursTheGlowAsItsTableSaysAndReleasesEverything) {
  BuildAll();
  struct Case {
    float angleDegrees, burnWidth;
    float angles[6], strengths[6];
  };
  const Case cases[] = {
      {30, 0.1f, {30, 30, 120, 120, 30, 30},
       {1 / 14.0f, 1 / 6.0f, 0.1f * 0.5f / 7, 0.1f * 0.5f / 3, 0.6896552f, 1}},
      {0, 0.0f, {0, 0, 90, 90, 0, 0}, {1 / 14.0f, 1 / 6.0f, 0, 0, 0.6896552f, 1}},
  };
  for (const Case& c : cases) {
    FrameTextures made{};
    ChainFrame frame{slots, 0, &made, GL_RGBA32F, W, H, 0.5f, 1.0f, 0, 0, 0,
                     ChannelOrder::RedInRed, &AeMeshBuffers};
    CreateFrameTexture(slots, 0, made, &frame.inputA, W, H, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                       GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    CreateFrameTexture(slots, 0, made, &frame.inputB, W, H, GL_RGBA32F, nullptr, 0, GL_LINEAR,
                       GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    const uint32_t inputs[] = {frame.inputA, frame.inputB};
    SliceParams params{};
    params.slices = 7, params.angleDegrees = c.angleDegrees;
    params.burnWidth = c.burnWidth, params.burnAmount = 1, params.delay = 1, params.endCenter = 1;
    params.blurAmount = 0.01f, params.sampleCount = 12;
    params.burnColor = 0xFF8000;

    GlRecorder recorder(slots[0].functions, kRecordUniform2f);
    ASSERT_EQ(SliceDrawChain(frame, params), 0);
    const GlRecording r = recorder.Finish();

    // The first tap of every directional blur the chain draws: its program's "addcoord1".
    std::vector<std::vector<float>> firstTaps;
    for (const UniformCall& u : r.uniforms)
      if (u.program == slots[0].records[SliceBlurRecord].program &&
          UniformName(slots[0], SliceBlurRecord, u.location) == "addcoord1")
        firstTaps.push_back(u.values);
    ASSERT_EQ(firstTaps.size(), 6u) << "six blurs";
    for (int n = 0; n < 6; ++n) {
      const DirectionalBlurOffsets o =
          DirectionalBlurOffsetsFor(W, H, 1.0f, c.angles[n], c.strengths[n], 0.0f);
      EXPECT_NEAR(firstTaps[n][0], o.addcoord[0][0], 1e-7) << c.angleDegrees << " blur " << n;
      EXPECT_NEAR(firstTaps[n][1], o.addcoord[0][1], 1e-7) << c.angleDegrees << " blur " << n;
    }

    EXPECT_EQ(AeMeshBuffers.vertexBuffer, ReleasedMeshBuffer);
    EXPECT_EQ(AeMeshBuffers.indexBuffer, ReleasedMeshBuffer);
    const auto isBuffer = reinterpret_cast<PFNGLISBUFFERPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("glIsBuffer")));
    for (uint32_t id = 1; id < 64; ++id) EXPECT_FALSE(isBuffer(id)) << "buffer " << id;
    for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << id;
    // Only the result is left for the readback, attached to the framebuffer; the frame's end
    // deletes it.
    ASSERT_EQ(made.count, 1);
    GLint attached = 0;
    slots[0].functions.glGetFramebufferAttachmentParameterivEXT(
        GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
        &attached);
    EXPECT_EQ(uint32_t(attached), made.ids[0]);
    glDeleteTextures(1, &made.ids[0]);
    AeMeshBuffers = {0, 0};
  }
}

}  // namespace
