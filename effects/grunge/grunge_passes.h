// Zodovi's own passes: the blend of the two clips with shake and roll, the procedural scratch
// layer, and the composite that makes the final frame. Each follows the shader-pass protocol;
// only a build fails, with the pass's base plus a PassBuildError.
//
// The uniform values each draw sets are computed by the Grunge...Values functions, so that the
// rounding steps can be checked without a context.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

enum : RenderErrorCode {
  GrungeBlendPassBase = 400340,
  GrungeScratchPassBase = 400350,
  GrungeCompositePassBase = 400360,
};

// sin(pi t), in double and rounded: the envelope of every treatment, 0 at both ends within
// rounding.
float GrungeEnvelope(float progress);

// H: the sine hash of the scratch pass, |sinf(x) x 43758.5453| mod 1 in float, of a sum already
// rounded to float. In [0, 1).
// The single-precision sine of the hashes: the double-precision sine rounded to float, which is
// the correctly rounded sinf on every C library. The hashes magnify any difference in the last
// bit into another random value, and every build must draw the same grain.
float GrungeSinf(float x);

float GrungeHash(float x);

struct GrungeBlendValues {
  float time;
  float maintimeaddition;
  float blend;
  float wiggleX;
  float vRoll;
  float wiggleY;
};
GrungeBlendValues GrungeBlendValuesFor(float progress, float blend, float roll, float wiggleX,
                                       float wiggleY, float seed);

struct GrungeScratchValues {
  float time;
  float scratches;
  float scratchEdges;
  float dirt;
  float dirtyEdges;
  float ph[6];
  float sintime;
  float screenratio;
  float maincurtains[2];
  float center[2];
  float freklesize;
  float maintimeaddition;
};
GrungeScratchValues GrungeScratchValuesFor(int32_t width, int32_t height, float pixelAspect,
                                           float progress, float scratches, float scratchEdges,
                                           float dirt, float dirtyEdges, float seed);

struct GrungeCompositeValues {
  float maintimeaddition;
  float time;
  float myratio;
  float dirt;
  float wiggleX;
  float wiggleY;
  float flashes;
  float wiggleScale;
  float blurDisplacement;
  float colorGrunge;
  float color[4];
  float colorize;
  float vRoll;
  float hRoll;
};
// `color` is the colour word: red in bits 16 to 23, green 8 to 15, blue 0 to 7.
GrungeCompositeValues GrungeCompositeValuesFor(int32_t width, int32_t height, float pixelAspect,
                                               float progress, float roll, uint32_t color,
                                               float colorize, float colorGrunge, float dirt,
                                               float wiggleX, float wiggleY, float flashes,
                                               float wiggleScale, float seed);

// clipA and clipB mixed by `blend` (0 shows A, 1 shows B), shaken by wiggleX / wiggleY and rolled
// by `roll` frame heights, into `target`. pixelAspect is not read.
RenderErrorCode GrungeBlendPass(GlContextSlot* slots, int32_t slotIndex,
                                ShaderProgramRecord* program, uint32_t flags, uint32_t clipA,
                                uint32_t clipB, uint32_t target, int32_t width, int32_t height,
                                float pixelAspect, float progress, float blend, float roll,
                                float wiggleX, float wiggleY, float seed);

// The scratch layer (red: darkening, green: brightening) into `target`; reads no texture.
RenderErrorCode GrungeScratchPass(GlContextSlot* slots, int32_t slotIndex,
                                  ShaderProgramRecord* program, uint32_t flags, uint32_t target,
                                  int32_t width, int32_t height, float pixelAspect,
                                  float progress, float scratches, float scratchEdges, float dirt,
                                  float dirtyEdges, float seed);

// The final frame from the picture, its blurred copy and the scratch layer, into `target`.
RenderErrorCode GrungeCompositePass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t picture, uint32_t blurred, uint32_t scratchLayer,
                                    uint32_t target, int32_t width, int32_t height,
                                    float pixelAspect, float progress, float roll, uint32_t color,
                                    float colorize, float colorGrunge, float dirt, float wiggleX,
                                    float wiggleY, float flashes, float wiggleScale, float seed);
