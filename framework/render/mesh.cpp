/*
 * Uploads effect meshes into a vertex buffer and an index buffer, and draws them row by row as
 * triangle strips through fixed-function client arrays. BuildRotatedGrid computes a turned grid in
 * the caller's memory and passes it to UploadMesh, which leaves the vertex pointers set. A pass
 * then brackets its DrawMeshRow calls with BeginMeshDraw and EndMeshDraw, and ReleaseMesh deletes
 * both buffers afterwards. The two global MeshBuffers pairs hold the ids between those steps.
 */
#include "framework/render/mesh.h"

#include <cmath>
#include <cstring>

#include "framework/render/gl_errors.h"

MeshBuffers AeMeshBuffers = {0, 0};
MeshBuffers GpuMeshBuffers = {0, 0};

namespace {

// Byte offsets into the vertex buffer, as GL's pointer calls take them.
const GLvoid* BufferOffset(size_t bytes) { return reinterpret_cast<const GLvoid*>(bytes); }

}  // namespace

RenderErrorCode UploadMesh(GlContextSlot* slots, int32_t slotIndex, const MeshVertex* vertices,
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

  // Rebinds the vertex buffer so the three pointer calls below record byte offsets into this
  // buffer rather than client addresses; GL ties each pointer to the buffer bound when it is set.
  gl.glBindBuffer(GL_ARRAY_BUFFER, *vertexBuffer);
  glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), BufferOffset(offsetof(MeshVertex, texCoord)));
  glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), BufferOffset(offsetof(MeshVertex, position)));
  glColorPointer(4, GL_FLOAT, sizeof(MeshVertex), BufferOffset(offsetof(MeshVertex, colour)));
  return GlStepCode(MeshBufferNotMadeBase);
}

RenderErrorCode BuildRotatedGrid(GlContextSlot* slots, int32_t slotIndex, int32_t width,
                                 int32_t height, float pixelAspect, float angle, int32_t rows,
                                 int32_t columns, MeshVertex* vertices, uint32_t* indices,
                                 int32_t capacity, GridVertexTag tag, uint32_t* vertexBuffer,
                                 uint32_t* indexBuffer) {
  const float ratio = float(width) * pixelAspect / float(height);
  const double c = std::cos(double(angle)), s = std::sin(double(angle));
  // The grid, turned by the angle, must still cover the frame.
  const float ex = float(std::fabs(c) * ratio + std::fabs(s));
  const float ey = float(std::fabs(s) * ratio + std::fabs(c));
  // ex and ey are the half-extents, in units of 4, of the frame's box as seen from the turned
  // grid. Example: angle 0 gives ex = ratio and ey = 1, so the grid equals the frame; angle pi/2
  // swaps them. The grid spans 8 ex by 8 ey, so ex 1.78 with 16 columns gives dx 0.89.
  const float dx = float(8.0 * ex / columns);
  const float dy = float(8.0 * ey / rows);

  auto point = [&](int32_t i, int32_t j, bool upper) {
    // Grid coordinates run from -4 ex to +4 ex and from -4 ey to +4 ey, then are turned by the
    // angle.
    const double gx = double(i) * dx - 4.0 * ex, gy = double(j) * dy - 4.0 * ey;
    MeshVertex v{};
    v.position[0] = float(gx * c - gy * s);
    v.position[1] = float(gx * s + gy * c);
    // Maps x in -4 ratio..4 ratio and y in -4..4 onto 0..1; for example, x = 4 ratio gives 1.0.
    // Grid points outside the frame get coordinates outside 0..1.
    v.texCoord[0] = float(v.position[0] / (8.0 * ratio) + 0.5);
    v.texCoord[1] = float(v.position[1] / 8.0 + 0.5);
    tag(v, i, j, rows, columns, upper);
    return v;
  };

  // Zeroes all capacity slots first, so the slots each strip skips stay zero. Capacity must reach
  // rows x columns x 4 for the upload's read.
  std::memset(vertices, 0, size_t(capacity) * sizeof(MeshVertex));
  for (int32_t j = 0; j < rows; ++j) {
    // Each strip writes 2 x columns + 2 vertices into its 4 x columns slots; for example, 10
    // columns fill 22 of 40.
    MeshVertex* strip = vertices + 4 * columns * j;
    for (int32_t i = 0; i <= columns; ++i) {
      strip[2 * i] = point(i, j, false);
      strip[2 * i + 1] = point(i, j + 1, true);
    }
  }
  // Identity indices: index k names vertex k, so DrawMeshRow's index offset equals the strip's
  // vertex slot.
  for (uint32_t k = 0; k < uint32_t(capacity); ++k) indices[k] = k;
  return UploadMesh(slots, slotIndex, vertices, size_t(rows) * size_t(columns) * 4, indices,
                    size_t(capacity), vertexBuffer, indexBuffer);
}

void BeginMeshDraw(const GlFunctionTable& gl, uint32_t vertexBuffer, uint32_t indexBuffer) {
  gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
}

void DrawMeshRow(const GlFunctionTable& gl, int32_t rows, int32_t columns, int32_t row) {
  // Example: 10 columns and row 2 start at index 80 (byte 320) and draw 22 indices, vertices 80 to
  // 101.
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
  // The marker 0xFFFFFFFF sets a released pair apart from the zero ids held at load.
  buffers.vertexBuffer = ReleasedMeshBuffer;
  buffers.indexBuffer = ReleasedMeshBuffer;
}
