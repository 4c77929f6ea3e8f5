// The three passes that finish a Voda Vede frame after the two runs of the page pass: the
// turned-over page reduced to a one-channel mask, the mask softened by a directional blur, and
// the composite of the page, its shadow and its back side.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode PagePeelCompositePassBase = 400250;
constexpr RenderErrorCode PagePeelMotionBlurPassBase = 400260;

// The back run's sum of `samples` renders (source) as the mask of the page's shadow, in the red
// channel of a one-channel target. Reads neither progress nor pixel aspect.
RenderErrorCode PagePeelMotionBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                       ShaderProgramRecord* program, uint32_t flags,
                                       uint32_t source, uint32_t target, int32_t width,
                                       int32_t height, float progress, float pixelAspect,
                                       float samples);

// The shared 15-tap directional blur with shaders that blur the mask's one channel. Its
// arguments and build failures (DirectionalBlurPassBase + PassBuildError) are
// DirectionalBlurPass's.
RenderErrorCode PagePeelDirectionalBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                            ShaderProgramRecord* program, uint32_t flags,
                                            uint32_t source, uint32_t target, int32_t width,
                                            int32_t height, float pixelAspect, float progress,
                                            float angle, float strength, float shift);

// The frame: the mean of the front run (scene) darkened by `shadow` times the soft mask, under
// the mean of the back run (back) at `opacity`. `sampleCount` is the number of samples summed
// in scene and back. Reads neither progress nor pixel aspect.
RenderErrorCode PagePeelCompositePass(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t scene, uint32_t mask, uint32_t back,
                                      uint32_t target, int32_t width, int32_t height,
                                      float progress, float pixelAspect, float opacity,
                                      float shadow, int32_t sampleCount);
