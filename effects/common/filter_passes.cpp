#include "effects/common/filter_passes.h"

#include "filter_pass_shaders.h"
#include "framework/render/passes.h"

// The framework's full-frame vertex text, stored once in the render engine: both passes draw
// the framework's quad and keep its text, as the frames they reuse do.
extern const char kFullFrameVert[];

namespace {

struct InputCopyShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint tex0;
};
InputCopyShaders InputCopyTexts{kFullFrameVert, kInputCopyFrag, -1};

struct Filter3x3Shaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint resolution;
  GLint tex0;
  GLint screenratio;
};
Filter3x3Shaders Filter3x3Texts{kFullFrameVert, kFilter3x3Frag, -1, -1, -1};

// The frame of both passes after their uniforms: far plane 200, smooth shading, the cleared
// target, the quad, and the depth test off afterwards. Blending stays as the caller set it.
void DrawFrame(int32_t width, int32_t height, GLbitfield clearMask) {
  SetFullFrameProjection(width, height, 200.0);
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(clearMask);
  DrawFullFrameQuad();
  glFlush();
  glDisable(GL_DEPTH_TEST);
}

}  // namespace

RenderErrorCode InputCopyPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t target, int32_t width, int32_t height) {
  InputCopyShaders& shaders = InputCopyTexts;
  if (RenderErrorCode code =
          BuildIfAsked(slots, slotIndex, program, flags, shaders, InputCopyPassBase))
    return code;
  const GlFunctionTable& gl = slots[slotIndex].functions;
  if (flags & PassDraw) {
    AttachTarget(gl, target);
    gl.glUseProgram(program->program);
    BindSampler(gl, CachedUniform(gl, program->program, shaders.tex0, "tex0"), 0, source);
    DrawFrame(width, height, GL_COLOR_BUFFER_BIT);
  }
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, true);
  return RenderOk;
}

RenderErrorCode Filter3x3Pass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                              uint32_t target, int32_t width, int32_t height, float progress,
                              float) {
  Filter3x3Shaders& shaders = Filter3x3Texts;
  if (RenderErrorCode code =
          BuildIfAsked(slots, slotIndex, program, flags, shaders, Filter3x3PassBase))
    return code;
  const GlFunctionTable& gl = slots[slotIndex].functions;
  if (flags & PassDraw) {
    AttachTarget(gl, target);
    gl.glUseProgram(program->program);
    const uint32_t p = program->program;
    gl.glUniform2f(CachedUniform(gl, p, shaders.resolution, "resolution"), float(width),
                   float(height));
    // The centre texel and its eight neighbours, one texel apart; the names are numbered, so
    // they are looked up on every draw.
    const float dx = float(1.0 / double(float(width)));
    const float dy = float(1.0 / double(float(height)));
    const float offsets[9][2] = {{0, 0},   {dx, dy},  {dx, 0},  {dx, -dy}, {0, dy},
                                 {0, -dy}, {-dx, dy}, {-dx, 0}, {-dx, -dy}};
    char name[] = "addcoord1";
    for (int i = 0; i < 9; ++i) {
      name[8] = char('1' + i);
      gl.glUniform2f(gl.glGetUniformLocation(p, name), offsets[i][0], offsets[i][1]);
    }
    BindSampler(gl, CachedUniform(gl, p, shaders.tex0, "tex0"), 0, source);
    gl.glUniform1f(CachedUniform(gl, p, shaders.screenratio, "screenratio"),
                   float(width) * progress / float(height));
    DrawFrame(width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, true);
  return RenderOk;
}
