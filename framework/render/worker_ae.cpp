#include "framework/render/worker_ae.h"

#include <algorithm>

#include "framework/render/error_frame.h"
#include "framework/render/gl_errors.h"
#include "framework/render/small_frame_cap.h"
#include "framework/render/textures.h"

void ClampPixelChannels(void* pixels, int32_t rowBytes, int32_t width, int32_t height,
                        float limit) {
  if (height < 1) return;
  const uint8_t cap = CapByteOf(limit);
  auto* row = static_cast<uint8_t*>(pixels);
  const ptrdiff_t stride = ptrdiff_t(rowBytes / 4) * 4;
  for (int32_t y = 0; y < height; ++y, row += stride)
    for (int32_t x = 0; x < width; ++x)
      for (int channel = 1; channel < 4; ++channel)
        row[x * 4 + channel] = std::min(row[x * 4 + channel], cap);
}

void CapSmallFrame(const MyThreadInData& job) {
  if (IsCappedSmallFrame(job.width, job.height, job.pixelFormat))
    ClampPixelChannels(job.dataOut, job.rowBytesOut, SmallFrameWidth, SmallFrameHeight,
                       SmallFrameCapLimit);
}

bool AeJobIsRenderable(const MyThreadInData& job) {
  if (job.pixelFormat != PrPixelFormat_BGRA_4444_8u &&
      job.pixelFormat != PrPixelFormat_BGRA_4444_32f)
    return false;
  // Readback and the error frame write width x height pixels at rowBytesOut: an output that
  // cannot hold them is left alone rather than written past its end.
  return job.dataOut && job.width > 0 && job.height > 0 &&
         int64_t(job.rowBytesOut) >= int64_t(job.width) * FrameBytesPerPixel(job.pixelFormat);
}

RenderErrorCode StartAeFrame(GlContextSlot* slots, int32_t slotIndex, SlotProgramList programs,
                             const MyThreadInData& job) {
  const RenderErrorCode code = slots[slotIndex].initialised
                                   ? BeginSlotFrame(slots, slotIndex)
                                   : InitContextSlot(slots, slotIndex, programs);
  if (code != RenderOk) return code;
  ClearGlErrors();
  return CheckFrameSize(slots[slotIndex], job.width, job.height, job.pixelFormat);
}

RenderErrorCode PrepareAeInputs(ChainFrame& frame, const MyThreadInData& job,
                                const InputStage& stage, const InputPrepassStep& prepass) {
  // The input textures are made with the output's row bytes (which only set GL's pixel-store
  // state: they receive no pixels).
  return PrepareInputs(frame, stage, prepass, {job.dataA, job.rowBytesA, 0},
                       {job.dataB, job.rowBytesB, 0}, job.rowBytesOut);
}

void FinishAeFrame(GlContextSlot* slots, int32_t slotIndex, const MyThreadInData& job,
                   FrameTextures& textures, RenderErrorCode code) {
  if (code == RenderOk)
    code = ReadTargetPixels(slots, slotIndex, slots[slotIndex].framebuffer, job.width, job.height,
                            job.pixelFormat, job.dataOut, job.rowBytesOut);
  // The error frame covers the whole output, whatever the chain or the readback wrote.
  if (code != RenderOk) {
    if (job.pixelFormat == PrPixelFormat_BGRA_4444_8u)
      PaintErrorFrameBgra8(job, code);
    else
      PaintErrorFrameBgra32f(job, code);
  }
  CapSmallFrame(job);
  EndSlotFrame(slots, slotIndex, textures);
}
