#include "framework/render/passes.h"

#include <cstdlib>
#include <cstring>

#include "framework/render/shader_text.h"
#include "framework_shaders.h"

namespace {

// Size of the info-log buffer handed to GL; the record's log has room for more.
constexpr GLsizei InfoLogLimit = 250;

// Reads a shader's info log and compile status into the record; true when it compiled.
bool ShaderCompiled(const GlFunctionTable& gl, uint32_t shader, ShaderProgramRecord* program) {
  gl.glGetShaderInfoLog(shader, InfoLogLimit, &program->status, program->log);
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &program->status);
  return program->status == 1;
}

}  // namespace

RenderErrorCode BuildPassProgram(GlContextSlot* slots, int32_t slotIndex,
                                 ShaderProgramRecord* program, const char* storedVertex,
                                 const char* storedFragment, RenderErrorCode errorBase) {
  const GlFunctionTable& gl = slots[slotIndex].functions;
  // Ten bytes of slack beyond each text, as the stored texts were always measured.
  const size_t fragmentSize = std::strlen(storedFragment) + 10;
  const size_t vertexSize = std::strlen(storedVertex) + 10;
  char* fragmentText = static_cast<char*>(std::malloc(fragmentSize));
  if (!fragmentText) return errorBase + NoMemoryForFragmentText;
  char* vertexText = static_cast<char*>(std::malloc(vertexSize));
  if (!vertexText) {
    std::free(fragmentText);
    return errorBase + NoMemoryForVertexText;
  }
  UnscrambleShaderText(storedFragment, fragmentText, fragmentSize);
  UnscrambleShaderText(storedVertex, vertexText, vertexSize);

  program->vertexShader = gl.glCreateShader(GL_VERTEX_SHADER);
  program->fragmentShader = gl.glCreateShader(GL_FRAGMENT_SHADER);
  const GLchar* vertexSource = vertexText;
  const GLchar* fragmentSource = fragmentText;
  gl.glShaderSource(program->vertexShader, 1, &vertexSource, nullptr);
  gl.glShaderSource(program->fragmentShader, 1, &fragmentSource, nullptr);
  gl.glCompileShader(program->vertexShader);
  gl.glCompileShader(program->fragmentShader);
  std::free(fragmentText);
  std::free(vertexText);

  if (!ShaderCompiled(gl, program->vertexShader, program))
    return errorBase + VertexShaderNotCompiled;
  if (!ShaderCompiled(gl, program->fragmentShader, program))
    return errorBase + FragmentShaderNotCompiled;

  program->program = gl.glCreateProgram();
  gl.glAttachShader(program->program, program->vertexShader);
  gl.glAttachShader(program->program, program->fragmentShader);
  gl.glLinkProgram(program->program);
  gl.glGetProgramiv(program->program, GL_LINK_STATUS, &program->status);
  if (program->status != 1) return errorBase + ProgramNotLinked;
  return RenderOk;
}

void DestroyPassProgram(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                        bool releaseProgram) {
  const GlFunctionTable& gl = slots[slotIndex].functions;
  if (releaseProgram) gl.glUseProgram(0);
  gl.glDetachShader(program->program, program->fragmentShader);
  gl.glDetachShader(program->program, program->vertexShader);
  gl.glDeleteShader(program->fragmentShader);
  gl.glDeleteShader(program->vertexShader);
  gl.glDeleteProgram(program->program);
}

void SetNeighbourOffsets(const GlFunctionTable& gl, uint32_t program, int32_t width,
                         int32_t height) {
  const float dx = float(1.0 / double(float(width)));
  const float dy = float(1.0 / double(float(height)));
  const float offsets[9][2] = {{0, 0},   {dx, dy},  {dx, 0},  {dx, -dy}, {0, dy},
                               {0, -dy}, {-dx, dy}, {-dx, 0}, {-dx, -dy}};
  char name[] = "addcoord1";
  for (int i = 0; i < 9; ++i) {
    name[8] = char('1' + i);
    gl.glUniform2f(gl.glGetUniformLocation(program, name), offsets[i][0], offsets[i][1]);
  }
}

GLint CachedUniform(const GlFunctionTable& gl, uint32_t program, GLint& cached, const char* name) {
  if (cached < 0) cached = gl.glGetUniformLocation(program, name);
  return cached;
}

void BindSampler(const GlFunctionTable& gl, GLint location, int unit, uint32_t texture) {
  gl.glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  gl.glUniform1i(location, unit);
}

void AttachTarget(const GlFunctionTable& gl, uint32_t target) {
  gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target,
                               0);
}

void SetPerspectiveView(int32_t width, int32_t height, double aspect, double nearPlane,
                        double farPlane) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, width, height);
  gluPerspective(90.0, aspect, nearPlane, farPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void SetFullFrameProjection(int32_t width, int32_t height, double farPlane) {
  SetPerspectiveView(width, height, 1.0, 1.0, farPlane);
}

void DrawPrepassFrame(int32_t width, int32_t height, GLbitfield clearMask) {
  SetFullFrameProjection(width, height, 200.0);
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(clearMask);
  DrawFullFrameQuad();
  glFlush();
  glDisable(GL_DEPTH_TEST);
}

void DrawResolveFrame(int32_t width, int32_t height, GLbitfield clearMask) {
  SetFullFrameProjection(width, height, 2048.0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(clearMask);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  DrawFullFrameQuad();
  glFlush();
}

void EnableAdditiveBlending(const GlFunctionTable& gl) {
  glEnable(GL_BLEND);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
  gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
}

void DrawFullFrameQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-1.0f, -1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(1.0f, 1.0f, -1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-1.0f, 1.0f, -1.0f);
  glEnd();
}

RenderErrorCode ClearTargetPass(GlContextSlot* slots, int32_t slotIndex, uint32_t target,
                                int32_t width, int32_t height) {
  AttachTarget(slots[slotIndex].functions, target);
  SetFullFrameProjection(width, height, 2048.0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFlush();
  return RenderOk;
}

namespace {

struct MotionBlurResolveShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint motionBlurSteps;
  GLint tex0;
};
MotionBlurResolveShaders MotionBlurResolveTexts{kFullFrameVert, kMotionBlurResolveFrag, -1, -1};

struct InputPrepassShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint resolution;
  GLint tex0;
};
InputPrepassShaders InputPrepassTexts{kFullFrameVert, kInputPrepassFrag, -1, -1};

struct InputPrepassWithRatioShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint resolution;
  GLint tex0;
  GLint screenratio;
};
InputPrepassWithRatioShaders InputPrepassWithRatioTexts{kFullFrameVert, kInputPrepassFrag, -1, -1,
                                                        -1};

struct CopyPassShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint tex0;
};
CopyPassShaders CopyPassTexts{kFullFrameVert, kCopyPassFrag, -1};

// The prepass frame's uniforms: the target size, the centre texel and its eight neighbours
// (looked up by name on every draw), then the source on unit 0.
template <typename Shaders>
void SetPrepassUniforms(const GlFunctionTable& gl, uint32_t program, Shaders& shaders,
                        uint32_t source, int32_t width, int32_t height) {
  gl.glUniform2f(CachedUniform(gl, program, shaders.resolution, "resolution"), float(width),
                 float(height));
  SetNeighbourOffsets(gl, program, width, height);
  BindSampler(gl, CachedUniform(gl, program, shaders.tex0, "tex0"), 0, source);
}

}  // namespace

RenderErrorCode MotionBlurResolvePass(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t source, uint32_t target, int32_t width,
                                      int32_t height, float, float, float sampleCount) {
  MotionBlurResolveShaders& shaders = MotionBlurResolveTexts;
  if (RenderErrorCode code =
          BuildIfAsked(slots, slotIndex, program, flags, shaders, MotionBlurResolvePassBase))
    return code;
  const GlFunctionTable& gl = slots[slotIndex].functions;
  if (flags & PassDraw) {
    AttachTarget(gl, target);
    gl.glUseProgram(program->program);
    gl.glUniform1f(CachedUniform(gl, program->program, shaders.motionBlurSteps, "MotionBlurSteps"),
                   sampleCount);
    BindSampler(gl, CachedUniform(gl, program->program, shaders.tex0, "tex0"), 0, source);
    DrawResolveFrame(width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The resolve's program stays current when it is destroyed.
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, false);
  return RenderOk;
}

RenderErrorCode InputPrepass(GlContextSlot* slots, int32_t slotIndex,
                             ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                             uint32_t target, int32_t width, int32_t height) {
  InputPrepassShaders& shaders = InputPrepassTexts;
  if (RenderErrorCode code =
          BuildIfAsked(slots, slotIndex, program, flags, shaders, InputPrepassBase))
    return code;
  const GlFunctionTable& gl = slots[slotIndex].functions;
  if (flags & PassDraw) {
    AttachTarget(gl, target);
    gl.glUseProgram(program->program);
    SetPrepassUniforms(gl, program->program, shaders, source, width, height);
    DrawPrepassFrame(width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, true);
  return RenderOk;
}

RenderErrorCode InputPrepassWithRatio(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t source, uint32_t target, int32_t width,
                                      int32_t height, float progress, float) {
  InputPrepassWithRatioShaders& shaders = InputPrepassWithRatioTexts;
  if (RenderErrorCode code =
          BuildIfAsked(slots, slotIndex, program, flags, shaders, InputPrepassWithRatioBase))
    return code;
  const GlFunctionTable& gl = slots[slotIndex].functions;
  if (flags & PassDraw) {
    AttachTarget(gl, target);
    gl.glUseProgram(program->program);
    SetPrepassUniforms(gl, program->program, shaders, source, width, height);
    const float screenratio = float(width) * progress / float(height);
    gl.glUniform1f(CachedUniform(gl, program->program, shaders.screenratio, "screenratio"),
                   screenratio);
    DrawPrepassFrame(width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (flags & PassDestroy) DestroyPassProgram(slots, slotIndex, program, true);
  return RenderOk;
}

RenderErrorCode CopyPass(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                         uint32_t flags, uint32_t source, uint32_t target, int32_t width,
                         int32_t height) {
  CopyPassShaders& shaders = CopyPassTexts;
  if (RenderErrorCode code =
          BuildIfAsked(slots, slotIndex, program, flags, shaders, CopyPassBase))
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
