// The effect-API render worker as every effect runs it. An effect's worker is one line:
//
//   int RenderWorkerAe(MyThreadInData* job, int slotIndex) {
//     return RunRenderWorkerAe(WarpAeChain, job, slotIndex);
//   }
//
// where the effect's RenderChain (chain.h) names the programs its slot builds, its prepass, its
// reader of the parameters, its input stage and its chain. Everything else is the worker's: the
// slot steps, the uploads, the blank textures of missing clips, the readback, the error frame,
// the small-frame cap and the frame's end. Started without a job it tears the effect-API slot
// down.
#pragma once

#include <cstdint>

#include "framework/host/render_job.h"
#include "framework/render/chain.h"
#include "framework/render/slot_lifecycle.h"

// Caps bytes 1, 2 and 3 of every 32-bit pixel (green, red and alpha of 8-bit BGRA) at
// CapByteOf(limit); byte 0 stays. Rows are rowBytes / 4 pixels apart.
void ClampPixelChannels(void* pixels, int32_t rowBytes, int32_t width, int32_t height, float limit);

// The small-frame cap (small_frame_cap.h) on the job's output, when the job's frame is one.
void CapSmallFrame(const MyThreadInData& job);

// --- The worker's steps, shared by every effect's worker ------------------------------------

// The frames the worker renders: an 8-bit or float BGRA output it can write in full. Any other
// job leaves the output untouched and the slot alone.
bool AeJobIsRenderable(const MyThreadInData& job);

// Makes the slot current for this frame (first use, or a later frame's begin) and checks that
// the context can hold the job's frame.
RenderErrorCode StartAeFrame(GlContextSlot* slots, int32_t slotIndex, SlotProgramList programs,
                             const MyThreadInData& job);

// Clip A, then clip B, from the job's pixels into frame.inputA and frame.inputB by the input
// stage (PrepareInputs).
RenderErrorCode PrepareAeInputs(ChainFrame& frame, const MyThreadInData& job,
                                const InputStage& stage, const InputPrepassStep& prepass);

// Readback into the output world, or the error frame (also when the readback fails); the
// small-frame cap; the frame's end.
void FinishAeFrame(GlContextSlot* slots, int32_t slotIndex, const MyThreadInData& job,
                   FrameTextures& textures, RenderErrorCode code);

// `initial` is the parameter block before the chain reads the job's parameters into it: a worker
// that a plug-in's own timing hands more than the job (plugin.h) puts those values there.
template <typename Params>
int RunRenderWorkerAe(const RenderChain<Params>& chain, MyThreadInData* jobPointer,
                      int slotIndex, const Params& initial = Params{}) {
  GlContextSlot* slots = &AeContextSlot;
  if (!jobPointer) {
    DestroyContextSlot(slots, slotIndex);
    return 0;
  }
  const MyThreadInData job = *jobPointer;
  Params params = initial;
  chain.readParams(ReaderOf(job), params);
  if (!AeJobIsRenderable(job)) return 0;

  FrameTextures textures{};
  // The frames are BGRA in memory and uploaded as BGRA: texture red holds red.
  ChainFrame frame{slots,        slotIndex,  &textures, job.pixelFormat, job.width, job.height,
                   job.progress, job.pixelAspect, job.flags, 0, 0, ChannelOrder::RedInRed,
                   &AeMeshBuffers};
  RenderErrorCode code = StartAeFrame(slots, slotIndex, chain.programs, job);
  if (code == RenderOk)
    code = PrepareAeInputs(frame, job, chain.inputStage(params), chain.prepass);
  if (code == RenderOk) code = chain.draw(frame, params);
  FinishAeFrame(slots, slotIndex, job, textures, code);
  return 0;
}
