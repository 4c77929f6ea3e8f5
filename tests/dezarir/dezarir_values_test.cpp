// Dezarir's values before they reach GL: the parameter block of both paths, the composite pass's
// step values (random draws, signs, flips, scales, the effect switched off) and the pattern's
// random elements.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "effects/common/gauss_random.h"
#include "effects/dezarir/dezarir_params.h"
#include "effects/dezarir/dezarir_passes.h"
#include "effects/dezarir/dezarir_render.h"
#include "framework/host/gpu_filter.h"

namespace {

// Used for the expected rotation in radians: turns × 2π.
constexpr double Pi = 3.141592653589793;
// A 96 × 54 frame has a ratio of 16:9, which shows up in the anchor, split and pattern values.
constexpr int32_t W = 96, H = 54;

// --- The parameter block ---------------------------------------------------------------------

// A render call's parameter array at Dezarir's defaults, in the host's units (points in layer
// pixels as 16.16, angles in degrees as 16.16).
class AeParams {
 public:
  // These defaults read as seed 1, scale 0 (100 % less one), anchor (0.5, 0.5), colour 0x7F7F7F
  // and edge item 2 (mirrored repeat). Every other parameter is left zero.
  AeParams() : defs_(DezarirNumParams) {
    for (PF_ParamDef& d : defs_) pointers_.push_back(&d);
    Slider(DezarirSeed, 1);
    Slider(DezarirScaleX, 100);
    Slider(DezarirScaleY, 100);
    defs_[DezarirUniformScale].u.bd.value = 1;
    Point(DezarirAnchor, W / 2.0, H / 2.0);
    // PF_Pixel holds alpha, red, green, blue in that order, and the colour word packs red into its
    // high byte: {255, 255, 128, 0} gives 0xFF8000.
    defs_[DezarirColor].u.cd.value = PF_Pixel{255, 127, 127, 127};
    Slider(DezarirHueVariation, 50);
    Slider(DezarirVerticalScanlineCount, 160);
    Slider(DezarirHorizontalScanlineCount, 90);
    defs_[DezarirEdgeBehavior].u.pd.value = 2;
  }
  void Slider(int32_t i, double v) { defs_[i].u.fs_d.value = v; }
  void Point(int32_t i, double x, double y) {
    // Host points are 16.16 fixed point, so a pixel value is multiplied by 65536.
    defs_[i].u.td.x_value = PF_Fixed(x * 65536);
    defs_[i].u.td.y_value = PF_Fixed(y * 65536);
  }
  PF_ParamDef& operator[](int32_t i) { return defs_[i]; }

  // Each call builds a zeroed job with the frame size and the parameter pointers, then rereads the
  // whole block, so changes made between calls show up.
  DezarirParams Read() {
    MyThreadInData job{};
    job.width = W;
    job.height = H;
    job.params = pointers_.data();
    DezarirParams p{};
    DezarirReadParams(ReaderOf(job), p);
    return p;
  }

 private:
  std::vector<PF_ParamDef> defs_;
  std::vector<PF_ParamDef*> pointers_;
};

TEST(DezarirParamBlock, EffectApiValues) {
  AeParams params;
  DezarirParams p = params.Read();
  EXPECT_EQ(p.seed, 1);
  EXPECT_EQ(p.positionX, 0.0f);
  EXPECT_EQ(p.scaleX, 0.0f);
  EXPECT_EQ(p.scaleY, 0.0f);
  EXPECT_EQ(p.anchorX, 0.5f);
  EXPECT_EQ(p.anchorY, 0.5f);
  EXPECT_EQ(p.colour, 0x7F7F7F);
  EXPECT_EQ(p.hueVariation, 0.5f);
  EXPECT_EQ(p.verticalScanlineCount, 160);
  EXPECT_EQ(p.horizontalScanlineCount, 90);
  EXPECT_EQ(p.wrapMode, GLenum(GL_MIRRORED_REPEAT));

  // Position Offset (width / 2, 0) in layer pixels is half the frame across.
  params.Point(DezarirPositionOffset, W / 2.0, 0);
  // The angle is 90 degrees in 16.16. It reads as −0.25 turns, a quarter turn with its sign
  // reversed.
  params[DezarirRotation].u.ad.value = 90 * 65536;
  params[DezarirColor].u.cd.value = PF_Pixel{255, 255, 128, 0};
  params.Slider(DezarirSeed, 2.5);
  params.Slider(DezarirHorizontalScanlineCount, 89.5);
  params.Slider(DezarirVerticalScanlineCount, 160.49);
  params.Slider(DezarirDesaturate, 25);
  params.Slider(DezarirRgbSplit, 100);
  params[DezarirFlipVertical].u.bd.value = 1;
  p = params.Read();
  // The offset is divided by the frame size: W/2 across gives 0.5.
  EXPECT_EQ(p.positionX, 0.5f);
  EXPECT_EQ(p.positionY, 0.0f);
  EXPECT_EQ(p.rotation, -0.25f) << "turns with the sign reversed";
  EXPECT_EQ(p.colour, 0xFF8000);
  // Seed 2.5 → 3, line count 89.5 → 90 and 160.49 → 160, all rounded half away from zero. Percent
  // sliders are divided by 100.
  EXPECT_EQ(p.seed, 3);
  EXPECT_EQ(p.horizontalScanlineCount, 90);
  EXPECT_EQ(p.verticalScanlineCount, 160);
  EXPECT_EQ(p.desaturate, 0.25f);
  EXPECT_EQ(p.rgbSplit, 1.0f);
  EXPECT_EQ(p.flipHorizontal, 0.0f);
  EXPECT_EQ(p.flipVertical, 1.0f);
}

TEST(DezarirParamBlock, UniformScaleTakesScaleXForBoth) {
  AeParams params;
  params.Slider(DezarirScaleX, 250);
  params.Slider(DezarirScaleY, 400);
  // Scale is percent / 100 − 1, so 250 % gives 1.5. With Uniform Scale on, Y takes X's value.
  EXPECT_EQ(params.Read().scaleX, 1.5f);
  EXPECT_EQ(params.Read().scaleY, 1.5f) << "Scale Y has no effect";
  params[DezarirUniformScale].u.bd.value = 0;
  EXPECT_EQ(params.Read().scaleY, 3.0f);
}

TEST(DezarirParamBlock, EdgeBehaviorWrapsOnBothPaths) {
  // Effect-API popup items 1 to 4 map to these modes in order; GPU items count from 0.
  const GLenum modes[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER};
  AeParams params;
  for (int32_t item = 1; item <= 4; ++item) {
    params[DezarirEdgeBehavior].u.pd.value = item;
    EXPECT_EQ(params.Read().wrapMode, modes[item - 1]) << "popup " << item;
    EXPECT_EQ(DezarirWrapMode(item - 1), modes[item - 1]) << "GPU item " << item - 1;
  }
  // A value no list holds (a damaged project) wraps like the default.
  EXPECT_EQ(DezarirWrapMode(7), GLenum(GL_MIRRORED_REPEAT));
  EXPECT_EQ(DezarirWrapMode(-1), GLenum(GL_MIRRORED_REPEAT));
}

// Lets the GPU reader fetch values here without any record of order.
std::map<int32_t, PrParam> gpuParams;

prSuiteError FakeGetParam(int32_t, int32_t index, PrTime, PrParam* param) {
  *param = gpuParams[index];
  return suiteError_NoError;
}

// The GPU values arrive in other units: the position and anchor already as fractions of the frame,
// the rotation as float degrees, the sliders as doubles. Each is expected to read the same as on
// the effect-API path.
TEST(DezarirParamBlock, GpuValuesMatchTheEffectApiPath) {
  gpuParams.clear();
  auto set = [](int32_t effectIndex) -> PrParam& { return gpuParams[effectIndex - 1]; };
  set(DezarirSeed).mFloat64 = 2.5;
  set(DezarirPositionOffset).mPoint = {0.5, 0.0};
  set(DezarirScaleX).mFloat64 = 250;
  set(DezarirUniformScale).mInt32 = 1;
  set(DezarirScaleY).mFloat64 = 400;
  set(DezarirRotation).mFloat32 = 90.0f;
  set(DezarirAnchor).mPoint = {0.25, 0.75};
  set(DezarirFlipHorizontal).mInt32 = 1;
  // Red 0xFF in bits 40-47, green 0x80 in bits 24-31, blue 0 in bits 8-15; the other bits, the
  // low byte of each channel and alpha, are not read.
  set(DezarirColor).mInt64 = int64_t(0x1234FFAB80CD00EFull);
  set(DezarirHueVariation).mFloat64 = 50;
  set(DezarirHorizontalScanlineCount).mFloat64 = 89.5;
  set(DezarirEdgeBehavior).mInt32 = 3;

  PrSDKVideoSegmentSuite suite{};
  suite.GetParam = FakeGetParam;
  DezarirParams p{};
  // Reads every parameter through the fake GetParam at time 0.
  DezarirReadParams(GpuReader({&suite, 1, 0}), p);
  EXPECT_EQ(p.seed, 3);
  EXPECT_EQ(p.positionX, 0.5f);
  EXPECT_EQ(p.scaleX, 1.5f);
  EXPECT_EQ(p.scaleY, 1.5f);
  EXPECT_EQ(p.rotation, -0.25f);
  EXPECT_EQ(p.anchorX, 0.25f);
  EXPECT_EQ(p.anchorY, 0.75f);
  EXPECT_EQ(p.flipHorizontal, 1.0f);
  EXPECT_EQ(p.colour, 0xFF8000);
  EXPECT_EQ(p.hueVariation, 0.5f);
  EXPECT_EQ(p.horizontalScanlineCount, 90);
  // Item 3 counted from 0 is the fourth mode, clamp to border.
  EXPECT_EQ(p.wrapMode, GLenum(GL_CLAMP_TO_BORDER)) << "items count from 0";
  // The GPU textures hold the frame's blue in red: the pattern gets the colour that way.
  ChainFrame gpuFrame{};
  gpuFrame.channels = ChannelOrder::BlueInRed;
  // For frames whose blue sits in red, the word's red and blue bytes are swapped: 0x123456 →
  // 0x563412.
  EXPECT_EQ(TextureColorWord(gpuFrame, p.colour), 0x0080FF);
  EXPECT_EQ(TextureColorWord(gpuFrame, 0x123456), 0x563412);
}

// --- The composite's step values -------------------------------------------------------------

DezarirCompositeInputs Inputs() {
  // Every amount differs so each uniform can be traced to its input. Phase 1 is clip B's step and
  // apply 1 keeps the effect on.
  DezarirCompositeInputs in{};
  in.pixelAspect = 1.0f;
  in.progress = 0.35f;
  in.positionX = 0.2f;
  in.positionY = -0.1f;
  in.scaleX = 3.0f;
  in.scaleY = 1.0f;
  in.rotation = -0.125f;
  in.flipHorizontal = 1.0f;
  in.flipVertical = 1.0f;
  in.apply = 1.0f;
  in.phase = 1.0f;
  in.seed = 7;
  in.grain = 0.3f;
  in.horizontalScanlines = 0.4f;
  in.verticalScanlines = 0.5f;
  in.contrast = 0.6f;
  in.desaturate = 0.7f;
  in.colorize = 0.8f;
  in.rgbSplit = 0.9f;
  in.horizontalScanlineCount = 90;
  in.verticalScanlineCount = 160;
  in.anchorX = 0.25f;
  in.anchorY = 0.75f;
  return in;
}

// The generator's next value, which tells how far a pass drew.
float NextDraw() { return GaussRandom(); }

TEST(DezarirCompositeValues, FollowTheStepsRandomDraws) {
  const DezarirCompositeInputs in = Inputs();
  const DezarirCompositeUniforms u = DezarirCompositeValues(W, H, in);
  const float after = NextDraw();

  // The same six draws by hand: u = |fmodf(g, 1)|, signed 1 - 2u.
  SeedGaussRandom(int32_t(float(7 + 14) + 0.35f * 237234.0f));
  float d[6];
  for (int i = 0; i < 6; ++i) {
    const double unit = std::fabs(double(std::fmod(GaussRandom(), 1.0f)));
    d[i] = (i == 1 || i == 2 || i == 5) ? float(1.0 - 2.0 * unit) : float(unit);
  }
  // The next draw here matches the one taken after DezarirCompositeValues only if that call drew
  // exactly six values from the same seed.
  EXPECT_EQ(NextDraw(), after) << "exactly six draws";
  const float ratio = float(W) / float(H);
  // The split divides by 1 + k × d0 × amount, with k 0.05 for the first channel and 0.1 for the
  // second.
  EXPECT_FLOAT_EQ(u.rgbSplit[0], float(1.0 / (1.0 + 0.05 * d[0] * 0.9)));
  EXPECT_FLOAT_EQ(u.rgbSplit[1], float(1.0 / (1.0 + 0.1 * d[0] * 0.9)));
  EXPECT_EQ(u.switchH, 0.0f);
  // With anchor (0.25, 0.75) the expected values are −ratio / 2 across and 0.5 down.
  EXPECT_FLOAT_EQ(u.anchor[2], 0.5f * ratio - ratio);
  EXPECT_FLOAT_EQ(u.anchor[3], 0.5f);
  EXPECT_FLOAT_EQ(u.position[0], d[1] * 0.2f);
  EXPECT_FLOAT_EQ(u.position[1], d[2] * -0.1f);
  // The turn is d5 × rotation (in turns) × 2π radians.
  EXPECT_FLOAT_EQ(u.rotate, float(d[5] * -0.125 * Pi * 2));
  // Each scale is 1 / (1 + d × setting). With d in [0, 1) it lies in (1 / (1 + setting), 1].
  EXPECT_FLOAT_EQ(u.scale[0], float(1.0 / (1.0 + d[3] * 3.0)));
  EXPECT_FLOAT_EQ(u.scale[1], float(1.0 / (1.0 + d[4] * 1.0)));
  // The line counts are multiplied by π: 90 lines give 90π.
  EXPECT_FLOAT_EQ(u.lines[0], float(90 * Pi));
  EXPECT_FLOAT_EQ(u.lines[1], float(160 * Pi));
  EXPECT_EQ(u.grainAmount, 0.3f);
  EXPECT_EQ(u.stripesAmount[0], 0.4f);
  EXPECT_EQ(u.stripesAmount[1], 0.5f);
  EXPECT_EQ(u.contrast, 0.6f);
  EXPECT_EQ(u.desaturate, 0.7f);
  EXPECT_EQ(u.colorizeAmount, 0.8f);
  EXPECT_EQ(u.myratio, ratio);
  EXPECT_EQ(u.applyEffect, 1.0f);
}

TEST(DezarirCompositeValues, WithTheEffectOffEveryAmountIsNeutral) {
  DezarirCompositeInputs in = Inputs();
  const DezarirCompositeUniforms on = DezarirCompositeValues(W, H, in);
  const float afterOn = NextDraw();
  // Turning the effect off must still take the six draws, so the generator's sequence stays the
  // same. It sets the splits and scales to 1 and the offset, turn, flips and amounts to 0.
  in.apply = 0.0f;
  const DezarirCompositeUniforms off = DezarirCompositeValues(W, H, in);
  EXPECT_EQ(NextDraw(), afterOn) << "the six values are still drawn";
  EXPECT_EQ(off.rgbSplit[0], 1.0f);
  EXPECT_EQ(off.rgbSplit[1], 1.0f);
  EXPECT_EQ(off.scale[0], 1.0f);
  EXPECT_EQ(off.scale[1], 1.0f);
  EXPECT_EQ(off.position[0] + off.position[1], 0.0f);
  EXPECT_EQ(off.rotate, 0.0f);
  EXPECT_EQ(off.flip[0] + off.flip[1], 0.0f);
  for (const float amount : {off.grainAmount, off.stripesAmount[0], off.stripesAmount[1],
                             off.contrast, off.desaturate, off.colorizeAmount, off.applyEffect})
    EXPECT_EQ(amount, 0.0f);
  // What does not scale with the effect keeps its value.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(off.anchor[i], on.anchor[i]);
  EXPECT_EQ(off.lines[0], on.lines[0]);
  EXPECT_EQ(off.lines[1], on.lines[1]);
  EXPECT_EQ(off.myratio, on.myratio);
  EXPECT_EQ(off.switchH, on.switchH);
}

TEST(DezarirCompositeValues, ClipAStepsMoveAndTurnTheOtherWay) {
  DezarirCompositeInputs in = Inputs();
  const DezarirCompositeUniforms b = DezarirCompositeValues(W, H, in);
  // Phase 0 is clip A's step: switchH becomes π/2, the offset and turn change sign, and the scale
  // and split stay as for clip B.
  in.phase = 0.0f;
  const DezarirCompositeUniforms a = DezarirCompositeValues(W, H, in);
  EXPECT_EQ(b.switchH, 0.0f);
  EXPECT_FLOAT_EQ(a.switchH, float(Pi / 2));
  EXPECT_EQ(a.position[0], -b.position[0]);
  EXPECT_EQ(a.position[1], -b.position[1]);
  EXPECT_EQ(a.rotate, -b.rotate);
  EXPECT_EQ(a.scale[0], b.scale[0]);
  EXPECT_EQ(a.rgbSplit[1], b.rgbSplit[1]);
}

TEST(DezarirCompositeValues, EvenDezarirsFlipHorizontallyOddOnesVertically) {
  struct Case {
    int32_t index;
    float h, v;
  };
  // Even dezarir indices flip across and odd ones flip down, each only while its checkbox is on.
  const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 0}, {3, 0, 1}, {4, 1, 0}, {5, 0, 1}};
  DezarirCompositeInputs in = Inputs();
  for (const Case& c : cases) {
    in.dezarirIndex = c.index;
    in.flipHorizontal = in.flipVertical = 1.0f;
    DezarirCompositeUniforms u = DezarirCompositeValues(W, H, in);
    EXPECT_EQ(u.flip[0], c.h) << c.index;
    EXPECT_EQ(u.flip[1], c.v) << c.index;
    // Each applies only with its checkbox on.
    in.flipHorizontal = in.flipVertical = 0.0f;
    u = DezarirCompositeValues(W, H, in);
    EXPECT_EQ(u.flip[0] + u.flip[1], 0.0f) << c.index;
  }
}

TEST(DezarirCompositeValues, UniformScaleUsesOneDrawForBothAndKeepsTheSequence) {
  DezarirCompositeInputs in = Inputs();
  in.scaleY = in.scaleX;
  // With equal settings but two separate draws, X and Y come out different.
  const DezarirCompositeUniforms free = DezarirCompositeValues(W, H, in);
  const float afterFree = NextDraw();
  in.uniformScale = 1;
  const DezarirCompositeUniforms uniform = DezarirCompositeValues(W, H, in);
  // Uniform Scale still takes Y's draw, so the draws that follow are unchanged; Y simply reuses
  // X's result.
  EXPECT_EQ(NextDraw(), afterFree);
  EXPECT_EQ(uniform.scale[0], uniform.scale[1]);
  EXPECT_EQ(uniform.scale[0], free.scale[0]);
  EXPECT_NE(free.scale[0], free.scale[1]) << "two draws without it";
}

TEST(DezarirCompositeValues, ScaleRangesAndNoSplitAtZero) {
  DezarirCompositeInputs in = Inputs();
  in.rgbSplit = 0.0f;
  // Scale 0 gives 1 / (1 + d × 0) = 1 for any draw. Scale Y 9 gives 1 / (1 + 9 × d4), which lies
  // in (0.1, 1].
  in.scaleX = 0.0f;  // Scale X 100 %
  for (int32_t seed = 0; seed < 200; seed += 7) {
    in.seed = seed;
    in.scaleY = 9.0f;  // Scale Y 1000 %
    const DezarirCompositeUniforms u = DezarirCompositeValues(W, H, in);
    EXPECT_EQ(u.scale[0], 1.0f);
    EXPECT_GT(u.scale[1], 0.1f);
    EXPECT_LE(u.scale[1], 1.0f);
    EXPECT_EQ(u.rgbSplit[0], 1.0f);
    EXPECT_EQ(u.rgbSplit[1], 1.0f);
  }
}

TEST(DezarirCompositeValues, SeedZeroAtCompletionZeroSeedsWithFourteen) {
  // 0 + 14 + 0 × 237234 = 14, and 1 + 14 + 0.5 × 237234 = 118632.
  EXPECT_EQ(DezarirCompositeSeed(0, 0.0f), 14);
  EXPECT_EQ(DezarirCompositeSeed(1, 0.5f), 118632);
  // Every completion of one strobe step gives one seed; the next step another.
  EXPECT_NE(DezarirCompositeSeed(1, 0.1f), DezarirCompositeSeed(1, 0.2f));
}

// --- The pattern's elements ------------------------------------------------------------------

TEST(DezarirPatternValues, ElementsDependOnlyOnSeedHueAndFrameShape) {
  // Progress 0.1 and 0.9 give times 1 and 9, while the random elements must stay the same.
  DezarirPatternUniforms first, later;
  DezarirPatternValues(W, H, 1.0f, 0.1f, 5, 0.5f, 0xFF8000, &first);
  DezarirPatternValues(W, H, 1.0f, 0.9f, 5, 0.5f, 0xFF8000, &later);
  for (int i = 0; i < DezarirPatternValueCount; ++i) ASSERT_EQ(first.rv[i], later.rv[i]) << i;
  EXPECT_EQ(first.myratio, later.myratio);
  EXPECT_EQ(first.time, 1.0f);
  EXPECT_EQ(later.time, 9.0f);
  // At progress 0.1 the base is the sine and cosine of 0.2.
  EXPECT_EQ(first.reposbase[0], std::sin(0.2f));
  EXPECT_EQ(first.reposbase[1], std::cos(0.2f));
  // 0xFF8000 becomes red 1, green 128/255, blue 0 and alpha 1.
  const float icolor[4] = {1.0f, float(128 / 255.0), 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first.icolor[i], icolor[i]);

  DezarirPatternUniforms other;
  DezarirPatternValues(W, H, 1.0f, 0.1f, 6, 0.5f, 0xFF8000, &other);
  int differ = 0;
  for (int i = 0; i < DezarirPatternValueCount; ++i) differ += other.rv[i] != first.rv[i];
  // Seed 6 must change more than half of the values.
  EXPECT_GT(differ, DezarirPatternValueCount / 2) << "another seed, other elements";
}

TEST(DezarirPatternValues, EachValueLiesInItsRange) {
  for (const int32_t seed : {0, 1, 99, 1000}) {
    for (const float hue : {0.0f, 1.0f}) {
      DezarirPatternUniforms u;
      DezarirPatternValues(W, H, 1.0f, 0.5f, seed, hue, 0x7F7F7F, &u);
      // The across range scales with the frame ratio.
      const float r = u.myratio;
      for (int e = 0; e < DezarirPatternElements; ++e) {
        const float* v = u.rv + e * DezarirElementValues;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " element " << e);
        // Values 0, 1 and 6 are plain draws in [0, 1).
        for (const int i : {0, 1, 6}) {
          EXPECT_GE(v[i], 0.0f);
          EXPECT_LT(v[i], 1.0f);
        }
        EXPECT_GE(v[2], -1.5f * r);
        EXPECT_LT(v[2], 1.5f * r);
        EXPECT_GE(v[3], -1.5f);
        EXPECT_LT(v[3], 1.5f);
        EXPECT_GE(v[4], 0.0f);
        EXPECT_LT(v[4], 6.28318f);
        EXPECT_GT(v[5], -0.4f);
        EXPECT_LE(v[5], -0.1f);
        // The hue value is (u − 0.5) × hue, so hue 0 pins it at 0.
        EXPECT_GE(v[7], -0.5f * hue);
        EXPECT_LE(v[7], 0.5f * hue);
        for (const int i : {8, 9}) {
          EXPECT_GT(v[i], -1.0f);
          EXPECT_LE(v[i], 1.0f);
        }
        EXPECT_GE(v[10], 0.0f);
        EXPECT_LT(v[10], 6.0f);
      }
    }
  }
}

TEST(DezarirPatternValues, TheFirstElementComesFromTheSeedsFirstElevenDraws) {
  DezarirPatternUniforms u;
  // Progress 0 and seed 42 are used with no offset of 14. Element 0's value i is draw i,
  // transformed.
  DezarirPatternValues(W, H, 1.0f, 0.0f, 42, 0.5f, 0, &u);
  SeedGaussRandom(42);
  double unit[11];
  for (double& x : unit) x = std::fabs(double(std::fmod(GaussRandom(), 1.0f)));
  // The ratio is taken through a float division, as the code under test does.
  const double ratio = double(float(W) / float(H));
  EXPECT_EQ(u.rv[0], float(unit[0]));
  EXPECT_EQ(u.rv[2], float((unit[2] - 0.5) * (ratio * 3.0)));
  EXPECT_EQ(u.rv[4], float(unit[4] * 6.28318));
  EXPECT_EQ(u.rv[5], float((0.4 - unit[5] * 0.3) - 0.5));
  EXPECT_EQ(u.rv[7], float((unit[7] - 0.5) * 0.5));
  // The draw is rounded to float before 1 − 2u, and the expected value copies that rounding.
  EXPECT_EQ(u.rv[8], float(1.0 - 2.0 * double(float(unit[8]))));
  EXPECT_EQ(u.rv[10], float(unit[10] * 6.0));
}

}  // namespace
