// MotionBlurResolveAltPass: the framework's motion-blur resolve frame (same arguments, uniforms,
// render state, quad and vertex text) with a fragment shader and error codes of its own. It
// turns a texture that holds an additive sum of contributions of total weight `samples` into
// their weighted mean. Compiled into the plug-ins that resolve with it (Vudurad Iror's motion
// blur, Lens Blur's bokeh stages), with the same texts and codes in each.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode MotionBlurResolveAltPassBase = 400840;

// Build failures: MotionBlurResolveAltPassBase + PassBuildError. `progress` and `pixelAspect`
// are not read; `samples` goes to the shader unchanged as MotionBlurSteps.
RenderErrorCode MotionBlurResolveAltPass(GlContextSlot* slots, int32_t slotIndex,
                                         ShaderProgramRecord* program, uint32_t flags,
                                         uint32_t source, uint32_t target, int32_t width,
                                         int32_t height, float progress, float pixelAspect,
                                         float samples);
