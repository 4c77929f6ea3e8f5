/*
 * The GPU render worker's steps, which RunRenderWorkerGpu calls in order. StartGpuFrame makes the
 * device's CUDA context and the slot current and checks the frame's size; PrepareGpuInputs turns
 * the raw uploads into the chain's inputs; FinishGpuChain copies the chain's result into a new
 * texture and downloads it; EndGpuFrame paints the error frame, releases the interop resources and
 * ends the slot's frame. A non-zero code skips the steps after it, except PrepareGpuInputs, which
 * then only deletes the raw textures, and EndGpuFrame. GpuTransfer carries the slots, slot index,
 * job, device and frame textures that the steps share.
 */
#include "framework/render/worker_gpu.h"

#include <climits>

#include "framework/compute/cuda_driver.h"
#include "framework/render/gl_errors.h"
#include "framework/render/textures.h"

namespace {

// The frame's end on a CUDA device: no CUDA context stays current on the finished thread.
void ReleaseCudaContext() {
  // When CudaDriver() gives null, StartGpuFrame failed before any context was made current, so
  // there is nothing to clear.
  if (const CudaDriverApi* cuda = CudaDriver()) cuda->cuCtxSetCurrent(nullptr);
}

}  // namespace

void DestroyGpuSlots() {
  for (int32_t i = 0; i < GpuSlotCount; ++i) DestroyContextSlot(GpuContextSlots, i);
}

bool GpuJobIsRenderable(const MyGPUThreadInData& job) {
  if (job.width < 1 || job.height < 1) return false;
  if (job.bytesPerPixel != 8 && job.bytesPerPixel != 16) return false;
  // The device index also selects the slot in GpuContextSlots, so it must lie below GpuSlotCount.
  return job.deviceIndex >= 0 && job.deviceIndex < GpuSlotCount;
}

RenderErrorCode StartGpuFrame(const GpuTransfer& t, SlotProgramList programs) {
  // The CUDA context is made current before the slot steps, so they run with it current.
  if (t.device->outDeviceFramework == PrGPUDeviceFramework_CUDA) {
    const CudaDriverApi* cuda = CudaDriver();
    if (!cuda) return CudaErrorBase + CUDA_ERROR_NOT_INITIALIZED;
    const CUresult result =
        cuda->cuCtxSetCurrent(static_cast<CUcontext>(t.device->outContextHandle));
    if (result != CUDA_SUCCESS) return CudaErrorBase + RenderErrorCode(result);
  }
  const RenderErrorCode code = t.slots[t.slotIndex].initialised
                                   ? BeginSlotFrame(t.slots, t.slotIndex)
                                   : InitContextSlot(t.slots, t.slotIndex, *t.device, programs);
  if (code != RenderOk) return code;
  // This test comes after the slot's begin, so EndGpuFrame still ends a begun slot.
  if (!t.job->gpuDeviceSuite) return GpuJobWithoutDeviceSuite;
  ClearGlErrors();
  const MyGPUThreadInData& job = *t.job;
  if (RenderErrorCode size =
          CheckFrameSize(t.slots[t.slotIndex], job.width, job.height, job.glInternalFormat))
    return size;
  // Buffer sizes and row bytes are 32-bit in GL and in the slot record.
  if (int64_t(job.width) * job.height * job.bytesPerPixel > INT32_MAX) return FrameAboveBufferSize;
  return RenderOk;
}

RenderErrorCode PrepareGpuInputs(ChainFrame& frame, const InputStage& stage,
                                 const InputPrepassStep& prepass, uint32_t rawA, uint32_t rawB,
                                 RenderErrorCode code) {
  // Raw textures uploaded before the failure are deleted here, since PrepareInputs is not reached.
  if (code != RenderOk) {
    DeleteFrameTexture(*frame.textures, &rawA);
    DeleteFrameTexture(*frame.textures, &rawB);
    return code;
  }
  if (!rawA) frame.flags |= MissingA;
  if (!rawB) frame.flags |= MissingB;
  // No pixels and no row bytes: each clip comes from its raw texture.
  return PrepareInputs(frame, stage, prepass, {nullptr, 0, rawA}, {nullptr, 0, rawB}, 0);
}

RenderErrorCode FinishGpuChain(ChainFrame& frame, const GpuTransfer& transfer) {
  const GlFunctionTable& gl = frame.slots[frame.slotIndex].functions;
  GLint result = 0;
  // The chain leaves its result attached to colour attachment 0; that texture's name is the copy
  // pass's source.
  gl.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &result);
  uint32_t output = 0;
  RenderErrorCode code = CreateFrameTexture(frame.slots, frame.slotIndex, *frame.textures, &output,
                                            frame.width, frame.height, frame.formatCode, nullptr,
                                            0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
                                            GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code =
        CopyPass(frame.slots, frame.slotIndex, &frame.slots[frame.slotIndex].records[GpuCopyRecord],
                 PassDraw, uint32_t(result), output, frame.width, frame.height);
  if (code == RenderOk) code = DownloadGpuOutput(transfer, output);
  return code;
}

bool EndGpuFrame(const GpuTransfer& t, RenderErrorCode code) {
  // The short-circuit means CopyErrorFrameToDevice runs only for a non-zero code.
  const bool painted = code == RenderOk || CopyErrorFrameToDevice(t, code);
  GlContextSlot& slot = t.slots[t.slotIndex];
  if (slot.cudaResourceA || slot.cudaResourceB) ReleaseInteropSlot(t.slots, t.slotIndex);
  const bool cuda = t.device->outDeviceFramework == PrGPUDeviceFramework_CUDA;
  // ReleaseCudaContext is handed over only for CUDA devices, which had a context made current.
  EndSlotFrame(t.slots, t.slotIndex, *t.textures, cuda ? ReleaseCudaContext : nullptr);
  return painted;
}
