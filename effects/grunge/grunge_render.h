// Zodovi's render chain: the values its workers read from the parameters, the programs of its
// context slots, and the chain from the two clips to the frame: the shaken mix, premultiplied,
// blurred eight times along two lines and softened over 3 x 3 texels for the blurred copy, the
// scratch layer, and the composite.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"

// Records of Zodovi's passes, the same in every slot (the GPU slots add InputCopyPass in 3 and
// CopyPass in 4).
constexpr int32_t GrungeBlurRecord = 5;
constexpr int32_t GrungeFilterRecord = 6;
constexpr int32_t GrungeScratchRecord = 7;
constexpr int32_t GrungeCompositeRecord = 8;
constexpr int32_t GrungeBlendRecord = 9;
constexpr int32_t GrungeSoftenRecord = 10;

// The Zodovi values of one frame, as the passes take them.
struct GrungeParams {
  float seed;  // whole Seed / 1000
  float wiggleX;
  float wiggleY;
  float wiggleScale;
  float roll;  // whole frame heights
  float colorGrunge;
  float dirt;
  float scratches;
  float inverseDetail;  // 1 - Detail
  float flashes;
  uint32_t color;  // ColorWord of Color
  float colorize;
  float vignette;
  float scratchEdges;  // vignette x scratches
  float dissolveTime;
};

// The values of a frame on either path. Divisions by 100 and 1000 are made in double; whole
// numbers are rounded in float.
void GrungeReadParams(const ParamReader& reader, GrungeParams& params);

// How Seed and Roll become whole numbers: half away from zero, in single precision
// (RoundHalfAwayFromZeroInFloat).
float GrungeRoundHalfAway(float value);

// How far clip B has come in: a cut at 0.5 for a dissolve time of 0 (a progress that is not a
// number shows clip B), else the smoothstep over the window of that width about the middle.
float GrungeBlend(float progress, float dissolveTime);

// The length of the colour stains' blur this frame: a random factor in (-1, 1) drawn from the
// progress and seed, times sin(pi progress) x colorGrunge, plus 0.01.
float GrungeBlurAmount(float progress, float colorGrunge, float seed);

// The progress and blend the passes see: with clip A missing the second half of the progress
// range (clip B fades in from the transparent stand-in), with clip B missing the first half.
struct GrungeProgress {
  float progress;
  float blend;
};
GrungeProgress GrungeProgressFor(float progress, uint32_t flags, float dissolveTime);

// The chain from frame.inputA and frame.inputB to the result, left attached to the slot's
// framebuffer. Deletes every texture it made but the result.
RenderErrorCode GrungeDrawChain(ChainFrame& frame, const GrungeParams& params);

// Zodovi's effect-API worker (the thread entry of its render command).
int GrungeRenderWorkerAe(MyThreadInData* job, int slotIndex);

// Zodovi's GPU worker (the thread entry of the GPU filter's render).
void GrungeRenderWorkerGpu(MyGPUThreadInData* job);
