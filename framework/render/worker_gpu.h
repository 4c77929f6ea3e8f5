// The GPU render worker as every effect runs it. An effect's worker is one line:
//
//   void RenderWorkerGpu(MyGPUThreadInData* job) { RunRenderWorkerGpu(WarpGpuChain, job); }
//
// where the effect's RenderChain (chain.h) names the programs its GPU slots build, its prepass,
// its reader of the parameters, its input stage and its chain. Everything else is the worker's:
// the device's CUDA context, the slot steps, moving the frames in and out of GL (interop.h), the
// input prepass and the blank textures of missing clips, the closing copy pass, the error frame
// copied into the device frame, and the frame's end. Started without a job it tears down all
// twelve GPU slots.
#pragma once

#include <cstdint>

#include "framework/host/gpu_filter.h"
#include "framework/render/chain.h"
#include "framework/render/interop.h"
#include "framework/render/measure_passes.h"
#include "framework/render/passes.h"
#include "framework/render/slot_lifecycle.h"

// The records that the framework's passes keep in every GPU slot.
enum GpuFrameworkRecord : int32_t {
  ContentBoundsRecord = 0,
  EmptinessQueryRecord = 1,
  GpuInputPrepassRecord = 3,
  GpuCopyRecord = 4,
};

// The programs every GPU worker builds first in a new slot, in this order; an effect's list
// starts with these four rows, and its prepass is GpuFrameworkPrepass. The chains that work
// premultiplied build the premultiplying input prepass in the first row's place, and their
// prepass is GpuPremultipliedPrepass.
#define KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(prepass)                          \
  SlotProgram{BuildProgramOf<prepass>, GpuInputPrepassRecord},               \
      SlotProgram{BuildProgramOf<CopyPass>, GpuCopyRecord},                  \
      SlotProgram{BuildProgramOf<EmptinessQueryPass>, EmptinessQueryRecord}, \
      SlotProgram{BuildProgramOf<ContentBoundsPass>, ContentBoundsRecord}
#define KELDA_GPU_FRAMEWORK_PROGRAMS KELDA_GPU_FRAMEWORK_PROGRAMS_WITH(InputPrepass)

// The framework's GPU input prepasses in their record.
constexpr InputPrepassStep GpuFrameworkPrepass = {GpuPrepass<InputPrepass>, GpuInputPrepassRecord};
constexpr InputPrepassStep GpuPremultipliedPrepass = {GpuPrepass<PremultipliedInputPrepass>,
                                                      GpuInputPrepassRecord};

// --- The worker's steps, shared by every effect's GPU worker ----------------------------------

// Tears down GpuContextSlots 0 to 11 in order.
void DestroyGpuSlots();

// The jobs the worker renders: at least one pixel, 8 or 16 bytes per pixel and a device index
// of a GPU slot. Any other job leaves the output frame untouched and the slots alone.
bool GpuJobIsRenderable(const MyGPUThreadInData& job);

// The device's CUDA context, then the slot steps (first use or a later frame's begin), then the
// device-suite test (code 1), then the frame's size: one the context cannot hold, or whose bytes
// a GL buffer size cannot count, fails before anything is made for it.
RenderErrorCode StartGpuFrame(const GpuTransfer& transfer, SlotProgramList programs);

// Clip A, then clip B, from their raw uploads into frame.inputA and frame.inputB by the input
// stage (PrepareInputs); a clip without a raw texture is missing and adds its Missing flag to
// frame.flags. With a pending code the raw textures are only deleted.
RenderErrorCode PrepareGpuInputs(ChainFrame& frame, const InputStage& stage,
                                 const InputPrepassStep& prepass, uint32_t rawA, uint32_t rawB,
                                 RenderErrorCode code);

// The output texture, drawn by the copy pass from the chain's result (the texture attached to
// the slot's framebuffer), then moved into the output frame.
RenderErrorCode FinishGpuChain(ChainFrame& frame, const GpuTransfer& transfer);

// The error frame for a non-zero code, the release of the slot's interoperation and the frame's
// end. false when the frame failed and its error frame did not reach the output frame.
bool EndGpuFrame(const GpuTransfer& transfer, RenderErrorCode code);

// `initial` is the parameter block before the chain reads the job's parameters into it: a worker
// that a plug-in's own timing hands more than the job (plugin.h) puts those values there.
template <typename Params>
void RunRenderWorkerGpu(const RenderChain<Params>& chain, MyGPUThreadInData* jobPointer,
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
  chain.readParams(ReaderOf(job), params);
  if (!GpuJobIsRenderable(job)) return;

  FrameTextures textures{};
  const GpuTransfer transfer{GpuContextSlots, job.deviceIndex, &job, &device, &textures};
  // The device frames are BGRA but go through the RGBA formats: texture red holds blue.
  ChainFrame frame{GpuContextSlots, job.deviceIndex, &textures, job.glInternalFormat, job.width,
                   job.height,      job.progress,    job.pixelAspect, job.flags, 0, 0,
                   ChannelOrder::BlueInRed, &GpuMeshBuffers};
  uint32_t rawA = 0, rawB = 0;
  RenderErrorCode code = StartGpuFrame(transfer, chain.programs);
  if (code == RenderOk) code = UploadGpuInputs(transfer, &rawA, &rawB);
  code = PrepareGpuInputs(frame, chain.inputStage(params), chain.prepass, rawA, rawB, code);
  if (code == RenderOk) code = chain.draw(frame, params);
  if (code == RenderOk) code = FinishGpuChain(frame, transfer);
  // The starter reads this once it has joined the worker.
  if (!EndGpuFrame(transfer, code)) jobPointer->errorFrameLost = true;
}
