/*
 * Runs the two full-frame shader passes that open and close Lens Blur's chain, and works out the
 * RGB split's per-channel coordinate scales. Each pass keeps its shader texts and uniform
 * locations in one file-level record whose locations start at -1. Its draw callback selects colour
 * attachment 0 of the target, binds the program, samplers and uniforms, and draws one full frame.
 * RunShaderPass runs that callback under the pass's error base.
 */
#include "effects/lens_blur/lens_blur_passes.h"

#include "framework/render/passes.h"
#include "lens_blur_shaders.h"

namespace {

struct LensBlurHighlightMixShaders {
  const char* vertexSource;
  const char* fragmentSource;
  // Each location stays -1 until CachedUniform first looks it up by name.
  GLint tex1, tex0, highlights, blend;  // in the order they are cached
};
LensBlurHighlightMixShaders LensBlurHighlightMixTexts{kFullFrameVert, kLensBlurHighlightMixFrag,
                                                      -1, -1, -1, -1};

struct LensBlurRgbSplitShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint tex2, tex1, tex0, c, c2, cc, cc2, motionBlurSteps, red, green, blue;
};
LensBlurRgbSplitShaders LensBlurRgbSplitTexts{
    kFullFrameVert, kLensBlurRgbSplitFrag, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Both passes call this before glUseProgram, so every draw lands in the target's attachment 0.
void SelectAttachment0(const GlFunctionTable& gl, uint32_t target) {
  const GLenum attachment0 = GL_COLOR_ATTACHMENT0_EXT;
  gl.glDrawBuffers(1, &attachment0);
  AttachTarget(gl, target);
}

}  // namespace

LensBlurChannelScales LensBlurChannelScalesOf(int32_t width, int32_t height, float pixelAspect,
                                              float split) {
  // For example, 1920 x 1080 at pixel aspect 1 and split 1 give A of about 1.778 and s of 0.05.
  // That makes green about (0.9719, 0.95) and blue about (0.9438, 0.9).
  const float A = float(width) * pixelAspect / float(height);
  const float s = float(double(split) * 0.05);
  // Each component formed in double and rounded once.
  const double sx = double(s) / double(A), sy = s;
  // Red is never scaled; green moves one step of s and blue two. Dividing x by A keeps the shift
  // the same in pixels on both axes.
  return {{1.0f, 1.0f},
          {float(1.0 - sx), float(1.0 - sy)},
          {float(1.0 - 2.0 * sx), float(1.0 - 2.0 * sy)}};
}

RenderErrorCode LensBlurHighlightMixPass(GlContextSlot* slots, int32_t slotIndex,
                                         ShaderProgramRecord* program, uint32_t flags,
                                         uint32_t clipA, uint32_t clipB, uint32_t target,
                                         int32_t width, int32_t height, float, float,
                                         float blend, float highlights) {
  LensBlurHighlightMixShaders& u = LensBlurHighlightMixTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t p) {
    SelectAttachment0(gl, target);
    gl.glUseProgram(p);
    // Clip B goes on unit 1 and clip A on unit 0.
    BindSampler(gl, CachedUniform(gl, p, u.tex1, "tex1"), 1, clipB);
    BindSampler(gl, CachedUniform(gl, p, u.tex0, "tex0"), 0, clipA);
    gl.glUniform1f(CachedUniform(gl, p, u.highlights, "highlights"), highlights);
    gl.glUniform1f(CachedUniform(gl, p, u.blend, "blend"), blend);
    DrawFullFrame(width, height, ShadedFrame);
  };
  return RunShaderPass(u, LensBlurHighlightMixPassBase, true, slots, slotIndex, program, flags,
                       draw);
}

RenderErrorCode LensBlurRgbSplitPass(GlContextSlot* slots, int32_t slotIndex,
                                     ShaderProgramRecord* program, uint32_t flags,
                                     uint32_t source, uint32_t target, int32_t width,
                                     int32_t height, float pixelAspect, float highlight,
                                     float split, float steps, bool blueInRed) {
  LensBlurRgbSplitShaders& u = LensBlurRgbSplitTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t p) {
    SelectAttachment0(gl, target);
    gl.glUseProgram(p);
    // The one source is bound on units 0 to 2 under three sampler names.
    BindSampler(gl, CachedUniform(gl, p, u.tex2, "tex2"), 2, source);
    BindSampler(gl, CachedUniform(gl, p, u.tex1, "tex1"), 1, source);
    BindSampler(gl, CachedUniform(gl, p, u.tex0, "tex0"), 0, source);
    const float c = highlight;
    gl.glUniform1f(CachedUniform(gl, p, u.c, "c"), c);
    // c2 = 2c, cc = c squared and cc2 = 2c squared are formed here, cc2 in double and rounded
    // once. For example, c of 0.5 gives 1, 0.25 and 0.5.
    gl.glUniform1f(CachedUniform(gl, p, u.c2, "c2"), float(2.0 * double(c)));
    gl.glUniform1f(CachedUniform(gl, p, u.cc, "cc"), c * c);
    gl.glUniform1f(CachedUniform(gl, p, u.cc2, "cc2"), float(double(c) * (2.0 * double(c))));
    // steps is the last bokeh stage's weight total; the shader gets it because that stage arrives
    // unresolved.
    gl.glUniform1f(CachedUniform(gl, p, u.motionBlurSteps, "MotionBlurSteps"), steps);
    LensBlurChannelScales scales = LensBlurChannelScalesOf(width, height, pixelAspect, split);
    // Only red's and blue's scales trade places under blueInRed; green keeps its own.
    const float* first = blueInRed ? scales.blue : scales.red;
    const float* third = blueInRed ? scales.red : scales.blue;
    gl.glUniform2f(CachedUniform(gl, p, u.red, "red"), first[0], first[1]);
    gl.glUniform2f(CachedUniform(gl, p, u.green, "green"), scales.green[0], scales.green[1]);
    gl.glUniform2f(CachedUniform(gl, p, u.blue, "blue"), third[0], third[1]);
    DrawFullFrame(width, height, ShadedFrame);
  };
  return RunShaderPass(u, LensBlurRgbSplitPassBase, true, slots, slotIndex, program, flags, draw);
}
