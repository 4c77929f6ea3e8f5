// Split's render chain: the parameter block its workers read, the programs of its context slots
// and the chain between the input stage and the output: the split mesh drawn once per
// motion-blur sample into an accumulation texture, then the mean of the samples.
#pragma once

#include <cstdint>

#include "effects/split/split_mesh.h"
#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"
#include "framework/render/mesh.h"

// Records of Split's passes in a slot.
constexpr int32_t SplitAePrepassRecord = 5;
constexpr int32_t SplitResolveRecord = 6;
constexpr int32_t SplitMeshRecord = 8;             // the mesh pass with Mirror Repeat
constexpr int32_t SplitTransparentMeshRecord = 9;  // the mesh pass with Transparent

// The Mode popup counted from 0.
enum SplitModeIndex : int32_t { SplitModeOpen = 0, SplitModeClose = 1 };

struct SplitParams {
  float ease, stop, drive;  // the curve's arguments: the sliders / 100
  int32_t mode;             // counted from 0
  float angle;              // radians, the Angle's sign turned
  float splitX, splitY;     // the Split Point in frame coordinates
  float stretch;            // 1 - Stretch / 100
  float scale;              // Scale / 400
  float backgroundZoom;     // Move / -400
  int32_t motionBlur;       // the switch
  float blurAmount;         // m, 0.01 with the switch off
  int32_t sampleCount;      // N: 32 to 80, 12 with the switch off
  int32_t edgeBehavior;     // counted from 0
  GLenum wrapMode;          // of both input textures
};

// The parameter block of a frame on either path, with what the motion-blur switch and amount
// make of the sample count and the blur amount, and the wrap mode of the edge behaviour.
void SplitReadParams(const ParamReader& reader, SplitParams& params);

// The chain from the input textures to the resolved mean, drawing the mesh from the frame's mesh
// buffers (the path's pair). Close mode swaps the clips and reverses the progress here, after the
// prepasses. The mesh buffers are released whenever the mesh was built.
RenderErrorCode SplitDrawChain(ChainFrame& frame, const SplitParams& params);

// Split's effect-API worker (the thread entry of the render command).
int SplitRenderWorkerAe(MyThreadInData* job, int slotIndex);

// Split's GPU worker (the thread entry of the GPU filter's render).
void SplitRenderWorkerGpu(MyGPUThreadInData* job);
