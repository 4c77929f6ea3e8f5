// A 15-tap blur along one direction, drawn from a source texture into a target. Chains call it
// several times in a row, alternating two textures, with different angles and strengths, to
// build glows and streaks. Shared by the plug-ins that compile it in.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/passes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode DirectionalBlurPassBase = 400280;

constexpr int DirectionalBlurTaps = 15;

// Tap offsets of one draw, in texture coordinates of the target: tap 8 is the pixel itself.
struct DirectionalBlurOffsets {
  float screenratio;  // width x pixelAspect / height
  float direction[2];  // (0, 0.5) turned by pi - angle about the centre, x divided by screenratio
  float addcoord[DirectionalBlurTaps][2];
};

// The offsets for `angle` degrees, `strength` (1 puts the outermost taps 0.056 frame heights
// from the centre) and `shift` (moves the whole tap line along the direction), each rounded to
// float at the steps written in directional_blur.cpp.
DirectionalBlurOffsets DirectionalBlurOffsetsFor(int32_t width, int32_t height, float pixelAspect,
                                                 float angle, float strength, float shift);

// The shader-pass protocol of the blur with the given texts (a pass with shader texts of its own
// keeps its own record): the framework's prepass frame with the fifteen taps as its offsets and
// the offsets' screenratio. Build failures: DirectionalBlurPassBase + PassBuildError.
// `progress` is not read.
RenderErrorCode RunDirectionalBlurPass(PrepassFrameShaders& shaders, GlContextSlot* slots,
                                       int32_t slotIndex, ShaderProgramRecord* program,
                                       uint32_t flags, uint32_t source, uint32_t target,
                                       int32_t width, int32_t height, float pixelAspect,
                                       float progress, float angle, float strength, float shift);

// The blur with the shared shaders (effects/common/shaders/directional_blur.*).
RenderErrorCode DirectionalBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                    uint32_t target, int32_t width, int32_t height,
                                    float pixelAspect, float progress, float angle,
                                    float strength, float shift);
