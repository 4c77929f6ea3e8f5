// The two full-frame passes that frame Lens Blur's chain: the highlight mix, which dissolves the
// clips into one float picture and raises its highlights before the softening and the bokeh
// spread them, and the RGB split, which resolves the last bokeh stage, brings the highlights back
// down and pulls the colour channels apart.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode LensBlurRgbSplitPassBase = 400300;
constexpr RenderErrorCode LensBlurHighlightMixPassBase = 400310;

// The channel scales of the RGB split (the `red`, `green` and `blue` uniforms) for split amount
// `split` (the eased RGB Split / 100) on a frame of aspect ratio A = width x pixel aspect / height:
// red (1, 1), green (1 - s / A, 1 - s), blue (1 - 2s / A, 1 - 2s) with s = split x 0.05.
struct LensBlurChannelScales {
  float red[2];
  float green[2];
  float blue[2];
};
LensBlurChannelScales LensBlurChannelScalesOf(int32_t width, int32_t height, float pixelAspect,
                                              float split);

// Record 5 on both paths. Build failures: LensBlurHighlightMixPassBase + PassBuildError.
// `blend` 0 shows clip A, 1 clip B; `highlights` 0 leaves the mix as it is. The mix is written
// premultiplied, one texel per texel of the clips. Neither progress nor pixel aspect is read.
RenderErrorCode LensBlurHighlightMixPass(GlContextSlot* slots, int32_t slotIndex,
                                         ShaderProgramRecord* program, uint32_t flags,
                                         uint32_t clipA, uint32_t clipB, uint32_t target,
                                         int32_t width, int32_t height, float pixelAspect,
                                         float progress, float blend, float highlights);

// Record 8 on both paths. Build failures: LensBlurRgbSplitPassBase + PassBuildError. `source` is
// the last bokeh stage's accumulation of total weight `steps`; `highlight` is the amount the mix
// pass raised the highlights by. The uniforms address the texture's channels: where those hold
// the frame's blue in red (`blueInRed`, the GPU path), red's and blue's scales trade places so
// that the frame's channels move alike on both paths.
RenderErrorCode LensBlurRgbSplitPass(GlContextSlot* slots, int32_t slotIndex,
                                     ShaderProgramRecord* program, uint32_t flags,
                                     uint32_t source, uint32_t target, int32_t width,
                                     int32_t height, float pixelAspect, float highlight,
                                     float split, float steps, bool blueInRed);
