#include "effects/common/filter_passes.h"

#include "filter_pass_shaders.h"
#include "framework/render/passes.h"

namespace {

CopyFrameShaders InputCopyTexts{kFullFrameVert, kInputCopyFrag};
PrepassFrameShaders Filter3x3Texts{kFullFrameVert, kFilter3x3Frag};

}  // namespace

RenderErrorCode InputCopyPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t target, int32_t width, int32_t height) {
  return RunCopyFramePass(InputCopyTexts, InputCopyPassBase, slots, slotIndex, program, flags,
                          source, target, width, height);
}

RenderErrorCode Filter3x3Pass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t target, int32_t width, int32_t height, float progress,
                              float pixelAspect) {
  return RunInputPrepassWithRatioFrame(Filter3x3Texts, Filter3x3PassBase, slots, slotIndex,
                                       program, flags, source, target, width, height, progress,
                                       pixelAspect);
}
