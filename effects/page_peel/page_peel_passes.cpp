/*
 * Runs the three passes that finish a Voda Vede frame, using the framework's shared pass runners.
 * The mask and the directional blur only hand their shader texts to the framework's resolve runner
 * and directional-blur runner. The composite sets its own uniforms inside a draw callback that
 * RunShaderPass runs with the record's program. The chain calls them in a fixed order: the mask
 * once, the blur four times, then the composite, each drawing one full-frame quad into the target
 * it is given. The shader-text records are file-wide and shared by every slot, and their uniform
 * locations start at -1 for CachedUniform to fill.
 */
#include "effects/page_peel/page_peel_passes.h"

#include "effects/common/directional_blur.h"
#include "framework/render/passes.h"
#include "page_peel_shaders.h"

namespace {

// The full-frame draw of the mask and the composite: no state of their own (the page pass has
// left blending, depth testing and culling off), the colour cleared, one quad.
constexpr FullFrameDraw PagePeelFrame{2048.0, 0, GL_COLOR_BUFFER_BIT};

// The mask's resolve settings: the uniform name MotionBlurSamples and the same full-frame draw the
// composite uses.
constexpr ResolveFrame PagePeelMaskFrame{"MotionBlurSamples", true, PagePeelFrame, false};
// One source texture, read through the shared full-frame vertex shader.
ResolveShaders<1> PagePeelMotionBlurTexts{kFullFrameVert, kPagePeelMaskFrag};

// The composite's shader texts and its six uniform locations, each -1 until CachedUniform first
// looks it up.
struct PagePeelCompositeShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint motionBlurSteps, opacity, shadow, tex3, tex2, tex1;
};
PagePeelCompositeShaders PagePeelCompositeTexts{
    kFullFrameVert, kPagePeelCompositeFrag, -1, -1, -1, -1, -1, -1};

// Only the fragment shader is Voda Vede's own; the rest of the blur is the shared 15-tap pass.
PrepassFrameShaders PagePeelDirectionalBlurTexts{kFullFrameVert, kPagePeelBlurFrag};

}  // namespace

RenderErrorCode PagePeelMotionBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                       ShaderProgramRecord* program, uint32_t flags,
                                       uint32_t source, uint32_t target, int32_t width,
                                       int32_t height, float, float, float samples) {
  // The back run's summed target is the resolve's only input, and `samples` goes to the resolve
  // with it.
  return RunResolvePass(PagePeelMotionBlurTexts, PagePeelMaskFrame, PagePeelMotionBlurPassBase,
                        slots, slotIndex, program, flags, {source}, target, width, height,
                        samples);
}

RenderErrorCode PagePeelDirectionalBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                            ShaderProgramRecord* program, uint32_t flags,
                                            uint32_t source, uint32_t target, int32_t width,
                                            int32_t height, float pixelAspect, float progress,
                                            float angle, float strength, float shift) {
  return RunDirectionalBlurPass(PagePeelDirectionalBlurTexts, slots, slotIndex, program, flags,
                                source, target, width, height, pixelAspect, progress, angle,
                                strength, shift);
}

RenderErrorCode PagePeelCompositePass(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t scene, uint32_t mask, uint32_t back,
                                      uint32_t target, int32_t width, int32_t height, float,
                                      float, float opacity, float shadow, int32_t sampleCount) {
  PagePeelCompositeShaders& u = PagePeelCompositeTexts;
  // Attaches the target, sets the three scalars, binds back, mask and scene to units 3, 2 and 1,
  // then draws one cleared quad.
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    glViewport(0, 0, width, height);
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    // The number of samples summed in scene and back, so the shader can turn both sums into means;
    // it is passed as a float uniform.
    gl.glUniform1f(CachedUniform(gl, prog, u.motionBlurSteps, "MotionBlurSteps"),
                   float(sampleCount));
    gl.glUniform1f(CachedUniform(gl, prog, u.opacity, "opacity"), opacity);
    gl.glUniform1f(CachedUniform(gl, prog, u.shadow, "shadow"), shadow);
    // Each texture gets its own unit, matching its sampler's name: tex3 back, tex2 mask, tex1
    // scene.
    BindSampler(gl, CachedUniform(gl, prog, u.tex3, "tex3"), 3, back);
    BindSampler(gl, CachedUniform(gl, prog, u.tex2, "tex2"), 2, mask);
    BindSampler(gl, CachedUniform(gl, prog, u.tex1, "tex1"), 1, scene);
    // Unit 0 is left active with the scene bound, for whatever draws next.
    gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene);
    DrawFullFrame(width, height, PagePeelFrame);
  };
  // Errors from building or drawing are reported against PagePeelCompositePassBase.
  return RunShaderPass(u, PagePeelCompositePassBase, false, slots, slotIndex, program, flags, draw);
}
