#include "framework/render/mesh.h"

MeshBuffers AeMeshBuffers = {0, 0};
MeshBuffers GpuMeshBuffers = {0, 0};

namespace {

// Byte offsets into the vertex buffer, as GL's pointer calls take them.
const GLvoid* BufferOffset(size_t bytes) { return reinterpret_cast<const GLvoid*>(bytes); }

}  // namespace

void UploadMesh(GlContextSlot* slots, int32_t slotIndex, const MeshVertex* vertices,
                size_t vertexCount, const uint32_t* indices, size_t indexCount,
                uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  const GlFunctionTable& gl = slots[slotIndex].functions;
  gl.glGenBuffers(1, vertexBuffer);
  gl.glBindBuffer(GL_ARRAY_BUFFER, *vertexBuffer);
  gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * sizeof(MeshVertex)), vertices,
                  GL_STATIC_DRAW);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);

  gl.glGenBuffers(1, indexBuffer);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *indexBuffer);
  gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * sizeof(uint32_t)), indices,
                  GL_STATIC_DRAW);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  gl.glBindBuffer(GL_ARRAY_BUFFER, *vertexBuffer);
  glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), BufferOffset(offsetof(MeshVertex, texCoord)));
  glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), BufferOffset(offsetof(MeshVertex, position)));
  glColorPointer(4, GL_FLOAT, sizeof(MeshVertex), BufferOffset(offsetof(MeshVertex, colour)));
}

void BeginMeshDraw(const GlFunctionTable& gl, uint32_t vertexBuffer, uint32_t indexBuffer) {
  gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
}

void DrawMeshRow(const GlFunctionTable& gl, int32_t rows, int32_t columns, int32_t row) {
  const size_t firstIndex = size_t(4) * size_t(columns) * size_t(row);
  gl.glDrawRangeElements(GL_TRIANGLE_STRIP, 0, GLuint(4 * rows * columns), 2 * columns + 2,
                         GL_UNSIGNED_INT, BufferOffset(firstIndex * sizeof(uint32_t)));
}

void EndMeshDraw(const GlFunctionTable& gl) {
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ReleaseMesh(const GlFunctionTable& gl, MeshBuffers& buffers) {
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl.glDeleteBuffers(1, &buffers.vertexBuffer);
  gl.glDeleteBuffers(1, &buffers.indexBuffer);
  buffers.vertexBuffer = ReleasedMeshBuffer;
  buffers.indexBuffer = ReleasedMeshBuffer;
}
