// Zizo's render chain: the parameter block its workers read, the programs of its context slots
// and the chain between the input stage and the output: the warp mesh drawn once per
// motion-blur sample into an accumulation texture, then the mean of the samples.
#pragma once

#include <cstdint>

#include "effects/warp/warp_mesh.h"
#include "framework/host/param_reader.h"
#include "framework/host/plugin.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"
#include "framework/render/mesh.h"

// Records of Zizo's passes, the same on both paths.
constexpr int32_t WarpMeshRecord = 6;
constexpr int32_t WarpResolveRecord = 7;
constexpr int32_t WarpAePrepassRecord = 5;

// The grid the chain draws: 32 x 32 cells, unrotated.
constexpr int32_t WarpGridRows = 32;
constexpr int32_t WarpGridColumns = 32;

struct WarpParams {
  WarpCurveValues curve;
  float moveX, moveY;
  float scale;
  float pivotX, pivotY;
  float rotation;  // degrees
  float timedMoveX, timedMoveY;
  float timedScale;
  float timedRotation;  // degrees
  float tiltX, tiltY;   // radians
  int32_t motionBlur;   // the switch
  float blurAmount;     // 0 with the switch off
  float dissolveTime, dissolveCenter;
  int32_t edgeBehavior;  // counted from 0
  int32_t sampleCount;
  GLenum wrapMode;  // of both input textures
};

// The parameter block of a frame on either path, with what the motion-blur switch and amount
// make of the sample count and blur amount, and the wrap mode of the edge behaviour.
void WarpReadParams(const ParamReader& reader, WarpParams& params);

// The input stage of both clips: prepassed, mipmapped, wrapped by the edge behaviour.
InputStage WarpInputStage(const WarpParams& params);

// The chain from the input textures to the resolved mean, drawing the mesh from the frame's mesh
// buffers (the path's pair). The mesh buffers are released whenever the mesh was built.
RenderErrorCode WarpDrawChain(ChainFrame& frame, const WarpParams& params);

// Zizo's effect-API worker (the thread entry of the render command).
int RenderWorkerAe(MyThreadInData* job, int slotIndex);

// Zizo's GPU worker (the thread entry of the GPU filter's render).
void RenderWorkerGpu(MyGPUThreadInData* job);
