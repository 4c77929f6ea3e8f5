// What a pass sends through its slot's function table, for the pass tests: a recorder takes over
// the entry points a test asks for, notes each call and passes it on to the real one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/render/slot.h"

namespace testing_support {

// A glUniform call: the location and the values sent, integers as floats; the program in use;
// and, where lookups are recorded, the name last looked up at that location of that program (a
// uniform the shader does not read has location -1, which only its lookup names).
struct UniformCall {
  GLint location;
  std::vector<float> values;
  GLuint program = 0;
  std::string lookedUp;
};
// A glDrawRangeElements call; offset is the index pointer, an offset into the bound buffer.
struct RangeDraw {
  GLenum mode;
  GLuint start, end;
  GLsizei count;
  GLenum type;
  uintptr_t offset;
};
// A glMultiTexCoord2f call.
struct TexCoordCall {
  GLenum unit;
  float s, t;
};
// A glFramebufferTexture2DEXT call.
struct Attachment {
  GLenum point;
  GLuint texture;
};

struct GlRecording {
  std::vector<UniformCall> uniforms;
  std::vector<RangeDraw> draws;
  std::vector<std::vector<GLenum>> drawBuffers;  // one list a call
  std::vector<GLenum> blendEquations;
  std::vector<Attachment> attachments;
  std::vector<TexCoordCall> texCoords;
  std::vector<std::string> lookups;  // the uniform names looked up, in order
};

// The entry points a recorder can take over.
constexpr unsigned kRecordUniform1f = 1u << 0;
constexpr unsigned kRecordUniform2f = 1u << 1;
constexpr unsigned kRecordUniform3f = 1u << 2;
constexpr unsigned kRecordUniform4f = 1u << 3;
constexpr unsigned kRecordUniform1i = 1u << 4;
constexpr unsigned kRecordRangeDraws = 1u << 5;
constexpr unsigned kRecordDrawBuffers = 1u << 6;
constexpr unsigned kRecordBlendEquation = 1u << 7;
constexpr unsigned kRecordAttachments = 1u << 8;
constexpr unsigned kRecordMultiTexCoords = 1u << 9;
constexpr unsigned kRecordUniformLookups = 1u << 10;

// Takes over the `recorded` entry points of `table` until Finish, or its end. One recorder at a
// time.
class GlRecorder {
 public:
  GlRecorder(GlFunctionTable& table, unsigned recorded);
  ~GlRecorder();
  GlRecorder(const GlRecorder&) = delete;
  GlRecorder& operator=(const GlRecorder&) = delete;

  // What was noted so far.
  GlRecording& Noted();
  // Puts the real entry points back and hands over what was noted.
  GlRecording Finish();

 private:
  GlFunctionTable& table_;
  bool active_ = true;
};

// The name of the uniform at `location` in the program of `slot`'s record `record`, as the
// program lists its active uniforms; "?" for a location it does not use (-1: a uniform the shader
// does not read).
std::string UniformName(const GlContextSlot& slot, int32_t record, GLint location);
// The names of the uniforms `calls` set in that program, in call order.
std::vector<std::string> UniformNames(const GlContextSlot& slot, int32_t record,
                                      const std::vector<UniformCall>& calls);
// The values each uniform of that program received from `calls`, in order, by its name.
std::map<std::string, std::vector<std::vector<float>>> UniformsByName(
    const GlContextSlot& slot, int32_t record, const std::vector<UniformCall>& calls);

}  // namespace testing_support
