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
    DrawPrepassFrame(width, height, GL_COLOR_BUFFER_BIT);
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
    SetNeighbourOffsets(gl, p, width, height);
    BindSampler(gl, CachedUniform(gl, p, shaders.tex0, "tex0"), 0, source);
    gl.glUniform1f(CachedUniform(gl, p, shaders.screenratio, "screenratio"),
                   float(width) * progress / float(height));
    DrawPrepassFrame(width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, true);
  return RenderOk;
}
