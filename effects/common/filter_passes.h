// Three passes compiled into every plug-in that draws them: InputCopyPass on the copy pass's
// frame; Filter3x3Pass on the effect-API input prepass's frame, which only premultiplies (its
// 3 x 3 filter weighs the centre texel alone); and Soften3x3Pass, which softens a picture in the
// transition's middle. Each keeps its error base in every plug-in.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

enum : RenderErrorCode {
  Filter3x3PassBase = 400860,
  Soften3x3PassBase = 400870,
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

// The source, premultiplied and read texel for texel, softened over each texel's 3 x 3
// neighbourhood: mixed by `strength` towards the binomial mean 1 2 1 / 2 4 2 / 1 2 1 over 16, a
// neighbour outside the picture counting as the centre (strength 0 leaves every texel as it is).
// Written as straight colour (divided by alpha; transparent black where alpha is 0), or, with
// `premultiplied`, that colour multiplied by alpha again. The chains that soften in the
// transition's middle use 4 p (1 - p) of their completion p (Soften3x3Strength).
RenderErrorCode Soften3x3Pass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t target, int32_t width, int32_t height, float strength,
                              bool premultiplied);

// 4 p (1 - p), in float.
float Soften3x3Strength(float progress);

// How near to either end of the transition, in completion, a chain that must show its clips
// exactly there leaves the softening out (Lens Blur): a completion that misses 0 or 1 by a
// rounding would otherwise still soften by a trace.
constexpr float Soften3x3EndMargin = 0.001f;
