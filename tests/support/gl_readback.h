// Reading back what a pass or a mesh builder left in the slot's GL objects, for the pass tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/render/mesh.h"
#include "framework/render/slot.h"

namespace testing_support {

// The whole contents of `buffer` as values of T; the buffer stays bound to `target`.
template <typename T>
std::vector<T> ReadBuffer(const GlFunctionTable& gl, GLenum target, uint32_t buffer) {
  GLint bytes = 0;
  gl.glBindBuffer(target, buffer);
  gl.glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
  std::vector<T> out(size_t(bytes) / sizeof(T));
  std::memcpy(out.data(), gl.glMapBuffer(target, GL_READ_ONLY), out.size() * sizeof(T));
  gl.glUnmapBuffer(target);
  return out;
}

// A vertex's nine floats (position, texture coordinate, colour) against `expected`.
void ExpectVertex(const MeshVertex& v, const std::vector<float>& expected, const std::string& what,
                  double tolerance);

// The vertex, texture coordinate and colour pointers a mesh builder left set: offsets 0, 12 and
// 20 into the bound vertex buffer, 36 bytes a vertex.
void ExpectMeshPointers();

}  // namespace testing_support
