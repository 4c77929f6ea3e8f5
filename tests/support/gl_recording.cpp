#include "tests/support/gl_recording.h"

#include <utility>

namespace testing_support {

namespace {

// The recorder's state; the entry points have no context of their own.
GlFunctionTable real;
GlRecording noted;

void APIENTRY Uniform1f(GLint location, GLfloat v) {
  noted.uniforms.push_back({location, {v}});
  real.glUniform1f(location, v);
}
void APIENTRY Uniform2f(GLint location, GLfloat a, GLfloat b) {
  noted.uniforms.push_back({location, {a, b}});
  real.glUniform2f(location, a, b);
}
void APIENTRY Uniform3f(GLint location, GLfloat a, GLfloat b, GLfloat c) {
  noted.uniforms.push_back({location, {a, b, c}});
  real.glUniform3f(location, a, b, c);
}
void APIENTRY Uniform4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
  noted.uniforms.push_back({location, {a, b, c, d}});
  real.glUniform4f(location, a, b, c, d);
}
void APIENTRY Uniform1i(GLint location, GLint v) {
  noted.uniforms.push_back({location, {float(v)}});
  real.glUniform1i(location, v);
}
void APIENTRY DrawRange(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                        const void* indices) {
  noted.draws.push_back({mode, start, end, count, type, reinterpret_cast<uintptr_t>(indices)});
  real.glDrawRangeElements(mode, start, end, count, type, indices);
}
void APIENTRY DrawBuffers(GLsizei n, const GLenum* buffers) {
  noted.drawBuffers.emplace_back(buffers, buffers + n);
  real.glDrawBuffers(n, buffers);
}
void APIENTRY BlendEquation(GLenum mode) {
  noted.blendEquations.push_back(mode);
  real.glBlendEquation(mode);
}
void APIENTRY Attach(GLenum target, GLenum point, GLenum textureTarget, GLuint texture,
                     GLint level) {
  noted.attachments.push_back({point, texture});
  real.glFramebufferTexture2DEXT(target, point, textureTarget, texture, level);
}

void APIENTRY MultiTexCoord2f(GLenum unit, GLfloat s, GLfloat t) {
  noted.texCoords.push_back({unit, s, t});
  real.glMultiTexCoord2f(unit, s, t);
}

}  // namespace

GlRecorder::GlRecorder(GlFunctionTable& table, unsigned recorded) : table_(table) {
  real = table;
  noted = GlRecording{};
  if (recorded & kRecordUniform1f) table.glUniform1f = Uniform1f;
  if (recorded & kRecordUniform2f) table.glUniform2f = Uniform2f;
  if (recorded & kRecordUniform3f) table.glUniform3f = Uniform3f;
  if (recorded & kRecordUniform4f) table.glUniform4f = Uniform4f;
  if (recorded & kRecordUniform1i) table.glUniform1i = Uniform1i;
  if (recorded & kRecordRangeDraws) table.glDrawRangeElements = DrawRange;
  if (recorded & kRecordDrawBuffers) table.glDrawBuffers = DrawBuffers;
  if (recorded & kRecordBlendEquation) table.glBlendEquation = BlendEquation;
  if (recorded & kRecordAttachments) table.glFramebufferTexture2DEXT = Attach;
  if (recorded & kRecordMultiTexCoords) table.glMultiTexCoord2f = MultiTexCoord2f;
}

GlRecorder::~GlRecorder() {
  if (active_) Finish();
}

GlRecording& GlRecorder::Noted() { return noted; }

GlRecording GlRecorder::Finish() {
  table_ = real;
  active_ = false;
  return std::exchange(noted, GlRecording{});
}

}  // namespace testing_support
