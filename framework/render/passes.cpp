/*
 * Builds, runs and tears down the full-frame shader passes, and holds the GL helpers they share.
 * BuildPassProgram turns stored shader texts into a linked program kept in a ShaderProgramRecord,
 * and DestroyPassProgram undoes it. Each Run*Pass runner hands RunShaderPass a draw lambda. The
 * lambda attaches the target texture, makes the program current, sets uniforms through locations
 * cached in the pass's text record, and draws one quad that the 90-degree projection stretches
 * over the viewport. The public passes at the end pick a static text record and an error base,
 * then forward to those runners.
 */
#include "framework/render/passes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/render/shader_text.h"
#include "framework_shaders.h"

namespace {

// Size of the info-log buffer handed to GL; the record's log has room for more.
constexpr GLsizei InfoLogLimit = 250;

// Reads a shader's info log and compile status into the record; true when it compiled.
bool ShaderCompiled(const GlFunctionTable& gl, uint32_t shader, ShaderProgramRecord* program) {
  // The log, at most 250 characters, lands in program->log. status is then overwritten with the
  // compile status, which is 1 (GL_TRUE) on success.
  gl.glGetShaderInfoLog(shader, InfoLogLimit, &program->status, program->log);
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &program->status);
  return program->status == 1;
}

// The input prepasses' offsets: the centre texel and its eight neighbours.
constexpr int NeighbourCount = 9;
struct NeighbourOffsets {
  float offsets[NeighbourCount][2];
};
NeighbourOffsets NeighbourOffsetsOf(int32_t width, int32_t height) {
  // dx and dy are one texel in texture coordinates; width 1920 gives dx of about 0.00052.
  const float dx = float(1.0 / double(float(width)));
  const float dy = float(1.0 / double(float(height)));
  // Order is the centre, then the +x column, the two vertical neighbours, then the -x column;
  // entry i becomes uniform addcoord(i + 1).
  return {{{0, 0}, {dx, dy}, {dx, 0}, {dx, -dy}, {0, dy}, {0, -dy}, {-dx, dy}, {-dx, 0},
           {-dx, -dy}}};
}

}  // namespace

RenderErrorCode BuildPassProgram(GlContextSlot* slots, int32_t slotIndex,
                                 ShaderProgramRecord* program, const char* storedVertex,
                                 const char* storedFragment, RenderErrorCode errorBase) {
  const GlFunctionTable& gl = slots[slotIndex].functions;
  // Each buffer is the text's length plus ten bytes, the size the passes have always allocated;
  // the text and its closing NUL need only one byte more than the length.
  const size_t fragmentSize = std::strlen(storedFragment) + 10;
  const size_t vertexSize = std::strlen(storedVertex) + 10;
  char* fragmentText = static_cast<char*>(std::malloc(fragmentSize));
  // The fragment buffer is allocated first, so its failure needs no cleanup and the vertex failure
  // frees only that buffer.
  if (!fragmentText) return errorBase + NoMemoryForFragmentText;
  char* vertexText = static_cast<char*>(std::malloc(vertexSize));
  if (!vertexText) {
    std::free(fragmentText);
    return errorBase + NoMemoryForVertexText;
  }
  // The compiled source is the unscrambled copy in each buffer, written within that buffer's size.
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
  // GL copies the source during glShaderSource, so both text buffers can be freed once compiling
  // has been issued.
  std::free(fragmentText);
  std::free(vertexText);

  // The vertex shader is checked first. On either failure the shader ids stay in the record and no
  // program is created.
  if (!ShaderCompiled(gl, program->vertexShader, program))
    return errorBase + VertexShaderNotCompiled;
  if (!ShaderCompiled(gl, program->fragmentShader, program))
    return errorBase + FragmentShaderNotCompiled;

  // Linking happens only once both shaders compiled; status 1 is GL_TRUE.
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
  // A program that is still current is only flagged by glDeleteProgram; unbinding it first lets
  // the delete take effect now.
  if (releaseProgram) gl.glUseProgram(0);
  // Shaders are detached before deletion, so deleting them frees them instead of leaving them
  // flagged while attached.
  gl.glDetachShader(program->program, program->fragmentShader);
  gl.glDetachShader(program->program, program->vertexShader);
  gl.glDeleteShader(program->fragmentShader);
  gl.glDeleteShader(program->vertexShader);
  gl.glDeleteProgram(program->program);
}

GLint CachedUniform(const GlFunctionTable& gl, uint32_t program, GLint& cached, const char* name) {
  // A negative cache triggers a lookup. A name the program lacks yields -1 again, so it is looked
  // up on every call.
  if (cached < 0) cached = gl.glGetUniformLocation(program, name);
  return cached;
}

void BindSampler(const GlFunctionTable& gl, GLint location, int unit, uint32_t texture) {
  // glUniform1i acts on the current program, so callers make the program current first, as every
  // runner here does.
  gl.glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  gl.glUniform1i(location, unit);
}

void AttachTarget(const GlFunctionTable& gl, uint32_t target) {
  // Attaches mip level 0 of the texture to colour attachment 0 of the bound framebuffer; a target
  // of 0 detaches it.
  gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target,
                               0);
}

void SetPerspectiveView(int32_t width, int32_t height, double aspect, double nearPlane,
                        double farPlane) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, width, height);
  // A 90-degree field of view puts the visible half-height at exactly 1 at distance 1, which is
  // where z = -1 lies.
  gluPerspective(90.0, aspect, nearPlane, farPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void SetFullFrameProjection(int32_t width, int32_t height, double farPlane) {
  // Aspect 1 keeps the half-width at 1 as well, so a quad from -1 to 1 at z = -1 covers the
  // viewport whatever its pixel size.
  SetPerspectiveView(width, height, 1.0, 1.0, farPlane);
}

void EnableAdditiveBlending(const GlFunctionTable& gl) {
  glEnable(GL_BLEND);
  // Source and destination are both weighted one in colour and alpha, so each draw adds onto what
  // the target already holds.
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
  gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
}

void DrawFullFrameQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  // Texture corner (0, 0) goes to the bottom-left of the view, so the source maps upright onto the
  // target.
  glVertex3f(-1.0f, -1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(1.0f, -1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(1.0f, 1.0f, -1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-1.0f, 1.0f, -1.0f);
  glEnd();
}

void DrawMultiTexturedQuad(const GlFunctionTable& gl, float halfWidth, float halfHeight,
                           int units) {
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBegin(GL_QUADS);
  for (const auto& c : corners) {
    // Every unit from 0 to units - 1 gets the same corner coordinate.
    for (int unit = 0; unit < units; ++unit)
      gl.glMultiTexCoord2f(GL_TEXTURE0 + unit, c[0], c[1]);
    // Coordinate 0 picks -half and 1 picks +half; for example, halfWidth 1 gives x -1 and 1, as in
    // DrawFullFrameQuad.
    glVertex3f(c[0] != 0 ? halfWidth : -halfWidth, c[1] != 0 ? halfHeight : -halfHeight, -1.0f);
  }
  glEnd();
}

void BeginFullFrame(int32_t width, int32_t height, const FullFrameDraw& draw, double aspect) {
  SetPerspectiveView(width, height, aspect, 1.0, draw.farPlane);
  // Each bit of draw.state switches one group of state; unset bits leave the current state as it
  // was.
  if (draw.state & FrameSmoothShading) glShadeModel(GL_SMOOTH);
  if (draw.state & FrameStatesOff) {
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
  }
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // Clears the buffers named in draw.clearMask to transparent black.
  glClear(draw.clearMask);
  if (draw.state & FrameWhiteColour) glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void EndFullFrame(const FullFrameDraw& draw) {
  // Submits the queued commands before any state change or following pass.
  glFlush();
  if (draw.state & FrameDepthTestOffAfter) glDisable(GL_DEPTH_TEST);
}

void DrawFullFrame(int32_t width, int32_t height, const FullFrameDraw& draw) {
  BeginFullFrame(width, height, draw);
  DrawFullFrameQuad();
  EndFullFrame(draw);
}

RenderErrorCode RunCopyFramePass(CopyFrameShaders& shaders, RenderErrorCode errorBase,
                                 GlContextSlot* slots, int32_t slotIndex,
                                 ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                                 uint32_t target, int32_t width, int32_t height) {
  return RunShaderPass(shaders, errorBase, true, slots, slotIndex, program, flags,
                       [&](const GlFunctionTable& gl, uint32_t p) {
                         // p is the program id the runner hands in; the lambda captures its other
                         // values by reference.
                         AttachTarget(gl, target);
                         gl.glUseProgram(p);
                         BindSampler(gl, CachedUniform(gl, p, shaders.tex0, "tex0"), 0, source);
                         DrawFullFrame(width, height, CopyFrame);
                       });
}

RenderErrorCode RunPrepassFramePass(PrepassFrameShaders& shaders, RenderErrorCode errorBase,
                                    GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t source, uint32_t target, int32_t width,
                                    int32_t height, const float (*offsets)[2], int offsetCount,
                                    const float* screenratio) {
  return RunShaderPass(
      shaders, errorBase, true, slots, slotIndex, program, flags,
      [&](const GlFunctionTable& gl, uint32_t p) {
        AttachTarget(gl, target);
        gl.glUseProgram(p);
        // resolution is the target size in pixels, for example 1920 by 1080.
        gl.glUniform2f(CachedUniform(gl, p, shaders.resolution, "resolution"), float(width),
                       float(height));
        for (int i = 0; i < offsetCount; ++i) {
          char name[24];
          // Names run addcoord1, addcoord2 and so on; these locations are looked up on every draw,
          // not cached.
          std::snprintf(name, sizeof name, "addcoord%d", i + 1);
          gl.glUniform2f(gl.glGetUniformLocation(p, name), offsets[i][0], offsets[i][1]);
        }
        BindSampler(gl, CachedUniform(gl, p, shaders.tex0, "tex0"), 0, source);
        // Only the with-ratio runners pass screenratio; a null pointer leaves that uniform unset.
        if (screenratio)
          gl.glUniform1f(CachedUniform(gl, p, shaders.screenratio, "screenratio"), *screenratio);
        DrawFullFrame(width, height, PrepassFrame);
      });
}

RenderErrorCode RunInputPrepassFrame(PrepassFrameShaders& shaders, RenderErrorCode errorBase,
                                     GlContextSlot* slots, int32_t slotIndex,
                                     ShaderProgramRecord* program, uint32_t flags,
                                     uint32_t source, uint32_t target, int32_t width,
                                     int32_t height) {
  const NeighbourOffsets n = NeighbourOffsetsOf(width, height);
  return RunPrepassFramePass(shaders, errorBase, slots, slotIndex, program, flags, source, target,
                             width, height, n.offsets, NeighbourCount, nullptr);
}

RenderErrorCode RunInputPrepassWithRatioFrame(PrepassFrameShaders& shaders,
                                              RenderErrorCode errorBase, GlContextSlot* slots,
                                              int32_t slotIndex, ShaderProgramRecord* program,
                                              uint32_t flags, uint32_t source, uint32_t target,
                                              int32_t width, int32_t height, float progress,
                                              float) {
  const NeighbourOffsets n = NeighbourOffsetsOf(width, height);
  // Example: 1920 x 1080 with progress 1 gives 1.778. The last float is not read.
  const float screenratio = float(width) * progress / float(height);
  return RunPrepassFramePass(shaders, errorBase, slots, slotIndex, program, flags, source, target,
                             width, height, n.offsets, NeighbourCount, &screenratio);
}

void DrawResolve(const GlFunctionTable& gl, uint32_t program, const ResolveFrame& frame,
                 GLint* locations, const uint32_t* sources, size_t sourceCount, uint32_t target,
                 int32_t width, int32_t height, float samples) {
  // DrawFullFrame sets the viewport again through BeginFullFrame; viewportFirst only sets it
  // before the attach as well.
  if (frame.viewportFirst) glViewport(0, 0, width, height);
  AttachTarget(gl, target);
  gl.glUseProgram(program);
  // locations[0] caches the samples uniform, and locations[1 + i] caches the sampler for unit
  // sourceCount - 1 - i.
  gl.glUniform1f(CachedUniform(gl, program, locations[0], frame.samplesUniform), samples);
  char name[] = "tex0";
  for (size_t i = 0; i < sourceCount; ++i) {
    // Units are bound from the highest down, so unit 0 is active last. Example with 3 sources: i 0
    // binds tex2 to unit 2, and i 2 binds tex0 to unit 0. The name holds one digit, so this covers
    // units 0 to 9.
    const size_t unit = sourceCount - 1 - i;
    name[3] = char('0' + unit);
    BindSampler(gl, CachedUniform(gl, program, locations[1 + i], name), int(unit),
                sources[unit]);
  }
  DrawFullFrame(width, height, frame.draw);
}

RenderErrorCode ClearTargetPass(GlContextSlot* slots, int32_t slotIndex, uint32_t target,
                                int32_t width, int32_t height) {
  AttachTarget(slots[slotIndex].functions, target);
  // ClearFrame's glClear does the work: no program or quad is drawn, and the result is always
  // RenderOk.
  BeginFullFrame(width, height, ClearFrame);
  EndFullFrame(ClearFrame);
  return RenderOk;
}

namespace {

// Each pass keeps its own text record, so uniform locations cached for one pass are never reused
// by another, even where the texts match.
ResolveShaders<1> MotionBlurResolveTexts{kFullFrameVert, kMotionBlurResolveFrag};
PrepassFrameShaders InputPrepassTexts{kFullFrameVert, kInputPrepassFrag};
PrepassFrameShaders InputPrepassWithRatioTexts{kFullFrameVert, kInputPrepassFrag};
PrepassFrameShaders PremultipliedInputPrepassTexts{kFullFrameVert, kInputPrepassPremultipliedFrag};
PrepassFrameShaders PremultipliedInputPrepassWithRatioTexts{kFullFrameVert,
                                                            kInputPrepassPremultipliedFrag};
CopyFrameShaders CopyPassTexts{kFullFrameVert, kCopyPassFrag};

}  // namespace

RenderErrorCode MotionBlurResolvePass(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t source, uint32_t target, int32_t width,
                                      int32_t height, float, float, float sampleCount) {
  // The two leading floats are not read. sampleCount reaches the samples uniform, and the single
  // source goes to unit 0.
  return RunResolvePass(MotionBlurResolveTexts, MotionBlurResolveFrame, MotionBlurResolvePassBase,
                        slots, slotIndex, program, flags, {source}, target, width, height,
                        sampleCount);
}

RenderErrorCode InputPrepass(GlContextSlot* slots, int32_t slotIndex,
                             ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                             uint32_t target, int32_t width, int32_t height) {
  return RunInputPrepassFrame(InputPrepassTexts, InputPrepassBase, slots, slotIndex, program,
                              flags, source, target, width, height);
}

RenderErrorCode InputPrepassWithRatio(GlContextSlot* slots, int32_t slotIndex,
                                      ShaderProgramRecord* program, uint32_t flags,
                                      uint32_t source, uint32_t target, int32_t width,
                                      int32_t height, float progress, float pixelAspect) {
  // pixelAspect reaches the runner but is not read there; only progress enters screenratio.
  return RunInputPrepassWithRatioFrame(InputPrepassWithRatioTexts, InputPrepassWithRatioBase,
                                       slots, slotIndex, program, flags, source, target, width,
                                       height, progress, pixelAspect);
}

RenderErrorCode PremultipliedInputPrepass(GlContextSlot* slots, int32_t slotIndex,
                                          ShaderProgramRecord* program, uint32_t flags,
                                          uint32_t source, uint32_t target, int32_t width,
                                          int32_t height) {
  // Uses the same error base as InputPrepass; only the fragment text differs.
  return RunInputPrepassFrame(PremultipliedInputPrepassTexts, InputPrepassBase, slots, slotIndex,
                              program, flags, source, target, width, height);
}

RenderErrorCode PremultipliedInputPrepassWithRatio(GlContextSlot* slots, int32_t slotIndex,
                                                   ShaderProgramRecord* program, uint32_t flags,
                                                   uint32_t source, uint32_t target,
                                                   int32_t width, int32_t height, float progress,
                                                   float pixelAspect) {
  // Shares InputPrepassWithRatioBase with InputPrepassWithRatio; only the fragment text differs.
  return RunInputPrepassWithRatioFrame(PremultipliedInputPrepassWithRatioTexts,
                                       InputPrepassWithRatioBase, slots, slotIndex, program, flags,
                                       source, target, width, height, progress, pixelAspect);
}

RenderErrorCode CopyPass(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                         uint32_t flags, uint32_t source, uint32_t target, int32_t width,
                         int32_t height) {
  // A plain full-frame copy from source into target through the copy fragment text.
  return RunCopyFramePass(CopyPassTexts, CopyPassBase, slots, slotIndex, program, flags, source,
                          target, width, height);
}
