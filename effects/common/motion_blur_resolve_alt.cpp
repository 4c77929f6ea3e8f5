#include "effects/common/motion_blur_resolve_alt.h"

#include "framework/render/passes.h"
#include "motion_blur_resolve_alt_shaders.h"

// The framework's full-frame vertex text, stored once in the render engine: the pass keeps the
// text of the resolve whose frame it shares.
extern const char kFullFrameVert[];

namespace {

struct MotionBlurResolveAltShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint motionBlurSteps;
  GLint tex0;
};
MotionBlurResolveAltShaders MotionBlurResolveAltTexts{kFullFrameVert, kMotionBlurResolveAltFrag,
                                                      -1, -1};

}  // namespace

RenderErrorCode MotionBlurResolveAltPass(GlContextSlot* slots, int32_t slotIndex,
                                         ShaderProgramRecord* program, uint32_t flags,
                                         uint32_t source, uint32_t target, int32_t width,
                                         int32_t height, float, float, float samples) {
  MotionBlurResolveAltShaders& shaders = MotionBlurResolveAltTexts;
  if (RenderErrorCode code =
          BuildIfAsked(slots, slotIndex, program, flags, shaders, MotionBlurResolveAltPassBase))
    return code;
  const GlFunctionTable& gl = slots[slotIndex].functions;
  if (flags & PassDraw) {
    glViewport(0, 0, width, height);
    AttachTarget(gl, target);
    const uint32_t prog = program->program;
    gl.glUseProgram(prog);
    gl.glUniform1f(CachedUniform(gl, prog, shaders.motionBlurSteps, "MotionBlurSteps"), samples);
    BindSampler(gl, CachedUniform(gl, prog, shaders.tex0, "tex0"), 0, source);
    DrawResolveFrame(width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The program in use stays as it is.
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, false);
  return RenderOk;
}
