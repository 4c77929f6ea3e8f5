// Zodovi's chain on a real context: the eight blurs' directions and lengths in their order (read
// back from the tap offsets each draw sets), the textures it leaves, and what it draws at the ends.
#include <cmath>
#include <vector>

#include "effects/common/directional_blur.h"
#include "effects/common/filter_passes.h"
#include "effects/grunge/grunge_passes.h"
#include "effects/grunge/grunge_render.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"
#include "tests/render/gl_fixture.h"

namespace {

// The size every Run draws at; the first test recomputes the blur offsets for the same W and H, so
// both must stay in step.
constexpr int32_t W = 24, H = 18;

// The last tap offset (addcoord15) of every draw of the blur program.
struct BlurLog {
  // The slot's function table as it was before LogUniform2f went in; every call is forwarded
  // through it, and the test puts it back into the slot after the run.
  GlFunctionTable real;
  uint32_t blurProgram = 0;
  // The count lines up only if each blur draw sets exactly 1 + DirectionalBlurTaps vec2 uniforms
  // in that order; one more or one fewer shifts every later entry of lastTaps.
  int calls = 0;  // vec2 uniforms of the current blur draw
  // One {x, y} per blur draw, in draw order; the chain is expected to leave eight.
  std::vector<std::vector<float>> lastTaps;
};
// A global because LogUniform2f is stored as a plain function pointer with no context of its own;
// it points at the test's local log only during the run.
BlurLog* blurLog = nullptr;

void APIENTRY LogUniform2f(GLint location, GLfloat x, GLfloat y) {
  GLint current = 0;
  // The context is asked which program is bound, so that vec2 uniforms set by the chain's other
  // programs are neither counted nor logged.
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  if (uint32_t(current) == blurLog->blurProgram) {
    // resolution, then addcoord1 .. addcoord15
    if (++blurLog->calls == 1 + DirectionalBlurTaps) {
      // The call that completes a draw's set is the one for addcoord15, so its value is the one
      // kept.
      blurLog->lastTaps.push_back({x, y});
      blurLog->calls = 0;
    }
  }
  // Every call is forwarded, so the chain renders as it would without the log.
  blurLog->real.glUniform2f(location, x, y);
}

class GrungeChainTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // All six programs are built into slot 0 before each test; a build returning 0 means it
    // succeeded, and any other value stops the test.
    const SlotProgram programs[] = {
        {BuildProgramOf<GrungeScratchPass>, GrungeScratchRecord},
        {BuildProgramOf<GrungeCompositePass>, GrungeCompositeRecord},
        {BuildProgramOf<DirectionalBlurPass>, GrungeBlurRecord},
        {BuildProgramOf<GrungeBlendPass>, GrungeBlendRecord},
        {BuildProgramOf<Filter3x3Pass>, GrungeFilterRecord},
        {BuildProgramOf<Soften3x3Pass>, GrungeSoftenRecord},
    };
    for (const SlotProgram& p : programs)
      ASSERT_EQ(p.build(slots, 0, &slots[0].records[p.record]), 0);
  }
  void TearDown() override {
    for (const int r : {5, 6, 7, 8, 9, 10})
      DestroyPassProgram(slots, 0, &slots[0].records[r], true);
    GlTest::TearDown();
  }

  // A frame whose clips are two float ramps; returns the chain's result.
  std::vector<float> Run(float progress, const GrungeParams& params, FrameTextures* made,
                         uint32_t flags = 0) {
    ChainFrame frame{slots, 0, made, GL_RGBA32F, W, H, progress, 1.0f, flags, 0, 0};
    std::vector<float> a, b;
    // Clip A ramps red over all 432 texels, so no two of its texels are equal; clip B ramps green
    // along each row. For texel 25, A's red is 25/432 and B's green is 1/24.
    for (int32_t i = 0; i < W * H; ++i) {
      a.insert(a.end(), {float(i) / (W * H), 0.2f, 0.7f, 1.0f});
      b.insert(b.end(), {0.9f, float(i % W) / W, 0.1f, 1.0f});
    }
    // Kept so that EndsShowOneClipWhateverTheGrunge can compare the result with each clip.
    clipA = a, clipB = b;
    // The row pitch W * 16 is four floats of four bytes per texel with packed rows, 384 bytes at W
    // = 24.
    CreateFrameTexture(slots, 0, *made, &frame.inputA, W, H, GL_RGBA32F, a.data(), W * 16,
                       GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
    CreateFrameTexture(slots, 0, *made, &frame.inputB, W, H, GL_RGBA32F, b.data(), W * 16,
                       GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT, GL_MIRRORED_REPEAT);
    // Recorded so that LeavesOnlyTheResultAttached can check that the chain deleted both clip
    // textures.
    inputs = {frame.inputA, frame.inputB};
    EXPECT_EQ(GrungeDrawChain(frame, params), 0);
    return ReadRgba(W, H);
  }

  // Seed, the sliders and Color are the stored defaults of grunge_params_test scaled: 444 of 1000
  // gives 0.444, and 60 of 100 gives 0.6. scratchEdges is vignette × scratches, 0.1 × 0.6, as the
  // passes test's Scratch helper passes it.
  static GrungeParams Defaults() {
    GrungeParams p{};
    p.seed = 0.444f, p.wiggleX = 0.06f, p.wiggleY = 0.06f, p.wiggleScale = 0.01f;
    p.colorGrunge = 0.6f, p.dirt = 0.8f, p.scratches = 0.6f, p.inverseDetail = 0.3f;
    p.flashes = 0.5f, p.color = 0x808080, p.colorize = 0.4f, p.vignette = 0.1f;
    p.scratchEdges = 0.06f, p.dissolveTime = 0.4f;
    return p;
  }

  std::vector<float> clipA, clipB;
  std::vector<uint32_t> inputs;
};

TEST_F(GrungeChainTest, BlursRunVerticalThenHorizontalWithGrowingLengths) {
  BlurLog log;
  log.real = slots[0].functions;
  log.blurProgram = slots[0].records[GrungeBlurRecord].program;
  blurLog = &log;
  // The logging function is swapped into the slot's table for this run only. It is taken out again
  // before any assertion, so an ASSERT failure cannot leave the table pointing at a log that has
  // gone out of scope.
  slots[0].functions.glUniform2f = LogUniform2f;
  FrameTextures made{};
  const float progress = 0.4f;
  GrungeParams p = Defaults();
  Run(progress, p, &made);
  slots[0].functions = log.real;
  blurLog = nullptr;

  // The expected strengths are fractions and multiples of this one amount: g/7, g/3, g and 2.5g,
  // first at angle 0 and then at 90.
  const float g = GrungeBlurAmount(progress, p.colorGrunge, p.seed);
  const struct {
    float angle, strength;
  } expected[] = {{0, float(g / 7.0)}, {0, float(g / 3.0)}, {0, g}, {0, float(2.5 * g)},
                  {90, float(g / 7.0)}, {90, float(g / 3.0)}, {90, g}, {90, float(2.5 * g)}};
  ASSERT_EQ(log.lastTaps.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    // The offsets are recomputed with the frame's size and a pixel aspect of 1. Only addcoord[14],
    // the fifteenth tap, is compared, because it is the one the log keeps.
    const DirectionalBlurOffsets o =
        DirectionalBlurOffsetsFor(W, H, 1.0f, expected[i].angle, expected[i].strength, 0.0f);
    EXPECT_EQ(log.lastTaps[i], (std::vector<float>{o.addcoord[14][0], o.addcoord[14][1]}))
        << "blur " << i + 1;
  }
}

TEST_F(GrungeChainTest, LeavesOnlyTheResultAttached) {
  FrameTextures made{};
  Run(0.5f, Defaults(), &made);
  // glIsTexture is false for a name that was deleted, so each clip texture must be gone.
  for (const uint32_t id : inputs) EXPECT_FALSE(glIsTexture(id)) << "clip texture " << id;
  int live = 0;
  uint32_t kept = 0;
  // Names that were cleared to 0 or deleted are skipped; kept ends as the last name that is still
  // a texture.
  for (int i = 0; i < made.count; ++i)
    if (made.ids[i] != 0 && glIsTexture(made.ids[i])) ++live, kept = made.ids[i];
  EXPECT_EQ(live, 1) << "picture, blurs, blurred copy and scratch layer are gone";
  GLint attached = 0;
  // The query goes through the slot's table and asks which texture is on colour attachment 0 of
  // the bound framebuffer; it must be the one texture still alive.
  slots[0].functions.glGetFramebufferAttachmentParameterivEXT(
      GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT,
      &attached);
  EXPECT_EQ(uint32_t(attached), kept);
}

// Roll, wiggle, flashes and colorize are all set to their largest values, yet t = 0 must give clip
// A and t = 1 clip B, compared bit for bit. Each run gets its own FrameTextures because Run makes
// new textures every time.
TEST_F(GrungeChainTest, EndsShowOneClipWhateverTheGrunge) {
  GrungeParams p = Defaults();
  p.roll = 3, p.wiggleX = 1, p.wiggleY = 1, p.flashes = 1, p.colorize = 1, p.color = 0xFF0000;
  FrameTextures made{};
  EXPECT_EQ(Run(0.0f, p, &made), clipA);
  FrameTextures more{};
  EXPECT_EQ(Run(1.0f, p, &more), clipB);
}

}  // namespace
