// Two measuring passes of the shader-pass protocol that every GPU slot builds (records 0 and 1)
// although no chain draws them. Neither has a target: each draws into a temporary
// single-channel texture of its own.
//   - ContentBoundsPass draws a texture into an 8-bit mask, reads the mask back and finds the
//     bounding box of its non-zero texels with four scanner threads.
//   - EmptinessQueryPass draws up to two textures under an alpha test and counts the samples
//     that pass with occlusion queries; a texture whose count is 0 is empty.
// "Content" is a texel with any channel non-zero. Only a build fails, with the pass's base plus
// a PassBuildError (ContentBoundsPassBase, EmptinessQueryPassBase).
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

// Bounds written through the pointers: top, the first row with content (height if none);
// bottom, one past the last (0); left, the smallest column with content in any row (width);
// right, one past the largest (0). `framebuffer` must be the slot's frame framebuffer, to which
// the mask is attached. With any bound pointer null no bound is written and *empty is false;
// otherwise *empty tells whether nothing had content. Without memory for the mask nothing is
// written at all.
RenderErrorCode ContentBoundsPass(GlContextSlot* slots, int32_t slotIndex,
                                  ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                  int32_t width, int32_t height, uint32_t framebuffer,
                                  uint8_t* empty, int32_t* top, int32_t* bottom, int32_t* left,
                                  int32_t* right);

// *aEmpty (*bEmpty): 1 when no sample of texture A (B) passed, also when the texture id is 0.
// `unused` is not read.
RenderErrorCode EmptinessQueryPass(GlContextSlot* slots, int32_t slotIndex,
                                   ShaderProgramRecord* program, uint32_t flags,
                                   uint32_t textureA, uint32_t textureB, int32_t width,
                                   int32_t height, int32_t unused, uint8_t* aEmpty,
                                   uint8_t* bEmpty);

// The scanner threads of ContentBoundsPass on a mask of `height` rows `stride` bytes apart;
// each writes only its own out value. A width or height below 1 leaves the start value.
void FindContentTop(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                    int32_t* top);
void FindContentBottom(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                       int32_t* bottom);
void FindContentLeft(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                     int32_t* left);
void FindContentRight(const uint8_t* mask, int32_t stride, int32_t width, int32_t height,
                      int32_t* right);

// Row stride of the mask: the width rounded up to a multiple of 16.
int32_t ContentMaskStride(int32_t width);
