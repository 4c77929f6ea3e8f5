// Zizo's grid and its mesh pass: clip A drawn through a 32 x 32 grid once per motion-blur sample,
// each sample eased by the selected timing curve, with clip B dissolving in over a time window.
// The samples add up in the target; the chain divides the sum by their count.
#pragma once

#include <cstdint>

#include "framework/render/error_codes.h"
#include "framework/render/slot.h"
#include "framework/timing/easing.h"

constexpr RenderErrorCode WarpMeshPassBase = 400280;

// The grid's vertex array has room for 1024 cells (four vertex slots per cell).
constexpr int32_t WarpMeshVertexCapacity = 4096;

// `EdgeBehavior` counted from 0; Checkerboard is the one drawn by the shader rather than by the
// textures' wrap mode.
enum WarpEdgeBehavior : int32_t {
  WarpEdgeRepeat = 0,
  WarpEdgeMirrorRepeat = 1,
  WarpEdgeRepeatEdgePixels = 2,
  WarpEdgeCheckerboard = 3,
  WarpEdgeTransparent = 4,
};

// The timing curve's values, as the chain scales them.
struct WarpCurveValues {
  int32_t curveType;  // `CurveType`
  float frequency, amplitude, decay, preventUndershoot;
  float bounces, velocity, elasticity;
  float easeIn, easeOut;
};

// Builds the rows x columns grid that covers the frame rotated by `angle` (radians), uploads it
// into two new GL buffers whose ids go to the out-parameters, and leaves the vertex buffer bound
// with its pointers set for the pass that follows. rows x columns may not exceed 1024. Returns
// UploadMesh's result.
int32_t WarpBuildMesh(GlContextSlot* slots, int32_t slotIndex, int32_t width, int32_t height,
                      float pixelAspect, float angle, int32_t rows, int32_t columns,
                      uint32_t* vertexBuffer, uint32_t* indexBuffer);

// What one motion-blur sample sets: the clamped sample time t, the eased time and the four
// uniforms that follow from it.
struct WarpSample {
  float t;
  float timev;
  float sintimev;
  float zoom[2];
  float tempZoom;
  float dissolve;
};

// Sample i of sampleCount, spread over the span of width sigma that starts at t0: its time,
// clamped to [0, 1], eased and turned into the per-sample uniforms.
WarpSample WarpSampleAt(float t0, float sigma, int32_t i, int32_t sampleCount,
                        const WarpCurveValues& curve, float scale, float timedScale,
                        float dissolveTime, float dissolveCenter);

// The eased time of a clamped sample time.
float WarpEase(float t, const WarpCurveValues& curve);

// `temp_zoom` for the sine of pi times the eased time.
float WarpTempZoom(float timedScale, double sine);

// `zoom` for the eased time e: (clip A's texture scale, clip B's). Finite for every scale.
void WarpZoom(float scale, float e, float zoom[2]);

// The mesh pass (record 6 on both paths). Build failures: WarpMeshPassBase + PassBuildError.
RenderErrorCode WarpMeshPass(GlContextSlot* slots, int32_t slotIndex,
                             ShaderProgramRecord* program, uint32_t flags, uint32_t textureA,
                             uint32_t textureB, uint32_t target, int32_t width, int32_t height,
                             float pixelAspect, int32_t curveType, float frequency,
                             float amplitude, float decay, float preventUndershoot, float bounces,
                             float velocity, float elasticity, float easeIn, float easeOut,
                             int32_t sampleCount, float blurAmount, int32_t rows, int32_t columns,
                             float progress, uint32_t* vertexBuffer, uint32_t* indexBuffer,
                             float scale, float pivotX, float pivotY, float moveX, float moveY,
                             float rotation, float dissolveTime, float dissolveCenter, float tiltX,
                             float tiltY, float timedMoveX, float timedMoveY,
                             float timedRotation, float timedScale, int32_t edgeBehavior);
