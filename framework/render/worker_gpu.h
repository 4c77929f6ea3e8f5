// The GPU render worker as every effect runs it. An effect's worker is one line:
//
//   void RenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(WarpGpuChain, job); }
//
// where the effect's GpuRenderChain names the programs its GPU slots build, how it reads its
// parameters, its input stage and its chain. Everything else is the worker's: the device's CUDA
// context, the slot steps, moving the frames in and out of GL (interop.h), the input prepass and
// the blank textures of missing clips, the closing copy pass, the error frame copied into the
// device frame, and the frame's end. Started without a job it tears down all twelve GPU slots.
#pragma once

#include <cstdint>

#include "framework/host/gpu_filter.h"
#include "framework/host/gpu_filter_params.h"
#include "framework/render/chain.h"
#include "framework/render/interop.h"
#include "framework/render/measure_passes.h"
#include "framework/render/passes.h"
#include "framework/render/slot_lifecycle.h"

// The GPU input prepass's call (InputPrepass and the effects' variants).
using GpuInputPrepassFunction = RenderErrorCode (*)(GlContextSlot* slots, int32_t slotIndex,
                                                    ShaderProgramRecord* program, uint32_t flags,
                                                    uint32_t source, uint32_t target,
                                                    int32_t width, int32_t height);

// How each present clip becomes its input texture: its raw upload drawn by `prepass` (record
// `prepassRecord`) into a texture with these filters and wrap mode, with mipmaps generated
// afterwards when `mipmaps` is set. A missing clip becomes a 64 x 64 transparent texture, or,
// without `blankMissing`, no texture at all (id 0).
struct GpuInputStage {
  GLenum magFilter;
  GLenum minFilter;
  GLenum wrap;
  GpuInputPrepassFunction prepass;
  int32_t prepassRecord;
  bool mipmaps;
  bool blankMissing = true;
};

// The records that the framework's passes keep in every GPU slot.
enum GpuFrameworkRecord : int32_t {
  ContentBoundsRecord = 0,
  EmptinessQueryRecord = 1,
  GpuInputPrepassRecord = 3,
  GpuCopyRecord = 4,
};

// The programs every GPU worker builds first in a new slot, in this order; an effect's list
// starts with these four rows. The chains that work premultiplied build the premultiplying input
// prepass in the first row's place.
#define KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(prepass)                          \
  SlotProgram{BuildProgramOf<prepass>, GpuInputPrepassRecord},               \
      SlotProgram{BuildProgramOf<CopyPass>, GpuCopyRecord},                  \
      SlotProgram{BuildProgramOf<EmptinessQueryPass>, EmptinessQueryRecord}, \
      SlotProgram{BuildProgramOf<ContentBoundsPass>, ContentBoundsRecord}
#define KELDA_GPU_FRAMEWORK_PROGRAMS KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(InputPrepass)

template <typename Params>
struct GpuRenderChain {
  SlotProgramList programs;  // built into a new GPU slot, in this order
  void (*readParams)(const GpuParamSource& source, Params& params);
  GpuInputStage (*inputStage)(const Params& params);
  RenderErrorCode (*draw)(ChainFrame& frame, const Params& params);
};

// --- The worker's steps, shared by every effect's GPU worker ----------------------------------

// Tears down GpuContextSlots 0 to 11 in order.
void DestroyGpuSlots();

// The jobs the worker renders: at least one pixel, 8 or 16 bytes per pixel, a device index of a
// GPU slot and a frame size that GL and the copies can address. Any other job leaves the output
// frame untouched and the slots alone.
bool GpuJobIsRenderable(const MyGPUThreadInData& job);

// The device's CUDA context, then the slot steps (first use or a later frame's begin), then the
// device-suite test (code 1).
RenderErrorCode StartGpuFrame(const GpuTransfer& transfer, SlotProgramList programs);

// Clip A, then clip B, from their raw uploads into frame.inputA and frame.inputB by the input
// stage; a clip without a raw texture, or flagged missing, becomes a 64 x 64 texture cleared to
// transparent black (none without the stage's blankMissing) and adds its Missing flag to
// frame.flags. With a pending code the raw textures are only deleted.
RenderErrorCode PrepareGpuInputs(ChainFrame& frame, const GpuInputStage& stage, uint32_t rawA,
                                 uint32_t rawB, RenderErrorCode code);

// The output texture, drawn by the copy pass from the chain's result (the texture attached to
// the slot's framebuffer), then moved into the output frame.
RenderErrorCode FinishGpuChain(ChainFrame& frame, const GpuTransfer& transfer);

// The error frame for a non-zero code, the release of the slot's interoperation and the frame's
// end.
void EndGpuFrame(const GpuTransfer& transfer, RenderErrorCode code);

// `initial` is the parameter block before the chain reads the job's parameters into it: a worker
// that is handed more than the job puts those values there.
template <typename Params>
void RunRenderWorkerGpu(const GpuRenderChain<Params>& chain, MyGPUThreadInData* jobPointer,
                        const Params& initial = Params{}) {
  if (!jobPointer) {
    DestroyGpuSlots();
    return;
  }
  MyGPUThreadInData job = *jobPointer;
  if (!job.deviceInfo) return;
  const PrGPUDeviceInfo device = *job.deviceInfo;
  job.deviceInfo = &device;
  Params params = initial;
  chain.readParams(GpuParamsOf(job), params);
  if (!GpuJobIsRenderable(job)) return;

  FrameTextures textures{};
  const GpuTransfer transfer{GpuContextSlots, job.deviceIndex, &job, &device, &textures};
  ChainFrame frame{GpuContextSlots, job.deviceIndex, &textures, job.glInternalFormat, job.width,
                   job.height,      job.progress,    job.pixelAspect, job.flags, 0, 0};
  uint32_t rawA = 0, rawB = 0;
  RenderErrorCode code = StartGpuFrame(transfer, chain.programs);
  if (code == RenderOk) code = UploadGpuInputs(transfer, &rawA, &rawB);
  code = PrepareGpuInputs(frame, chain.inputStage(params), rawA, rawB, code);
  if (code == RenderOk) code = chain.draw(frame, params);
  if (code == RenderOk) code = FinishGpuChain(frame, transfer);
  EndGpuFrame(transfer, code);
}
