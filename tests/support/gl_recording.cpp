/*
 * Records GL calls by swapping entries of a function table for wrappers that note each call in
 * file-level state and then call the saved real entry. GlRecorder's constructor saves the whole
 * table and installs the chosen wrappers; Finish copies the saved table back and hands over the
 * notes, so only one recorder can run at a time. UniformName, UniformNames and UniformsByName turn
 * noted locations back into names by asking the program for its active uniforms.
 */
#include "tests/support/gl_recording.h"

#include <map>
#include <utility>

namespace testing_support {

namespace {

// The recorder's state; the entry points have no context of their own.
GlFunctionTable real;
// Reset by each recorder's constructor and emptied by Finish, so notes never carry over from one
// recorder to the next.
GlRecording noted;

// The name last looked up at each location of each program while lookups are recorded.
std::map<std::pair<GLuint, GLint>, std::string> lookedUp;

void Note(GLint location, std::vector<float> values) {
  // Reads the program straight from the current context, not through the table, so noting never
  // calls a wrapped entry.
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  const auto name = lookedUp.find({GLuint(program), location});
  noted.uniforms.push_back({location, std::move(values), GLuint(program),
                            name == lookedUp.end() ? std::string() : name->second});
}

void APIENTRY Uniform1f(GLint location, GLfloat v) {
  Note(location, {v});
  real.glUniform1f(location, v);
}
void APIENTRY Uniform2f(GLint location, GLfloat a, GLfloat b) {
  Note(location, {a, b});
  real.glUniform2f(location, a, b);
}
void APIENTRY Uniform3f(GLint location, GLfloat a, GLfloat b, GLfloat c) {
  Note(location, {a, b, c});
  real.glUniform3f(location, a, b, c);
}
void APIENTRY Uniform4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
  Note(location, {a, b, c, d});
  real.glUniform4f(location, a, b, c, d);
}
void APIENTRY Uniform1i(GLint location, GLint v) {
  // Integers are noted as floats so that every uniform call fits one value list; 3 is noted as
  // 3.0f.
  Note(location, {float(v)});
  real.glUniform1i(location, v);
}
GLint APIENTRY UniformLocation(GLuint program, const GLchar* name) {
  // The real lookup runs first, so the name can be filed under the location GL actually returned.
  const GLint location = real.glGetUniformLocation(program, name);
  noted.lookups.push_back(name);
  lookedUp[{program, location}] = name;
  return location;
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
  // Copies the table before any entry is replaced; the wrappers call through this copy, and Finish
  // restores it whole.
  real = table;
  noted = GlRecording{};
  lookedUp.clear();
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
  if (recorded & kRecordUniformLookups) table.glGetUniformLocation = UniformLocation;
}

GlRecorder::~GlRecorder() {
  if (active_) Finish();
}

GlRecording& GlRecorder::Noted() { return noted; }

GlRecording GlRecorder::Finish() {
  // Puts back the whole table as it was at construction, including entries this recorder never
  // replaced.
  table_ = real;
  active_ = false;
  // Leaves `noted` empty, so a later Noted or Finish returns nothing already handed over.
  return std::exchange(noted, GlRecording{});
}

std::string UniformName(const GlContextSlot& slot, int32_t record, GLint location) {
  if (location < 0) return "?";
  const GlFunctionTable& gl = slot.functions;
  const GLuint program = slot.records[record].program;
  GLint count = 0;
  gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLint size = 0;
    GLenum type = 0;
    gl.glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
    // Each active uniform's name is looked up again, and the first whose location matches wins.
    if (gl.glGetUniformLocation(program, name) != location) continue;
    // An array is listed by its first element, "name[0]".
    const std::string found = name;
    // Cuts at the first '[', so "weights[0]" gives "weights"; a name without one is kept whole.
    return found.substr(0, found.find('['));
  }
  return "?";
}

std::vector<std::string> UniformNames(const GlContextSlot& slot, int32_t record,
                                      const std::vector<UniformCall>& calls) {
  std::vector<std::string> names;
  for (const UniformCall& call : calls) names.push_back(UniformName(slot, record, call.location));
  return names;
}

std::map<std::string, std::vector<std::vector<float>>> UniformsByName(
    const GlContextSlot& slot, int32_t record, const std::vector<UniformCall>& calls) {
  std::map<std::string, std::vector<std::vector<float>>> byName;
  // Locations that no active uniform uses are all filed under "?": calls to -1 and to 7 with no
  // such uniform would share one entry.
  for (const UniformCall& call : calls)
    byName[UniformName(slot, record, call.location)].push_back(call.values);
  return byName;
}

}  // namespace testing_support
