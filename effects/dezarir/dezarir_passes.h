// Dezarir's three shader passes and the values they hand their programs.
//
// DezarirPatternPass draws a procedural colour field into a float texture from 38 seeded random
// elements; DezarirCompositePass draws the clip of the current strobe step through the step's
// random transform and colour treatment; DezarirInputPrepass is the GPU path's input prepass.
// The random values come from the plug-in's normal-random generator, which each pass seeds at
// the start of its draw, so they depend only on the pass's own arguments. Only a build fails:
// with the pass's error base plus a PassBuildError.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

enum : RenderErrorCode {
  DezarirPatternPassBase = 400120,
  DezarirCompositePassBase = 400130,
  DezarirInputPrepassBase = 400970,
};

// The pattern's elements and the random values each one holds.
constexpr int32_t DezarirPatternElements = 38;
constexpr int32_t DezarirElementValues = 11;
constexpr int32_t DezarirPatternValueCount = DezarirPatternElements * DezarirElementValues;

// u = |fmodf(GaussRandom(), 1)|, in [0, 1): the remainder in single precision, its magnitude
// in double.
float DezarirUnitRandom();
// 1 - 2u in double, stored as float: (-1, 1].
float DezarirSignedRandom();

// What DezarirPatternPass sets, computed as its draw computes them. Seeds the generator.
struct DezarirPatternUniforms {
  float time;          // completion x 10
  float reposbase[2];  // (sin 2p, cos 2p)
  float icolor[4];     // Color as fractions, alpha 1
  float rv[DezarirPatternValueCount];
  float myratio;  // width x pixel aspect / height
};
void DezarirPatternValues(int32_t width, int32_t height, float pixelAspect, float progress,
                          int32_t seed, float hueVariation, int32_t colour,
                          DezarirPatternUniforms* out);

// The composite pass's own values, in its argument order after the sizes.
struct DezarirCompositeInputs {
  float pixelAspect;
  float progress;
  float positionX, positionY;
  float scaleX, scaleY;
  int32_t uniformScale;
  float rotation;  // turns, sign reversed
  float flipHorizontal, flipVertical;
  float apply;
  float phase;
  int32_t dezarirIndex;
  int32_t seed;
  float grain;
  float horizontalScanlines, verticalScanlines;
  float contrast, desaturate, colorize, rgbSplit;
  int32_t horizontalScanlineCount, verticalScanlineCount;
  float anchorX, anchorY;
};

// What DezarirCompositePass sets, computed as its draw computes them. Seeds the generator and
// draws the step's six random values.
struct DezarirCompositeUniforms {
  float rgbSplit[2];
  float switchH;
  float anchor[4];
  float grainAmount;
  float stripesAmount[2];
  float lines[2];
  float contrast;
  float desaturate;
  float myratio;
  float colorizeAmount;
  float position[2];
  float flip[2];
  float rotate;
  float scale[2];
  float applyEffect;
  // The strobe step's number (2 x the dezarir index, plus 1 in clip A's step), which seeds the
  // grain: a new noise in every step, whether or not anything else of the step moves.
  float grainStep;
};
DezarirCompositeUniforms DezarirCompositeValues(int32_t width, int32_t height,
                                                const DezarirCompositeInputs& in);

// The composite's seed: seed + 14 and progress x 237234 added in single precision, truncated.
int32_t DezarirCompositeSeed(int32_t seed, float progress);

// The colour field of the step into `target` (a float texture). No input texture.
RenderErrorCode DezarirPatternPass(GlContextSlot* slots, int32_t slotIndex,
                                   ShaderProgramRecord* program, uint32_t flags, uint32_t target,
                                   int32_t width, int32_t height, float pixelAspect,
                                   float progress, int32_t seed, float hueVariation,
                                   int32_t colour);

// The shown clip through the step's transform and colour treatment, with the pattern, into
// `target`.
RenderErrorCode DezarirCompositePass(
    GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program, uint32_t flags,
    uint32_t shown, uint32_t pattern, uint32_t target, int32_t width, int32_t height,
    float pixelAspect, float progress, float positionX, float positionY, float scaleX,
    float scaleY, int32_t uniformScale, float rotation, float flipHorizontal, float flipVertical,
    float apply, float phase, int32_t dezarirIndex, int32_t seed, float grain,
    float horizontalScanlines, float verticalScanlines, float contrast, float desaturate,
    float colorize, float rgbSplit, int32_t horizontalScanlineCount,
    int32_t verticalScanlineCount, float anchorX, float anchorY);

// The GPU path's raw clip upload into the texture the chain samples, on the framework input
// prepass's frame.
RenderErrorCode DezarirInputPrepass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                    uint32_t target, int32_t width, int32_t height);
