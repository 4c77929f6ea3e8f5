// Split's mesh and mesh pass: a rectangle that covers the frame, cut in two strips along the
// split line (through the split point at the split angle), and the pass that draws, once per
// motion-blur sample, the two strips of the leaving picture pushed apart along the line's normal
// and the picture behind them, adding every sample into one target.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/passes.h"
#include "framework/render/slot.h"

constexpr RenderErrorCode SplitMeshPassBase = 400330;

// The mesh the workers build: two strips, one segment each, eight vertices.
constexpr int32_t SplitStrips = 2;
constexpr int32_t SplitSegments = 1;
constexpr int32_t SplitMeshVertexCount = 4 * SplitStrips * SplitSegments;

// The edge behaviour index (the Edge Behavior popup counted from 0).
enum SplitEdgeBehavior : int32_t { SplitEdgeMirrorRepeat = 0, SplitEdgeTransparent = 1 };

// The split line in height units (the frame R wide and 1 high, about its centre), the same for
// the builder and the pass.
struct SplitGeometry {
  float ratio;         // R: width x pixel aspect / height
  float alongExtent;   // the frame's extent along the line's direction
  float acrossExtent;  // the frame's extent along the line's normal
  float cut;           // u: where the line crosses the extent along the normal, 0 to 1 from -n
};

// `angle` in radians; split x and y in frame coordinates (0 to 1; y in the frames' row order).
SplitGeometry SplitGeometryOf(int32_t width, int32_t height, float pixelAspect, float angle,
                              float splitX, float splitY);

// Builds the mesh into two new GL buffers (ids to the out-parameters) and leaves the vertex buffer
// bound with its pointers set for the pass that follows. Needs the slot's context current. Only
// the workers' mesh, SplitStrips x SplitSegments, fits its vertex storage; other counts build
// nothing. Returns UploadMesh's result (0 when nothing is built).
RenderErrorCode SplitBuildMesh(GlContextSlot* slots, int32_t slotIndex, int32_t width,
                               int32_t height, float pixelAspect, float angle, int32_t strips,
                               int32_t segments, float splitX, float splitY,
                               uint32_t* vertexBuffer, uint32_t* indexBuffer);

// --- What one sample draws (the pass's arithmetic, reachable by tests) ----------------------

// The C runtime's generator of the platform the plug-in ships for (Microsoft's: a 32-bit linear
// congruential generator that returns bits 16 to 30). The pass seeds one per draw, so the jitter
// of a frame depends only on its progress and size, the same in every build, and the host
// process's own generator is left alone.
struct SplitRandom {
  uint32_t state;
  int32_t Next();  // 0 to 32767
};
// The seed of a frame at progress p: p in whole ten-thousandths, truncated; a progress that
// rounding left a hair below a whole number of them takes that number.
SplitRandom SplitSeedRandom(float progress);

// Sample i of N over the window of width sigma from t0, clamped to [0, 1].
float SplitSampleTime(float t0, float sigma, int32_t i, int32_t sampleCount);

// A piece's travel v from its curve value and the random draw r: the curve plus a jitter of less
// than a pixel (in units of the smaller frame side) that swells with sin(pi p), capped at 1 and
// snapped to 0 below half a pixel so that a piece at rest stays still.
float SplitPieceTravel(float curve, int32_t r, int32_t width, int32_t height, float progress);

// g(x) of the zoom: 0.75 x for x >= 0, 4 x below.
float SplitZoomSlope(float x);

// The uniforms of one draw of a strip: its displacement in mesh position units, the same in
// texture units times the stretch factor, and its zoom.
struct SplitPieceUniforms {
  float move[2];
  float movetex[2];
  float zoom;
};
// Strip `strip` of `strips` at travel v (0: the picture behind, which gets no displacement).
SplitPieceUniforms SplitPieceAt(const SplitGeometry& geometry, float angle, int32_t strip,
                                int32_t strips, float travel, float stretch, float scale);

// Transparent's program: the mesh pass's texts with TRANSPARENT_EDGES defined, the only one that
// can discard a fragment (shaders/split_mesh.frag says why).
extern const ShaderVariant SplitTransparentMesh;

// The records of the mesh pass's variants.
struct SplitVariantRecords {
  const ShaderProgramRecord* transparent;  // SplitTransparentMesh's
};

// The mesh pass. Mirror Repeat draws with the pass's own program, in `program`; Transparent with
// its variant, which must have been built into `variants.transparent`. A build builds the pass's
// own program. Build failures: SplitMeshPassBase + PassBuildError.
RenderErrorCode SplitMeshPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SplitVariantRecords& variants, uint32_t pieces,
                              uint32_t background, uint32_t depth, uint32_t target, int32_t width,
                              int32_t height, float pixelAspect, int32_t sampleCount,
                              float blurAmount, int32_t strips, int32_t segments, float progress,
                              uint32_t* vertexBuffer, uint32_t* indexBuffer, float ease,
                              float stop, float drive, float angle, float splitX, float splitY,
                              float stretch, float scale, float backgroundZoom,
                              int32_t edgeBehavior);
