// Meshes of the effects: the vertex record, the two process-wide buffer pairs and the draw
// protocol that every mesh pass follows. A builder fills its vertices and 32-bit indices in
// memory of its own and uploads them with UploadMesh; its pass draws with BeginMeshDraw, one
// DrawMeshRow per strip and EndMeshDraw; the chain releases both buffers after the frame's last
// draw with ReleaseMesh.
#pragma once

#include <cstddef>
#include <cstdint>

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
void UploadMesh(GlContextSlot* slots, int32_t slotIndex, const MeshVertex* vertices,
                size_t vertexCount, const uint32_t* indices, size_t indexCount,
                uint32_t* vertexBuffer, uint32_t* indexBuffer);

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
