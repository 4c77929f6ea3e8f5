// Vazud's render chain: the values its workers read, the programs of its context slots and the
// chain between the input stage and the output. The chain builds the strips, draws their
// burning edges into a glow layer and the strips themselves (summed over the motion-blur
// samples) into a slices image, echoes, dilates and blurs the glow six times along and across
// the cuts, and lays it as light over the slices' mean.
#pragma once

#include <cstdint>

#include "effects/slice/slice_mesh.h"
#include "effects/slice/slice_passes.h"
#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"
#include "framework/render/mesh.h"

// Records of Vazud's passes in a context slot, the same on both paths (the GPU slots also keep
// the framework's records 0, 1, 3 and 4).
constexpr int32_t SliceBurnRecord = 5;
constexpr int32_t SliceAePrepassRecord = 6;
constexpr int32_t SliceBlurRecord = 7;
constexpr int32_t SliceMeshRecord = 8;
constexpr int32_t SliceMotionBlurRecord = 9;
constexpr int32_t SliceStepRecord = 10;
constexpr int32_t SliceBlendRecord = 11;
// The variants of the burn, mesh and step passes' programs (slice_passes.h); record 2 is free on
// both paths.
constexpr int32_t SliceUprightStepRecord = 2;
constexpr int32_t SliceUprightMeshRecord = 12;
constexpr int32_t SliceWholeMeshRecord = 13;
constexpr int32_t SliceUprightBurnRecord = 14;
constexpr int32_t SliceWholeBurnRecord = 15;

// The burn pass draws this many time samples whatever the motion-blur setting.
constexpr int32_t SliceBurnSampleCount = 16;

struct SliceParams {
  int32_t slices;
  float angleDegrees;  // as the control shows it; the strips take SliceCutAngle of it
  int32_t horizontal;
  float startCenter;
  float endCenter;  // 0 for a frame with a missing clip
  float delay;
  int32_t randomOrder;
  int32_t seed;
  float burnAmount;
  float burnWidth;
  int32_t burnColor;  // ColorWord of Burn Color
  float burnWhite;
  int32_t motionBlurOn;
  float blurAmount;     // 0.01 to 1; 0.01 with motion blur off
  int32_t sampleCount;  // 32 to 96; 12 with motion blur off
};

// How Slices and Seed become whole numbers: RoundedWholeNumber, half away from zero in single
// precision.
int32_t SliceRoundedCount(double value);

// The values of a frame on either path, with what the motion-blur switch and amount make of the
// blur amount and the sample count.
void SliceReadParams(const ParamReader& reader, SliceParams& params);

// The chain from the input textures to the result, drawing the strips from the frame's mesh buffers
// (the path's pair). The strips' angle and schedule are worked out once and handed to every pass
// that draws them. The mesh buffers are released whenever the mesh was built.
RenderErrorCode SliceDrawChain(ChainFrame& frame, const SliceParams& params);

// Vazud's effect-API worker (the thread entry of the render command).
int SliceRenderWorkerAe(MyThreadInData* job, int slotIndex);

// Vazud's GPU worker (the thread entry of the GPU filter's render).
void SliceRenderWorkerGpu(MyGPUThreadInData* job);
