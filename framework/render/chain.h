// What an effect plugs into the render workers: the frame its chain draws in, and how the two
// clips become the chain's input textures.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"
#include "framework/render/slot_lifecycle.h"

// One frame as an effect's chain sees it. The chain draws from inputA and inputB into textures
// it makes with CreateChainTexture, and leaves its result attached as colour attachment 0 of the
// slot's framebuffer (every pass attaches its target there); the worker reads that back.
struct ChainFrame {
  GlContextSlot* slots;  // AeContextSlot or GpuContextSlots
  int32_t slotIndex;
  FrameTextures* textures;
  uint32_t formatCode;  // the job's pixel format, or the GPU job's GL internal format
  int32_t width;
  int32_t height;
  float progress;
  float pixelAspect;
  uint32_t flags;   // TransitionInputFlags of the frame
  uint32_t inputA;  // clip A after the input stage, or a 64 x 64 transparent texture
  uint32_t inputB;
};

// A width x height texture of the frame's format, deleted with the frame at the latest.
inline int32_t CreateChainTexture(ChainFrame& frame, uint32_t* texture, GLenum magFilter,
                                  GLenum minFilter, GLenum wrap) {
  return CreateFrameTexture(frame.slots, frame.slotIndex, *frame.textures, texture, frame.width,
                            frame.height, frame.formatCode, nullptr, 0, magFilter, minFilter, wrap,
                            wrap);
}

// The effect-API input prepass's call (InputPrepassWithRatio and the effects' variants).
using InputPrepassFunction = RenderErrorCode (*)(GlContextSlot* slots, int32_t slotIndex,
                                                 ShaderProgramRecord* program, uint32_t flags,
                                                 uint32_t source, uint32_t target, int32_t width,
                                                 int32_t height, float progress,
                                                 float pixelAspect);

// How each present clip becomes its input texture: a raw upload drawn by `prepass` (record
// `prepassRecord`) into a texture with these filters and wrap mode, or, without a prepass, the
// clip uploaded straight into it. `mipmaps` generates the input texture's mipmaps after the
// prepass. A missing clip becomes a 64 x 64 transparent texture, or, without `blankMissing`, no
// texture at all (id 0).
struct InputStage {
  GLenum magFilter;
  GLenum minFilter;
  GLenum wrap;
  InputPrepassFunction prepass;
  int32_t prepassRecord;
  bool mipmaps;
  bool blankMissing = true;
};
