// What an effect plugs into the render workers: how it reads its parameters, how the two clips
// become the chain's input textures, and the chain that draws the frame from them.
#pragma once

#include <array>
#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/render/error_codes.h"
#include "framework/render/mesh.h"
#include "framework/render/slot.h"
#include "framework/render/slot_lifecycle.h"

// In which texture channel a chain's textures hold the frame's red. The effect-API frames are
// BGRA in memory and uploaded as BGRA: texture red holds red. The GPU path's device frames are
// BGRA too but go through the RGBA formats: texture red holds the frame's blue and texture blue
// its red. Reading back the same way restores the frame's order, so only colours that the chain
// brings in itself (colour controls, channels it treats apart) need to follow the order.
enum class ChannelOrder : uint8_t { RedInRed, BlueInRed };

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
  ChannelOrder channels = ChannelOrder::RedInRed;  // of every texture of the frame
  // The path's pair of mesh buffers (AeMeshBuffers or GpuMeshBuffers), for chains that draw a
  // mesh.
  MeshBuffers* mesh = nullptr;
};

// A width x height texture of the frame's format, deleted with the frame at the latest.
inline int32_t CreateChainTexture(ChainFrame& frame, uint32_t* texture, GLenum magFilter,
                                  GLenum minFilter, GLenum wrap) {
  return CreateFrameTexture(frame.slots, frame.slotIndex, *frame.textures, texture, frame.width,
                            frame.height, frame.formatCode, nullptr, 0, magFilter, minFilter, wrap,
                            wrap);
}

// A colour's red, green and blue in the order in which the frame's textures hold colour: the
// first of the three goes into texture red. Every colour control reaches the passes this way.
template <typename Channel>
std::array<Channel, 3> TextureChannels(const ChainFrame& frame, Channel red, Channel green,
                                       Channel blue) {
  if (frame.channels == ChannelOrder::BlueInRed) return {blue, green, red};
  return {red, green, blue};
}

// A colour word (red × 65536 + green × 256 + blue, ColorWord) in the order in which the frame's
// textures hold colour.
int32_t TextureColorWord(const ChainFrame& frame, int32_t word);

// --- The input stage ----------------------------------------------------------------------------

// An input prepass: draws a clip's raw upload into the texture the chain samples
// (InputPrepassWithRatio and the effects' variants).
using InputPrepassFunction = RenderErrorCode (*)(GlContextSlot* slots, int32_t slotIndex,
                                                 ShaderProgramRecord* program, uint32_t flags,
                                                 uint32_t source, uint32_t target, int32_t width,
                                                 int32_t height, float progress,
                                                 float pixelAspect);

// A GPU-path prepass, which draws without progress and pixel aspect (InputPrepass and the
// effects' variants), as an InputPrepassFunction: GpuPrepass<InputPrepass>.
template <RenderErrorCode (*Pass)(GlContextSlot*, int32_t, ShaderProgramRecord*, uint32_t,
                                  uint32_t, uint32_t, int32_t, int32_t)>
RenderErrorCode GpuPrepass(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                           uint32_t flags, uint32_t source, uint32_t target, int32_t width,
                           int32_t height, float, float) {
  return Pass(slots, slotIndex, program, flags, source, target, width, height);
}

// A path's input prepass and the slot record of its program. Without a pass (effect-API path
// only) each clip is uploaded straight into its input texture.
struct InputPrepassStep {
  InputPrepassFunction pass;
  int32_t record;
};

// How each present clip becomes its input texture, on either path: a texture with these filters
// and wrap mode that the prepass draws into, with its mipmaps generated afterwards when `mipmaps`
// is set. A missing clip becomes a 64 x 64 transparent texture, or, without `blankMissing`, no
// texture at all (id 0).
struct InputStage {
  GLenum magFilter;
  GLenum minFilter;
  GLenum wrap;
  bool mipmaps;
  bool blankMissing = true;
};

// One clip as it reaches the input stage: its pixels in host memory (effect-API path), or the
// raw texture that they were uploaded into (GPU path).
struct StageClip {
  const void* pixels;
  int32_t rowBytes;
  uint32_t raw;
};

// Clip A, then clip B, into frame.inputA and frame.inputB. A clip whose Missing flag frame.flags
// holds is not read; its raw texture, if any, is deleted. `inputRowBytes` is the row bytes the
// input textures are made with. Every raw texture is deleted once it has been drawn, or when an
// earlier clip fails.
RenderErrorCode PrepareInputs(ChainFrame& frame, const InputStage& stage,
                              const InputPrepassStep& prepass, const StageClip& clipA,
                              const StageClip& clipB, int32_t inputRowBytes);

// --- An effect's chain ------------------------------------------------------------------------

// Everything an effect gives the worker of one path (worker_ae.h, worker_gpu.h): the programs its
// slot builds, the path's input prepass, its one reader of the parameters (the same function on
// both paths), its input stage and its chain.
template <typename Params>
struct RenderChain {
  SlotProgramList programs;  // built into a new slot, in this order
  InputPrepassStep prepass;
  void (*readParams)(const ParamReader& reader, Params& params);
  InputStage (*inputStage)(const Params& params);
  RenderErrorCode (*draw)(ChainFrame& frame, const Params& params);
};
