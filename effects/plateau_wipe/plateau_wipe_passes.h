// Plateau Wipe's passes: the two plane passes, which draw every motion-blur sample of one clip's
// raised plane into float targets with additive blending, and the resolve, which turns the three
// sums into the frame.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

// Both plane passes build into one block of codes: a code does not tell which of them failed.
constexpr RenderErrorCode PlateauWipePlanePassBase = 400110;
constexpr RenderErrorCode PlateauWipeMotionBlurPassBase = 400130;

// The per-sample values of one plane pass.
struct PlateauWipeSample {
  float c;           // the sample time, clamped to [0, 1]
  float time;        // c^2 for clip A, (1 - c)^2 for clip B
  float multiplier;  // +1 for clip A, -1 for clip B
  float wipe[2];     // the feather band's two edges; clip B gets clip A's in the opposite order
  float rotation;    // angle + smoothstep(c) x animation angle, radians
};

// Sample k (1 to sampleCount) of a frame at `progress`, spread over 0.05 x blurAmount of the
// transition after the progress, for clip A's pass or clip B's.
PlateauWipeSample PlateauWipeSampleAt(float progress, float blurAmount, int32_t k,
                                      int32_t sampleCount, float feather, float angle,
                                      float animationAngle, bool clipB);

// The `color` uniform: each 8-bit channel of 0x00RRGGBB as a fraction of 255, squared.
void PlateauWipeColorUniform(int32_t colour, float rgb[3]);

// Clip A's plane (record 5 on both paths). Build failures: PlateauWipePlanePassBase + n.
RenderErrorCode PlateauWipePlanePass(GlContextSlot* slots, int32_t slotIndex,
                                     ShaderProgramRecord* program, uint32_t flags,
                                     uint32_t clipTexture, uint32_t target, int32_t width,
                                     int32_t height, float pixelAspect, float progress,
                                     float blurAmount, int32_t sampleCount, float lift,
                                     float angle, float animationAngle, float feather,
                                     int32_t colour, float colorize, float desaturate,
                                     float contrast);

// Clip B's plane (record 7), into a colour target and, through draw buffer 1, a single-channel
// float target: clip B's share of the frame. Build failures: PlateauWipePlanePassBase + n.
RenderErrorCode PlateauWipeDualTargetPlanePass(GlContextSlot* slots, int32_t slotIndex,
                                               ShaderProgramRecord* program, uint32_t flags,
                                               uint32_t clipTexture, uint32_t target,
                                               uint32_t secondTarget, int32_t width,
                                               int32_t height, float pixelAspect, float progress,
                                               float blurAmount, int32_t sampleCount, float lift,
                                               float angle, float animationAngle, float feather,
                                               int32_t colour, float colorize, float desaturate,
                                               float contrast);

// The resolve (record 6): the mean of the samples of both planes and clip B's share. Reads
// neither progress nor pixel aspect. Build failures: PlateauWipeMotionBlurPassBase + n.
RenderErrorCode PlateauWipeMotionBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                          ShaderProgramRecord* program, uint32_t flags,
                                          uint32_t planeA, uint32_t planeB, uint32_t shareB,
                                          uint32_t target, int32_t width, int32_t height,
                                          float progress, float pixelAspect, float sampleCount);
