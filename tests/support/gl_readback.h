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

// The vertices of `mesh`'s vertex buffer as GL holds them.
inline std::vector<MeshVertex> ReadMeshVertices(const GlContextSlot& slot,
                                                const MeshBuffers& mesh) {
  return ReadBuffer<MeshVertex>(slot.functions, GL_ARRAY_BUFFER, mesh.vertexBuffer);
}

// `mesh`'s index buffer holds `count` indices 0, 1, 2 and so on: each vertex drawn once, in the
// order the vertex buffer holds them. The index buffer is left unbound.
void ExpectIndicesCountUp(const GlContextSlot& slot, const MeshBuffers& mesh, uint32_t count);

// A vertex's nine floats (position, texture coordinate, colour) against `expected`, each within
// `tolerance`: the builders' float arithmetic rounds in the last bits of the positions.
void ExpectVertex(const MeshVertex& v, const std::vector<float>& expected, const std::string& what,
                  double tolerance = 1e-5);

// The vertex, texture coordinate and colour pointers a mesh builder left set: offsets 0, 12 and
// 20 into the bound vertex buffer, 36 bytes a vertex.
void ExpectMeshPointers();

// What a pass that blends and tests depth leaves behind: blending and the depth test off, and no
// depth attachment on the bound framebuffer.
void ExpectBlendAndDepthReleased(const GlContextSlot& slot);

}  // namespace testing_support
