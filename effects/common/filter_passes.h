// Two pass variants on the framework's pass frames, compiled into every plug-in that draws them:
// InputCopyPass on the copy pass's frame and Filter3x3Pass on the effect-API input prepass's frame.
// Both keep their error bases in every plug-in.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

enum : RenderErrorCode {
  Filter3x3PassBase = 400860,
  InputCopyPassBase = 400940,
};

// A GPU path's raw clip upload into the texture the chain samples, texel for texel.
RenderErrorCode InputCopyPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t target, int32_t width, int32_t height);

// The source drawn premultiplied by its alpha: the 3 x 3 filter whose weight lies on the centre
// texel, so the picture passes unchanged (an opaque one bit for bit) at every completion. What
// follows it sums and filters colour weighted by coverage. Neither `progress` nor pixelAspect
// changes the picture.
RenderErrorCode Filter3x3Pass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t target, int32_t width, int32_t height, float progress,
                              float pixelAspect);
