/*
 * Computes the uniform values of Dezarir's pattern and composite programs and draws each pass
 * through RunShaderPass. Its draw callback attaches the target, selects the program, sets every
 * uniform and draws one quad. Both value functions seed the shared normal-random generator and
 * then draw from it, so the count and order of draws fixes every later value: adding, removing or
 * moving a draw changes all that follow. The value functions touch no GL state and are called from
 * inside the draws. The input prepass only forwards to the framework's prepass frame.
 */
#include "effects/dezarir/dezarir_passes.h"

#include <cmath>

#include "dezarir_shaders.h"
#include "effects/common/gauss_random.h"
#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/whole_numbers.h"

namespace {

// Holds the pattern program's texts and one uniform location per uniform; the locations start at
// -1 and are handed to CachedUniform with the uniform's name on every draw.
struct PatternShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint time;
  GLint reposbase;
  GLint icolor;
  GLint rv;
  GLint myratio;
};
PatternShaders PatternTexts{kFullFrameVert, kDezarirPatternFrag, -1, -1, -1, -1, -1};

// Same layout for the composite program: 15 value uniforms and five samplers, tex4 down to tex0,
// all starting at -1.
struct CompositeShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint rgbSplit;
  GLint switchH;
  GLint anchor;
  GLint grainAmount;
  GLint stripesAmount;
  GLint lines;
  GLint contrast;
  GLint desaturate;
  GLint myratio;
  GLint colorizeAmount;
  GLint position;
  GLint flip;
  GLint rotate;
  GLint scale;
  GLint applyEffect;
  GLint tex4;
  GLint tex3;
  GLint tex2;
  GLint tex1;
  GLint tex0;
};
CompositeShaders CompositeTexts{kDezarirCompositeVert, kDezarirCompositeFrag, -1, -1, -1, -1,
                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

PrepassFrameShaders InputPrepassTexts{kFullFrameVert, kDezarirInputPrepassFrag};

// Both Dezarir passes draw one quad in the effects' shaded full-frame draw, with unit 0's
// coordinates given through the multitexture entry, (0, 0) at the lower left, at depth -1 from
// x = -halfWidth to +halfWidth and y = -1 to 1, under a perspective of aspect halfWidth so that
// it covers the viewport. Depth test, blending and culling stay as they were.
void DrawQuadFrame(const GlFunctionTable& gl, int32_t width, int32_t height, float halfWidth) {
  BeginFullFrame(width, height, ShadedFrame, double(halfWidth));
  DrawMultiTexturedQuad(gl, halfWidth, 1.0f, 1);
  EndFullFrame(ShadedFrame);
}

// Width in square pixels over height: 1920 x 1080 with aspect 1 gives 1.778, which the composite
// draw also uses as the quad's half-width.
float MyRatio(int32_t width, int32_t height, float pixelAspect) {
  return float(width) * pixelAspect / float(height);
}

}  // namespace

// The remainder keeps GaussRandom's sign, so fabs folds it: -1.3 gives -0.3, then 0.3.
float DezarirUnitRandom() {
  const float remainder = std::fmod(GaussRandom(), 1.0f);
  return float(std::fabs(double(remainder)));
}

// u = 0.3 gives 0.4; u = 0 gives exactly 1.
float DezarirSignedRandom() { return float(1.0 - 2.0 * double(DezarirUnitRandom())); }

void DezarirPatternValues(int32_t width, int32_t height, float pixelAspect, float progress,
                          int32_t seed, float hueVariation, int32_t colour,
                          DezarirPatternUniforms* out) {
  // Seeding first makes rv depend only on seed, aspect ratio and hue variation; progress moves
  // time and reposbase but never rv.
  SeedGaussRandom(seed);
  out->time = progress * 10.0f;
  out->myratio = MyRatio(width, height, pixelAspect);
  // Progress 0.5 gives turn 1, so reposbase is (0.841, 0.540).
  const float turn = 2.0f * progress;
  out->reposbase[0] = std::sin(turn);
  out->reposbase[1] = std::cos(turn);
  // Each byte of the packed colour over 255: 255 gives 1.0, 127 about 0.498.
  out->icolor[0] = float(double((colour >> 16) & 255) / 255.0);
  out->icolor[1] = float(double((colour >> 8) & 255) / 255.0);
  out->icolor[2] = float(double(colour & 255) / 255.0);
  out->icolor[3] = 1.0f;

  const double ratio = out->myratio;
  const double hue = hueVariation;
  // Each element draws in a fixed order from v[0] up; v[8] and v[9] take one u each through
  // DezarirSignedRandom, so every element consumes exactly 11 draws.
  for (int32_t e = 0; e < DezarirPatternElements; ++e) {
    float* v = out->rv + e * DezarirElementValues;
    auto u = [] { return double(DezarirUnitRandom()); };
    v[0] = float(u());
    v[1] = float(u());
    // Ranges: v[2] in [-1.5 ratio, 1.5 ratio), v[3] in [-1.5, 1.5), v[4] in [0, 2π), v[5] in
    // (-0.4, -0.1], v[7] within ±hue/2, v[10] in [0, 6).
    v[2] = float((u() - 0.5) * (ratio * 3.0));
    v[3] = float((u() - 0.5) * 3.0);
    v[4] = float(u() * 6.28318);
    v[5] = float((0.4 - u() * 0.3) - 0.5);
    v[6] = float(u());
    v[7] = float((u() - 0.5) * hue);
    v[8] = DezarirSignedRandom();
    v[9] = DezarirSignedRandom();
    v[10] = float(u() * 6.0);
  }
}

int32_t DezarirCompositeSeed(int32_t seed, float progress) {
  // seed + 14 becomes a float before progress x 237234 is added, so the sum is rounded in single
  // precision: seed 1 and progress 0.5 give 15 + 118617 = 118632.
  return SaturatedInt32(float(int64_t(seed) + 14) + progress * 237234.0f);
}

DezarirCompositeUniforms DezarirCompositeValues(int32_t width, int32_t height,
                                                const DezarirCompositeInputs& in) {
  // Seeded from seed and progress, so each frame gets new step values and the same frame always
  // repeats them.
  SeedGaussRandom(DezarirCompositeSeed(in.seed, in.progress));
  const float d0 = DezarirUnitRandom();
  const float d1 = DezarirSignedRandom();
  const float d2 = DezarirSignedRandom();
  const float d3 = DezarirUnitRandom();
  float d4 = DezarirUnitRandom();  // drawn even under a uniform scale: the sequence stays put
  const float d5 = DezarirSignedRandom();
  // Under uniform scale both axes share d3; d5 was already drawn, so rotation is the same with or
  // without it.
  if (in.uniformScale) d4 = d3;

  const float myratio = MyRatio(width, height, in.pixelAspect);
  const float a = in.apply;
  // The same random values move and turn clip A's steps the opposite way to clip B's.
  const float sigma = in.phase > 0.5f ? 1.0f : -1.0f;
  const double ad = a, split = in.rgbSplit;

  DezarirCompositeUniforms u;
  // With apply 1, d0 0.5 and split 1, rgbSplit is (1/1.025, 1/1.05) = (0.976, 0.952); with apply 0
  // both are 1.
  u.rgbSplit[0] = float(1.0 / (1.0 + ad * 0.1 * 0.5 * double(d0) * split));
  u.rgbSplit[1] = float(1.0 / (1.0 + double(d0) * ad * 0.1 * split));
  // Phase 1 gives 0 and phase 0 gives π/2.
  u.switchH = float((1.0 - double(in.phase)) * Pi * 0.5);
  u.anchor[0] = float(double(in.anchorX));
  u.anchor[1] = float(double(in.anchorY));
  // anchor[2] and anchor[3] put the fractional anchor in quad units, x in [-myratio, myratio] and
  // y in [-1, 1]: anchorX 0.5 gives 0, anchorX 1 with myratio 1.778 gives 1.778.
  u.anchor[2] = float(2.0 * double(in.anchorX) * double(myratio) - double(myratio));
  u.anchor[3] = float(2.0 * double(in.anchorY) - 1.0);
  u.grainAmount = a * in.grain;
  u.stripesAmount[0] = a * in.horizontalScanlines;
  u.stripesAmount[1] = a * in.verticalScanlines;
  // Counts times π: 90 lines give about 282.7.
  u.lines[0] = float(double(in.horizontalScanlineCount) * Pi);
  u.lines[1] = float(double(in.verticalScanlineCount) * Pi);
  u.contrast = a * in.contrast;
  u.desaturate = a * in.desaturate;
  u.myratio = myratio;
  u.colorizeAmount = a * in.colorize;
  u.position[0] = sigma * (d1 * in.positionX * a);
  u.position[1] = sigma * (d2 * in.positionY * a);
  // Even dezarirs flip horizontally, odd ones vertically.
  u.flip[0] = in.flipHorizontal * a * float((in.dezarirIndex - 1) & 1);
  u.flip[1] = in.flipVertical * a * float(in.dezarirIndex & 1);
  // Reversed turns times 2π give radians: sigma 1, d5 0.5, rotation -0.25 and apply 1 give -π/4.
  u.rotate = float(double(sigma * d5 * in.rotation) * Pi * 2.0 * ad);
  // scaleX is the offset above 100 %: scaleX 1 (200 %), d3 0.5 and apply 1 give 1 / 1.5 = 0.667;
  // apply 0 gives 1.
  u.scale[0] = float(1.0 / (1.0 + double(d3 * in.scaleX * a)));
  u.scale[1] = float(1.0 / (1.0 + double(d4 * in.scaleY * a)));
  u.applyEffect = a;
  // Clip B's step comes first in every dezarir.
  u.grainStep = float(2 * in.dezarirIndex + (in.phase > 0.5f ? 0 : 1));
  return u;
}

RenderErrorCode DezarirPatternPass(GlContextSlot* slots, int32_t slotIndex,
                                   ShaderProgramRecord* program, uint32_t flags, uint32_t target,
                                   int32_t width, int32_t height, float pixelAspect,
                                   float progress, int32_t seed, float hueVariation,
                                   int32_t colour) {
  PatternShaders& sh = PatternTexts;
  // The values are computed inside the draw, so the generator is seeded only when RunShaderPass
  // runs the callback.
  const auto draw = [&](const GlFunctionTable& gl, uint32_t p) {
    AttachTarget(gl, target);
    gl.glUseProgram(p);
    DezarirPatternUniforms u;
    DezarirPatternValues(width, height, pixelAspect, progress, seed, hueVariation, colour, &u);
    gl.glUniform1f(CachedUniform(gl, p, sh.time, "time"), u.time);
    gl.glUniform2f(CachedUniform(gl, p, sh.reposbase, "reposbase"), u.reposbase[0],
                   u.reposbase[1]);
    gl.glUniform4f(CachedUniform(gl, p, sh.icolor, "icolor"), u.icolor[0], u.icolor[1],
                   u.icolor[2], u.icolor[3]);
    // All 418 values go in as one float array.
    gl.glUniform1fv(CachedUniform(gl, p, sh.rv, "rv"), DezarirPatternValueCount, u.rv);
    gl.glUniform1f(CachedUniform(gl, p, sh.myratio, "myratio"), u.myratio);
    // The pattern's quad has half-width 1; the aspect reaches this program only as myratio.
    DrawQuadFrame(gl, width, height, 1.0f);
  };
  return RunShaderPass(sh, DezarirPatternPassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode DezarirCompositePass(
    GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program, uint32_t flags,
    uint32_t shown, uint32_t pattern, uint32_t target, int32_t width, int32_t height,
    float pixelAspect, float progress, float positionX, float positionY, float scaleX,
    float scaleY, int32_t uniformScale, float rotation, float flipHorizontal, float flipVertical,
    float apply, float phase, int32_t dezarirIndex, int32_t seed, float grain,
    float horizontalScanlines, float verticalScanlines, float contrast, float desaturate,
    float colorize, float rgbSplit, int32_t horizontalScanlineCount,
    int32_t verticalScanlineCount, float anchorX, float anchorY) {
  CompositeShaders& sh = CompositeTexts;
  // Sets every uniform, then binds the samplers, then draws a quad of half-width myratio, the same
  // x range that anchor[2] is expressed in.
  const auto draw = [&](const GlFunctionTable& gl, uint32_t p) {
    AttachTarget(gl, target);
    gl.glUseProgram(p);
    const DezarirCompositeInputs in{pixelAspect, progress, positionX, positionY, scaleX, scaleY,
                                    uniformScale, rotation, flipHorizontal, flipVertical, apply,
                                    phase, dezarirIndex, seed, grain, horizontalScanlines,
                                    verticalScanlines, contrast, desaturate, colorize, rgbSplit,
                                    horizontalScanlineCount, verticalScanlineCount, anchorX,
                                    anchorY};
    const DezarirCompositeUniforms u = DezarirCompositeValues(width, height, in);
    gl.glUniform2f(CachedUniform(gl, p, sh.rgbSplit, "RGBsplit"), u.rgbSplit[0], u.rgbSplit[1]);
    gl.glUniform1f(CachedUniform(gl, p, sh.switchH, "SwitchH"), u.switchH);
    gl.glUniform4f(CachedUniform(gl, p, sh.anchor, "Anchor"), u.anchor[0], u.anchor[1],
                   u.anchor[2], u.anchor[3]);
    gl.glUniform1f(CachedUniform(gl, p, sh.grainAmount, "GrainAmount"), u.grainAmount);
    gl.glUniform2f(CachedUniform(gl, p, sh.stripesAmount, "StripesAmount"), u.stripesAmount[0],
                   u.stripesAmount[1]);
    gl.glUniform2f(CachedUniform(gl, p, sh.lines, "lines"), u.lines[0], u.lines[1]);
    gl.glUniform1f(CachedUniform(gl, p, sh.contrast, "Contrast"), u.contrast);
    gl.glUniform1f(CachedUniform(gl, p, sh.desaturate, "Desaturate"), u.desaturate);
    gl.glUniform1f(CachedUniform(gl, p, sh.myratio, "myratio"), u.myratio);
    gl.glUniform1f(CachedUniform(gl, p, sh.colorizeAmount, "Colorize_Amount"), u.colorizeAmount);
    gl.glUniform2f(CachedUniform(gl, p, sh.position, "Position"), u.position[0], u.position[1]);
    gl.glUniform2f(CachedUniform(gl, p, sh.flip, "Flip"), u.flip[0], u.flip[1]);
    gl.glUniform1f(CachedUniform(gl, p, sh.rotate, "rotate"), u.rotate);
    gl.glUniform2f(CachedUniform(gl, p, sh.scale, "scale"), u.scale[0], u.scale[1]);
    gl.glUniform1f(CachedUniform(gl, p, sh.applyEffect, "apply_effect"), u.applyEffect);
    // GrainStep has no cached location; it is looked up on every draw.
    gl.glUniform1f(gl.glGetUniformLocation(p, "GrainStep"), u.grainStep);
    // Units 0 to 2 hold the shown clip (one unit per colour channel's sample), units 3 and 4
    // the pattern; bound from unit 4 down, so that unit 0 is left active.
    BindSampler(gl, CachedUniform(gl, p, sh.tex4, "tex4"), 4, pattern);
    BindSampler(gl, CachedUniform(gl, p, sh.tex3, "tex3"), 3, pattern);
    BindSampler(gl, CachedUniform(gl, p, sh.tex2, "tex2"), 2, shown);
    BindSampler(gl, CachedUniform(gl, p, sh.tex1, "tex1"), 1, shown);
    BindSampler(gl, CachedUniform(gl, p, sh.tex0, "tex0"), 0, shown);
    DrawQuadFrame(gl, width, height, u.myratio);
  };
  return RunShaderPass(sh, DezarirCompositePassBase, true, slots, slotIndex, program, flags, draw);
}

// Forwards to the framework prepass with Dezarir's texts and error base.
RenderErrorCode DezarirInputPrepass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                    uint32_t target, int32_t width, int32_t height) {
  return RunInputPrepassFrame(InputPrepassTexts, DezarirInputPrepassBase, slots, slotIndex,
                              program, flags, source, target, width, height);
}
