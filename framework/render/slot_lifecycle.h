// GL context creation and the frame lifecycle of a context slot.
//
// A slot is made by the first frame that uses it (InitContextSlot), kept across frames, and
// destroyed only by the teardown that global setdown runs (DestroyContextSlot). Every frame runs
// on a new worker thread, so each frame makes the slot's context current on its own thread
// (BeginSlotFrame), on a hidden 50 x 50 window of its own or on the host's offscreen device
// context, and releases it at its end (EndSlotFrame).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/passes.h"
#include "framework/render/slot.h"
#include "sdk/premiere_types.h"

// The programs a worker builds into a new slot, in order.
struct SlotProgramList {
  const SlotProgram* programs;
  size_t count;
};

template <size_t N>
constexpr SlotProgramList ProgramList(const SlotProgram (&programs)[N]) {
  return {programs, N};
}

// The textures one frame made; every id still listed at the frame's end is deleted then.
struct FrameTextures {
  static constexpr int Capacity = 32;
  uint32_t ids[Capacity];
  int count;
};

// Creates a texture of the frame (CreateTexture's arguments and result) and lists it for
// deletion. A frame that would exceed the list's capacity gets no texture (id 0) and
// FrameTextureListFull: a chain holds a handful at once.
int32_t CreateFrameTexture(GlContextSlot* slots, int32_t slotIndex, FrameTextures& textures,
                           uint32_t* texture, int32_t width, int32_t height, uint32_t formatCode,
                           const void* data, int32_t rowBytes, GLenum magFilter, GLenum minFilter,
                           GLenum wrapS, GLenum wrapT);
// Deletes a texture of the frame now and zeroes the caller's id; 0 is ignored.
void DeleteFrameTexture(FrameTextures& textures, uint32_t* texture);

// First use of an effect-API slot: hidden window, pixel format, context, GL 2.1 and extension
// checks, function table, probe texture, framebuffer, programs. On 0 the slot is initialised, its
// context current on this thread and its framebuffer bound. On failure the slot is left empty,
// with nothing of what first use made left behind, so that the next frame starts again.
RenderErrorCode InitContextSlot(GlContextSlot* slots, int32_t slotIndex, SlotProgramList programs);

// First use of a GPU slot: on an own window with a 2.1 context made through a legacy one, or, when
// the host offers its offscreen context, with a 2.1 context that shares with it.
RenderErrorCode InitContextSlot(GlContextSlot* slots, int32_t slotIndex,
                                const PrGPUDeviceInfo& device, SlotProgramList programs);

// A later frame of an initialised slot: its context current on this thread and a new framebuffer
// bound with the probe texture attached.
RenderErrorCode BeginSlotFrame(GlContextSlot* slots, int32_t slotIndex);

// A frame of width x height whose textures are made in `formatCode` (the job's pixel format or GL
// internal format), in the slot's context, which is current: 0, or the code of the first of the
// context's limits it exceeds (texture size, renderbuffer size, viewport, then a texture of that
// size and format at all). Asked before the frame's first texture, so that a frame the context
// cannot hold fails at once and allocates nothing. Only the frame's own format is asked about: a
// pass's float accumulation textures (GL_RGBA32F, twice the bytes of the half-float textures of
// 8-bit frames) can still be refused later, when the frame fails with a TextureNotMadeBase code.
RenderErrorCode CheckFrameSize(const GlContextSlot& slot, int32_t width, int32_t height,
                               uint32_t formatCode);

// The end of every frame that reached the slot steps, whatever they gave: the framebuffer and
// the frame's textures deleted, `releaseDevice` (the GPU path's CUDA context; may be null) run,
// no GL context current, the frame's device context released and its window destroyed.
void EndSlotFrame(GlContextSlot* slots, int32_t slotIndex, FrameTextures& textures,
                  void (*releaseDevice)() = nullptr);

// Teardown of one slot: its programs, probe texture, depth buffer, context, device context and
// windows. A slot that was never initialised is only marked so.
void DestroyContextSlot(GlContextSlot* slots, int32_t slotIndex);
