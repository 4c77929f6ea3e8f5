/*
 * Binds the framework's resolve routine to the alternative motion-blur fragment shader. The pass
 * forwards its arguments to RunResolvePass, wrapping the one source in a list and passing
 * `samples` last. RunResolvePass reports failures from MotionBlurResolveAltPassBase.
 */
#include "effects/common/motion_blur_resolve_alt.h"

#include "framework/render/passes.h"
#include "motion_blur_resolve_alt_shaders.h"

namespace {

// The framework resolve's frame, with the viewport set before the target is attached.
constexpr ResolveFrame MotionBlurResolveAltFrame{"MotionBlurSteps", true, ResolveFrameDraw, false};

// One shader pair: the full-frame vertex text and the alternative fragment text.
ResolveShaders<1> MotionBlurResolveAltTexts{kFullFrameVert, kMotionBlurResolveAltFrag};

}  // namespace

RenderErrorCode MotionBlurResolveAltPass(GlContextSlot* slots, int32_t slotIndex,
                                         ShaderProgramRecord* program, uint32_t flags,
                                         uint32_t source, uint32_t target, int32_t width,
                                         int32_t height, float, float, float samples) {
  return RunResolvePass(MotionBlurResolveAltTexts, MotionBlurResolveAltFrame,
                        MotionBlurResolveAltPassBase, slots, slotIndex, program, flags, {source},
                        target, width, height, samples);
}
