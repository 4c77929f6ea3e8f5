/*
 * Two passes built on the same slot machinery as the mesh pass. The streak pass sets its uniforms
 * and draws the strip mesh once, through the shared Begin/Draw/End strip calls, at
 * StretchWipeStreakTime. The exposure pass binds the resolved frame and the blurred streaks and
 * draws one full frame. Each pass hands its shader texts and cached uniform locations, held in a
 * file-scope object, to RunShaderPass, which calls the draw lambda with the program.
 */
#include "effects/stretch_wipe/stretch_wipe_passes.h"

#include <cmath>

#include "effects/stretch_wipe/stretch_wipe_mesh.h"
#include "framework/render/passes.h"
#include "stretch_wipe_shaders.h"

namespace {

// The streak program reads a single texture, so unlike the mesh pass it has no tex1 and no stretch
// uniform.
struct StreakPassShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint timev;
  GLint sinAngle;
  GLint cosAngle;
  GLint myratio;
  GLint feather;
  GLint tex0;
};
StreakPassShaders StreakPassTexts{kStretchWipeStreakVert, kStretchWipeStreakFrag, -1, -1, -1,
                                  -1, -1, -1};

struct ExposurePassShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint exposure;
  GLint tex1;
  GLint tex0;
};
ExposurePassShaders ExposurePassTexts{kFullFrameVert, kStretchWipeExposureFrag, -1, -1, -1};

// Far plane 2048, smooth shading and a white current colour; blending, culling and the depth test
// stay as they are.
constexpr FullFrameDraw ExposureFrame{2048.0, FrameSmoothShading | FrameWhiteColour,
                                      GL_COLOR_BUFFER_BIT};

}  // namespace

RenderErrorCode StretchWipeStreakPass(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t source, uint32_t target, int32_t width,
                                      int32_t height, float pixelAspect, float blurAmount,
                                      int32_t strips, int32_t cells, float progress,
                                      uint32_t* vertexBuffer, uint32_t* indexBuffer,
                                      float feather, float angle) {
  StreakPassShaders& sh = StreakPassTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    const float myratio = float(width) * pixelAspect / float(height);
    // timev is only looked up here; StretchWipeDrawStrips uploads it before each strip.
    const GLint timev = CachedUniform(gl, prog, sh.timev, "timev");
    gl.glUniform1f(CachedUniform(gl, prog, sh.sinAngle, "SinAngle"), std::sin(angle));
    gl.glUniform1f(CachedUniform(gl, prog, sh.cosAngle, "CosAngle"), std::cos(angle));
    gl.glUniform1f(CachedUniform(gl, prog, sh.myratio, "myratio"), myratio);
    gl.glUniform1f(CachedUniform(gl, prog, sh.feather, "feather"), feather);
    BindSampler(gl, CachedUniform(gl, prog, sh.tex0, "tex0"), 0, source);

    StretchWipeBeginStrips(gl, width, height, myratio, *vertexBuffer, *indexBuffer);
    // One time serves the whole draw. At p = 0.5 and m = 0.8, s = 0.024 and the time is 0.5 +
    // 0.012 = 0.512, the middle of the mesh pass's samples.
    StretchWipeDrawStrips(gl, timev, StretchWipeStreakTime(progress, blurAmount), strips, cells);
    StretchWipeEndStrips(gl);
  };
  return RunShaderPass(sh, StretchWipeStreakPassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode StretchWipeExposurePass(GlContextSlot* slots, int32_t slotIndex,
                                        ShaderProgramRecord* program, uint32_t flags,
                                        uint32_t sharp, uint32_t streaks, uint32_t target,
                                        int32_t width, int32_t height, float, float,
                                        float exposureAmount) {
  ExposurePassShaders& sh = ExposurePassTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    // This pass does not go through StretchWipeBeginStrips, so it sets the full-frame viewport
    // itself.
    glViewport(0, 0, width, height);
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    // Exposure 10 gives an exposureAmount of 0.1 and a uniform of 4; the full 100 gives 40.
    gl.glUniform1f(CachedUniform(gl, prog, sh.exposure, "exposure"),
                   exposureAmount * StretchWipeExposureScale);
    // Unit 0 stays active.
    BindSampler(gl, CachedUniform(gl, prog, sh.tex1, "tex1"), 1, streaks);
    // streaks is bound to unit 1 first and sharp to unit 0 last, so unit 0 is the active unit when
    // DrawFullFrame runs.
    BindSampler(gl, CachedUniform(gl, prog, sh.tex0, "tex0"), 0, sharp);
    DrawFullFrame(width, height, ExposureFrame);
  };
  return RunShaderPass(sh, StretchWipeExposurePassBase, true, slots, slotIndex, program, flags,
                       draw);
}
