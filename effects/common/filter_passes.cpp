/*
 * Defines the three shared filter passes, each tied to its own shader texts and error base.
 * InputCopyPass and Filter3x3Pass hand their texts to the framework's copy-frame and input-prepass
 * runners. Soften3x3Pass supplies its own draw callback to RunShaderPass. That callback binds the
 * source, sets the texel size, strength and premultiplied flag, and draws the full frame.
 */
#include "effects/common/filter_passes.h"

#include "filter_pass_shaders.h"
#include "framework/render/passes.h"

namespace {

CopyFrameShaders InputCopyTexts{kFullFrameVert, kInputCopyFrag};
PrepassFrameShaders Filter3x3Texts{kFullFrameVert, kFilter3x3Frag};

// The shader texts plus this pass's uniform locations, kept in one file-scope record shared by
// every call of Soften3x3Pass.
struct Soften3x3Shaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint tex0, texel, strength, premultiplied;  // in the order they are cached
};
// Each location starts at -1 and is passed by reference to CachedUniform.
Soften3x3Shaders Soften3x3Texts{kFullFrameVert, kSoften3x3Frag, -1, -1, -1, -1};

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

RenderErrorCode Soften3x3Pass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t target, int32_t width, int32_t height, float strength,
                              bool premultiplied) {
  Soften3x3Shaders& u = Soften3x3Texts;
  return RunShaderPass(u, Soften3x3PassBase, true, slots, slotIndex, program, flags,
                       [&](const GlFunctionTable& gl, uint32_t p) {
                         AttachTarget(gl, target);
                         // The program must be current before the glUniform calls below, since
                         // they set uniforms on the program in use.
                         gl.glUseProgram(p);
                         BindSampler(gl, CachedUniform(gl, p, u.tex0, "tex0"), 0, source);
                         // One texel's step in texture coordinates, e.g. 1/1920 across a 1920-wide
                         // frame.
                         gl.glUniform2f(CachedUniform(gl, p, u.texel, "texel"),
                                        1.0f / float(width), 1.0f / float(height));
                         gl.glUniform1f(CachedUniform(gl, p, u.strength, "strength"), strength);
                         gl.glUniform1i(CachedUniform(gl, p, u.premultiplied, "premultiplied"),
                                        premultiplied ? 1 : 0);
                         DrawFullFrame(width, height, CopyFrame);
                       });
}

// Peaks at 1 when progress is 0.5 and is 0 at both ends; progress 0.25 gives 0.75.
float Soften3x3Strength(float progress) { return 4.0f * progress * (1.0f - progress); }
