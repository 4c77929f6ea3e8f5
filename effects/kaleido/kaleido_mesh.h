// The kaleidoscope cell: a square of side 2X cut into N wedges around a fan centre, every wedge
// a linear copy of one wedge of the (already wiped) picture, neighbours mirror-wise, so that
// the square shows the picture N times in a ring. Wedge 0 holds the whole picture undistorted,
// K wide and K / r high, centred on the origin of the mesh's coordinates; the pass tiles the cell
// to fill the frame.
//
//          rim 0  rim 1                 positions: x right, y up, z = -4;
//      +-----+-----+------+             texture coordinates: frame coordinates of the picture
//      |      \ 0  /  ... |             (t = 0 is the frames' first row in memory), outside
//      |       \  /       |             [0, 1] where a wedge reaches past the picture
//      |  ...   @         |             (@: the fan centre at (-CX, -CY))
//      |                  |
//      +------------------+
#pragma once

#include <cstdint>

#include "framework/render/mesh.h"
#include "framework/render/slot.h"

// The segment counts the Segments popup offers.
constexpr int32_t KaleidoSegmentCounts[] = {8, 12, 16, 20, 24, 28};

// Room for the vertices and indices of any segment count; the upload is always the 34 vertices
// of 28 segments and all 42 indices, whatever N is.
constexpr int32_t KaleidoMeshCapacity = 42;
constexpr int32_t KaleidoUploadedVertices = 34;

// The cell's measures in model units (double precision), for frame ratio r and N wedges.
struct KaleidoCell {
  double X;       // half the square's side
  double c;       // cot(2 pi / N)
  double K;       // the picture's width; its height is K / r, which equals X - K c
  double CX, CY;  // the fan centre sits at (-CX, -CY)
  double t0;      // texture t of the fan centre (the texture wedge's apex)
  double T;       // texture t from the apex to a rim point (radius 4) along the wedge's edge
};
KaleidoCell KaleidoCellOf(float ratio, int32_t segments);

// The frame's display aspect ratio, width x pixel aspect / height in single precision.
float KaleidoRatio(int32_t width, int32_t height, float pixelAspect);

// The fan of N + 6 vertices for a frame of display ratio r, in fan order, into `vertices`
// (KaleidoMeshCapacity of them, zeroed first). Returns the vertex count.
int32_t KaleidoFanVertices(float ratio, int32_t segments, MeshVertex* vertices);

// Builds the fan into two new GL buffers (ids to the out-parameters, both GL_STATIC_DRAW) and
// leaves the vertex buffer bound with the texture-coordinate, vertex and colour pointers set for
// KaleidoMeshPass, which does not set them again. Needs the slot's context current. `program`
// and `flags` are not used. Returns UploadMesh's result.
int32_t KaleidoBuildMesh(GlContextSlot* slots, int32_t slotIndex, ShaderProgramRecord* program,
                         uint32_t flags, int32_t width, int32_t height, float pixelAspect,
                         int32_t segments, uint32_t* vertexBuffer, uint32_t* indexBuffer);
