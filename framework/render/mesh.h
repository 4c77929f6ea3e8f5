// Meshes of the effects: the vertex record, the two process-wide buffer pairs and the draw
// protocol that every mesh pass follows. A builder fills its vertices and 32-bit indices in
// memory of its own and uploads them with UploadMesh; its pass draws with BeginMeshDraw, one
// DrawMeshRow per strip and EndMeshDraw; the chain releases both buffers after the frame's last
// draw with ReleaseMesh.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"

// Nine floats interleaved; GL reads the buffer through pointers at these fixed offsets, so the
// layout may not change.
struct MeshVertex {
  float position[3];
  float texCoord[2];
  float colour[4];
};
static_assert(sizeof(MeshVertex) == 36, "GL strides the vertex buffer by 36 bytes");
static_assert(offsetof(MeshVertex, texCoord) == 12 && offsetof(MeshVertex, colour) == 20,
              "GL reads the texture coordinate at byte 12 and the colour at byte 20");

// The GL buffer ids of the current frame's mesh on one render path.
struct MeshBuffers {
  uint32_t vertexBuffer;
  uint32_t indexBuffer;
};

// Written as "no buffer" into both ids once a frame has deleted its mesh.
constexpr uint32_t ReleasedMeshBuffer = 0xFFFFFFFF;

// The effect-API path's pair and the GPU path's pair, shared by all twelve GPU slots: every
// frame renders under RenderMutex, so one frame at a time uses each. Zero at load.
extern MeshBuffers AeMeshBuffers;
extern MeshBuffers GpuMeshBuffers;

// Generates both buffers into the two ids and uploads the arrays (GL_STATIC_DRAW), then leaves
// the vertex buffer bound as the array buffer with the texture-coordinate, vertex and colour
// pointers set into it; the pass that follows in the same context relies on those pointers.
// Returns 0, or MeshBufferNotMadeBase + the GL error's digit when GL could not hold the arrays;
// the ids are set either way, for ReleaseMesh.
RenderErrorCode UploadMesh(GlContextSlot* slots, int32_t slotIndex, const MeshVertex* vertices,
                           size_t vertexCount, const uint32_t* indices, size_t indexCount,
                           uint32_t* vertexBuffer, uint32_t* indexBuffer);

// What a grid builder sets on a vertex beyond its place and texture coordinate: the grid point
// (i, j) of a rows x columns grid, `upper` on the strip's second grid line.
using GridVertexTag = void (*)(MeshVertex& vertex, int32_t i, int32_t j, int32_t rows,
                               int32_t columns, bool upper);

// Builds and uploads the rows x columns grid that covers the frame (8 ratio by 8 units about the
// centre, ratio = width x pixelAspect / height) once turned by `angle` radians. Row j's strip
// zigzags between grid lines j and j + 1, (0, j), (0, j + 1), (1, j), ... (columns, j + 1), from
// vertex slot 4 x columns x j; each vertex lies at z = 0 and carries the texture coordinate of the
// frame point it covers, then `tag` adds the effect's own values. The other slots of the
// `capacity` vertices stay zero. Uploads rows x columns x 4 vertices and `capacity` indices
// 0, 1, 2, ... through UploadMesh, and returns its result.
RenderErrorCode BuildRotatedGrid(GlContextSlot* slots, int32_t slotIndex, int32_t width,
                                 int32_t height, float pixelAspect, float angle, int32_t rows,
                                 int32_t columns, MeshVertex* vertices, uint32_t* indices,
                                 int32_t capacity, GridVertexTag tag, uint32_t* vertexBuffer,
                                 uint32_t* indexBuffer);

// Binds both buffers and enables the vertex, texture-coordinate and colour arrays.
void BeginMeshDraw(const GlFunctionTable& gl, uint32_t vertexBuffer, uint32_t indexBuffer);

// Draws strip `row` of a mesh cut into rows of `columns` cells: 2 x columns + 2 indices from
// index 4 x columns x row (every row owns 4 x columns index slots), over the index range of the
// whole rows x columns mesh.
void DrawMeshRow(const GlFunctionTable& gl, int32_t rows, int32_t columns, int32_t row);

// Disables the texture-coordinate, colour and vertex arrays and unbinds both buffer targets.
void EndMeshDraw(const GlFunctionTable& gl);

// After the frame's last draw of the mesh: unbinds both targets, deletes the vertex buffer and
// then the index buffer, and marks both ids ReleasedMeshBuffer.
void ReleaseMesh(const GlFunctionTable& gl, MeshBuffers& buffers);
