/*
 * Turns a frame's two clips into the chain's input textures, and puts colour words into the
 * frame's channel order. PrepareInputs runs PrepareClip for clip A, then for clip B only once A
 * succeeded; when A fails it deletes B's raw texture itself. PrepareClip takes one of three
 * routes: a missing clip, a straight upload when the path has no prepass, or a raw texture that
 * the prepass draws into the input texture.
 */
#include "framework/render/chain.h"

#include "framework/host/render_job.h"
#include "framework/render/passes.h"
#include "framework/render/textures.h"

namespace {

// One clip into its input texture; a missing clip gets the transparent 64 x 64 stand-in, or
// nothing, and its pixels are never read.
RenderErrorCode PrepareClip(ChainFrame& f, const InputStage& stage,
                            const InputPrepassStep& prepass, const StageClip& clip, bool missing,
                            int32_t inputRowBytes, uint32_t* input) {
  GlContextSlot* slots = f.slots;
  uint32_t raw = clip.raw;
  // The raw texture is deleted first, so a missing clip's upload never outlives the call.
  if (missing) {
    DeleteFrameTexture(*f.textures, &raw);
    if (!stage.blankMissing) return RenderOk;
    RenderErrorCode code =
        CreateFrameTexture(slots, f.slotIndex, *f.textures, input, 64, 64, f.formatCode, nullptr, 0,
                           GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER);
    if (code == RenderOk) code = ClearTargetPass(slots, f.slotIndex, *input, 64, 64);
    return code;
  }
  if (!prepass.pass)
    return CreateFrameTexture(slots, f.slotIndex, *f.textures, input, f.width, f.height,
                              f.formatCode, clip.pixels, clip.rowBytes, stage.magFilter,
                              stage.minFilter, stage.wrap, stage.wrap);

  RenderErrorCode code = RenderOk;
  // A zero raw id (effect-API path) means the pixels are first uploaded into a nearest-filtered,
  // border-clamped texture for the prepass to sample; on the GPU path raw already holds the
  // upload.
  if (!raw)
    code = CreateFrameTexture(slots, f.slotIndex, *f.textures, &raw, f.width, f.height,
                              f.formatCode, clip.pixels, clip.rowBytes, GL_NEAREST, GL_NEAREST,
                              GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER);
  if (code == RenderOk)
    code = CreateFrameTexture(slots, f.slotIndex, *f.textures, input, f.width, f.height,
                              f.formatCode, nullptr, inputRowBytes, stage.magFilter,
                              stage.minFilter, stage.wrap, stage.wrap);
  if (code == RenderOk)
    code = prepass.pass(slots, f.slotIndex, &slots[f.slotIndex].records[prepass.record], PassDraw,
                        raw, *input, f.width, f.height, f.progress, f.pixelAspect);
  // Deleted whether or not the steps before succeeded.
  DeleteFrameTexture(*f.textures, &raw);
  // Mipmaps come last, from the drawn input.
  if (code == RenderOk && stage.mipmaps) code = GenerateTextureMipmaps(slots, f.slotIndex, *input);
  return code;
}

}  // namespace

// Example: 0x112233 with BlueInRed swaps the outer bytes, giving 0x332211.
int32_t TextureColorWord(const ChainFrame& frame, int32_t word) {
  const std::array<int32_t, 3> c =
      TextureChannels(frame, word >> 16 & 0xFF, word >> 8 & 0xFF, word & 0xFF);
  return c[0] << 16 | c[1] << 8 | c[2];
}

RenderErrorCode PrepareInputs(ChainFrame& frame, const InputStage& stage,
                              const InputPrepassStep& prepass, const StageClip& clipA,
                              const StageClip& clipB, int32_t inputRowBytes) {
  RenderErrorCode code = PrepareClip(frame, stage, prepass, clipA, (frame.flags & MissingA) != 0,
                                     inputRowBytes, &frame.inputA);
  if (code == RenderOk)
    return PrepareClip(frame, stage, prepass, clipB, (frame.flags & MissingB) != 0,
                       inputRowBytes, &frame.inputB);
  // clipB is const, so its id is copied for DeleteFrameTexture, which takes a pointer.
  uint32_t rawB = clipB.raw;
  DeleteFrameTexture(*frame.textures, &rawB);
  return code;
}
