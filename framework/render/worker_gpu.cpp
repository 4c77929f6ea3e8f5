#include "framework/render/worker_gpu.h"

#include <climits>

#include "framework/compute/cuda_driver.h"
#include "framework/render/textures.h"

namespace {

// The frame's end on a CUDA device: no CUDA context stays current on the finished thread.
void ReleaseCudaContext() {
  if (const CudaDriverApi* cuda = CudaDriver()) cuda->cuCtxSetCurrent(nullptr);
}

// One clip into its input texture; a clip without pixels gets the transparent 64 x 64 stand-in.
RenderErrorCode PrepareClip(ChainFrame& f, const GpuInputStage& stage, uint32_t raw,
                            bool missing, uint32_t* input) {
  GlContextSlot* slots = f.slots;
  if (missing || raw == 0) {
    DeleteFrameTexture(*f.textures, &raw);
    if (!stage.blankMissing) return RenderOk;
    RenderErrorCode code =
        CreateFrameTexture(slots, f.slotIndex, *f.textures, input, 64, 64, f.formatCode, nullptr,
                           0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER);
    if (code == RenderOk) code = ClearTargetPass(slots, f.slotIndex, *input, 64, 64);
    return code;
  }
  RenderErrorCode code =
      CreateFrameTexture(slots, f.slotIndex, *f.textures, input, f.width, f.height, f.formatCode,
                         nullptr, 0, stage.magFilter, stage.minFilter, stage.wrap, stage.wrap);
  if (code == RenderOk)
    code = stage.prepass(slots, f.slotIndex, &slots[f.slotIndex].records[stage.prepassRecord],
                         PassDraw, raw, *input, f.width, f.height);
  DeleteFrameTexture(*f.textures, &raw);
  if (code == RenderOk && stage.mipmaps) {
    glBindTexture(GL_TEXTURE_2D, *input);
    slots[f.slotIndex].functions.glGenerateMipmapEXT(GL_TEXTURE_2D);
  }
  return code;
}

}  // namespace

void DestroyGpuSlots() {
  for (int32_t i = 0; i < GpuSlotCount; ++i) DestroyContextSlot(GpuContextSlots, i);
}

bool GpuJobIsRenderable(const MyGPUThreadInData& job) {
  if (job.width < 1 || job.height < 1) return false;
  if (job.bytesPerPixel != 8 && job.bytesPerPixel != 16) return false;
  if (job.deviceIndex < 0 || job.deviceIndex >= GpuSlotCount) return false;
  // Buffer sizes and row bytes are 32-bit in GL and in the slot record.
  return int64_t(job.width) * job.height * job.bytesPerPixel <= INT32_MAX;
}

RenderErrorCode StartGpuFrame(const GpuTransfer& t, SlotProgramList programs) {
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
  if (!t.job->gpuDeviceSuite) return GpuJobWithoutDeviceSuite;
  return RenderOk;
}

RenderErrorCode PrepareGpuInputs(ChainFrame& frame, const GpuInputStage& stage, uint32_t rawA,
                                 uint32_t rawB, RenderErrorCode code) {
  if (code != RenderOk) {
    DeleteFrameTexture(*frame.textures, &rawA);
    DeleteFrameTexture(*frame.textures, &rawB);
    return code;
  }
  const bool missingA = rawA == 0 || (frame.flags & MissingA);
  const bool missingB = rawB == 0 || (frame.flags & MissingB);
  code = PrepareClip(frame, stage, rawA, missingA, &frame.inputA);
  if (missingA) frame.flags |= MissingA;
  if (code != RenderOk) {
    DeleteFrameTexture(*frame.textures, &rawB);
    return code;
  }
  code = PrepareClip(frame, stage, rawB, missingB, &frame.inputB);
  if (missingB) frame.flags |= MissingB;
  return code;
}

RenderErrorCode FinishGpuChain(ChainFrame& frame, const GpuTransfer& transfer) {
  const GlFunctionTable& gl = frame.slots[frame.slotIndex].functions;
  GLint result = 0;
  gl.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &result);
  uint32_t output = 0;
  RenderErrorCode code = CreateFrameTexture(frame.slots, frame.slotIndex, *frame.textures, &output,
                                            frame.width, frame.height, frame.formatCode, nullptr,
                                            0, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
                                            GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = CopyPass(frame.slots, frame.slotIndex, &frame.slots[frame.slotIndex].records[GpuCopyRecord],
                    PassDraw, uint32_t(result), output, frame.width, frame.height);
  if (code == RenderOk) code = DownloadGpuOutput(transfer, output);
  return code;
}

void EndGpuFrame(const GpuTransfer& t, RenderErrorCode code) {
  if (code != RenderOk) CopyErrorFrameToDevice(t, code);
  GlContextSlot& slot = t.slots[t.slotIndex];
  if (slot.cudaResourceA || slot.cudaResourceB) ReleaseInteropSlot(t.slots, t.slotIndex);
  const bool cuda = t.device->outDeviceFramework == PrGPUDeviceFramework_CUDA;
  EndSlotFrame(t.slots, t.slotIndex, *t.textures, cuda ? ReleaseCudaContext : nullptr);
}
