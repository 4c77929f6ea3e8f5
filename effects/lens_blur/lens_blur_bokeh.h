// Lens Blur's defocus kernel: the iris outline that places each sample, the rings and batches of
// samples of one bokeh stage, and the bokeh pass that adds them up.
//
// A stage spreads its source over N concentric rings. Ring i holds M samples spaced about V
// pixels apart along the ring; each sample's direction is moved onto the outline of an iris
// polygon (blades, roundness, rotation) at the ring's radius. The pass adds every sample,
// weighted by its ring's weight, into its target in full-frame draws of up to 16 samples, and
// reports the weight it added so that the resolve after it can divide by it.
//
// Every value is rounded to single precision at the steps written here (the named constants
// applied in double), so the kernel is the same on every build; the file is compiled without FMA
// contraction.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode LensBlurBokehPassBase = 400320;

// Samples one draw can take: the shader's addcoord1 .. addcoord16.
constexpr int32_t LensBlurBatchSize = 16;

// The point at angle `theta` (radians) on the outline of an n-bladed iris of radius r turned by
// `phi` (radians), pulled towards the circle of radius r by `roundness` (0: straight edges, 1:
// the circle). The iris's corners lie at k x 2 pi / n - phi. *x and *y hold a fallback point on
// the way in; they are both overwritten, or both kept when n < 1 (or an angle is not finite).
void LensBlurAperturePoint(int32_t blades, float r, float theta, float phi, float* x, float* y,
                           float roundness);

// The layout of one stage: how far it reaches, how densely, in how many rings.
struct LensBlurStage {
  float aspect;         // A = width x pixel aspect / height
  float outer;          // Q: outer radius in frame heights before the divisor (0: collapsed)
  float outerPixels;    // R
  float spacingBase;    // D = (1 - spacing bias) x 16 + 4
  float spacingStart;   // S = D x blur + 1
  float spacing;        // V: sample spacing along a ring, pixels
  float divisor;        // G: the stage's radius divisor, at least 1
  int32_t rings;        // N
};
LensBlurStage LensBlurStageOf(int32_t width, int32_t height, float pixelAspect, float blurAmount,
                              int32_t stage, float spacingBias);

// Ring i of a stage: its weight (the `difractionring` uniform), its samples and where they lie.
struct LensBlurRing {
  float weight;     // w
  float radius;     // r: sample radius in frame heights, after the radius scale
  int32_t samples;  // M
  int32_t batches;  // K = ceil(M / 16)
  float angleStep;  // delta = -2 pi / M: the samples run clockwise from angle 0
};
LensBlurRing LensBlurRingOf(const LensBlurStage& stage, int32_t stageIndex, int32_t height,
                            int32_t ring, float diffraction, float radiusScale);

// The iris's turn in radians for a rotation in degrees (the workers pass Rotation + 90).
float LensBlurIrisTurn(float rotationDegrees);

// Batch j of a ring: the sample slots of one draw. Slots past the ring's last sample repeat the
// offset before them and are disabled.
struct LensBlurBatch {
  float addcoord[LensBlurBatchSize][2];  // texture-coordinate offsets
  float enable[LensBlurBatchSize];       // 1 in use, 0 not
  int32_t remaining;                     // c = M - 16 j, the ring's samples from this batch on
};
LensBlurBatch LensBlurBatchOf(const LensBlurRing& ring, int32_t batch, float aspect, float turn,
                              int32_t blades, float roundness);

// The weight total after adding one batch of a ring of weight w.
float LensBlurAddBatchWeight(float total, int32_t remaining, float weight);

// Record 7 on both paths. Build failures: LensBlurBokehPassBase + PassBuildError. Adds the stage's
// samples of `source` into `target` (cleared first) and sets *weightTotal to their total weight.
// `progress` is not read; `rotation` is in degrees; `stage` is 0 to 3.
RenderErrorCode LensBlurBokehPass(GlContextSlot* slots, int32_t slotIndex,
                                  ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                  uint32_t target, int32_t width, int32_t height,
                                  float pixelAspect, float progress, float blurAmount,
                                  float radiusScale, float rotation, int32_t blades,
                                  float roundness, int32_t stage, float diffraction,
                                  float spacingBias, float* weightTotal);
