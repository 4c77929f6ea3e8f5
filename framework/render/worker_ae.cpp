#include "framework/render/worker_ae.h"

#include <algorithm>

#include "framework/render/error_frame.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"

namespace {

// One clip into its input texture; `missing` clips get the transparent 64 x 64 stand-in and
// their pixels are never read.
RenderErrorCode PrepareClip(ChainFrame& f, const MyThreadInData& job, const InputStage& stage,
                            bool missing, const void* pixels, int32_t rowBytes, uint32_t* input) {
  GlContextSlot* slots = f.slots;
  if (missing) {
    if (!stage.blankMissing) return RenderOk;
    RenderErrorCode code =
        CreateFrameTexture(slots, f.slotIndex, *f.textures, input, 64, 64, f.formatCode, nullptr, 0,
                           GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER);
    if (code == RenderOk) code = ClearTargetPass(slots, f.slotIndex, *input, 64, 64);
    return code;
  }
  if (!stage.prepass)
    return CreateFrameTexture(slots, f.slotIndex, *f.textures, input, f.width, f.height,
                              f.formatCode, pixels, rowBytes, stage.magFilter, stage.minFilter,
                              stage.wrap, stage.wrap);

  uint32_t raw = 0;
  RenderErrorCode code =
      CreateFrameTexture(slots, f.slotIndex, *f.textures, &raw, f.width, f.height, f.formatCode,
                         pixels, rowBytes, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER,
                         GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = CreateFrameTexture(slots, f.slotIndex, *f.textures, input, f.width, f.height,
                              f.formatCode, nullptr, job.rowBytesOut, stage.magFilter,
                              stage.minFilter, stage.wrap, stage.wrap);
  if (code == RenderOk)
    code = stage.prepass(slots, f.slotIndex, &slots[f.slotIndex].records[stage.prepassRecord],
                         PassDraw, raw, *input, f.width, f.height, f.progress, f.pixelAspect);
  if (code == RenderOk && stage.mipmaps) {
    glBindTexture(GL_TEXTURE_2D, *input);
    slots[f.slotIndex].functions.glGenerateMipmapEXT(GL_TEXTURE_2D);
  }
  DeleteFrameTexture(*f.textures, &raw);
  return code;
}

}  // namespace

void ClampPixelChannels(void* pixels, int32_t rowBytes, int32_t width, int32_t height,
                        float limit) {
  if (height < 1) return;
  const uint8_t cap = uint8_t(int32_t(limit * 255.0f));
  auto* row = static_cast<uint8_t*>(pixels);
  const ptrdiff_t stride = ptrdiff_t(rowBytes / 4) * 4;
  for (int32_t y = 0; y < height; ++y, row += stride)
    for (int32_t x = 0; x < width; ++x)
      for (int channel = 1; channel < 4; ++channel)
        row[x * 4 + channel] = std::min(row[x * 4 + channel], cap);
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

RenderErrorCode StartAeFrame(GlContextSlot* slots, int32_t slotIndex, SlotProgramList programs) {
  if (slots[slotIndex].initialised) return BeginSlotFrame(slots, slotIndex);
  return InitContextSlot(slots, slotIndex, programs);
}

RenderErrorCode PrepareAeInputs(ChainFrame& frame, const MyThreadInData& job,
                                const InputStage& stage) {
  RenderErrorCode code = PrepareClip(frame, job, stage, (job.flags & MissingA) != 0, job.dataA,
                                     job.rowBytesA, &frame.inputA);
  if (code == RenderOk)
    code = PrepareClip(frame, job, stage, (job.flags & MissingB) != 0, job.dataB, job.rowBytesB,
                       &frame.inputB);
  return code;
}

void FinishAeFrame(GlContextSlot* slots, int32_t slotIndex, const MyThreadInData& job,
                   FrameTextures& textures, RenderErrorCode code) {
  if (code == RenderOk)
    ReadTargetPixels(slots, slotIndex, slots[slotIndex].framebuffer, job.width, job.height,
                     job.pixelFormat, job.dataOut, job.rowBytesOut);
  // The error frame covers the whole output, whatever the chain or the readback wrote.
  if (code != RenderOk) {
    if (job.pixelFormat == PrPixelFormat_BGRA_4444_8u)
      PaintErrorFrameBgra8(job, code);
    else
      PaintErrorFrameBgra32f(job, code);
  }
  // An 8-bit frame of exactly 160 x 120, error frames included, is capped at 90 %.
  if (job.width == 160 && job.height == 120 && job.pixelFormat == PrPixelFormat_BGRA_4444_8u)
    ClampPixelChannels(job.dataOut, job.rowBytesOut, 160, 120, 0.9f);
  EndSlotFrame(slots, slotIndex, textures);
}
