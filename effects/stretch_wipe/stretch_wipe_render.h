// Vudurad Iror's render chain: the parameter block its workers read, the programs of its
// context slots and the chain between the input stage and the output: both clips drawn through
// the strip mesh once per motion-blur sample into an accumulation texture, its mean, the streak
// band drawn out by three directional blurs along the wipe, and the exposure pass that adds the
// streaks to the wipe as light.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"
#include "framework/render/mesh.h"

// Records of Vudurad Iror's passes in a slot, the same on both paths (the effect-API prepass
// only there; the GPU path's framework passes keep records 0, 1, 3 and 4).
enum StretchWipeRecord : int32_t {
  StretchWipeBlurRecord = 5,
  StretchWipeResolveRecord = 6,
  StretchWipeAePrepassRecord = 7,
  StretchWipeMeshRecord = 8,
  StretchWipeStreakRecord = 9,
  StretchWipeExposureRecord = 10,
};

struct StretchWipeParams {
  float wipeAngle;    // a = (180 - Angle) x pi / 180, radians
  float feather;      // Stretch / 100 x 1.9 + 0.1: 0.1 to 2.0
  float stretchA;     // 0 or 1
  float stretchB;
  int32_t motionBlur;  // the switch
  float blurAmount;    // m: Motion Blur / 100, 0 with the switch off
  int32_t sampleCount;  // N: 24 to 48, 1 with the switch off
  float exposure;       // e: Exposure / 100
  int32_t edgeBehavior;  // counted from 0
  GLenum wrapMode;       // of the frame's textures while both clips are present
};

// The parameter block of a frame on either path: the wipe angle from Angle, the feather from
// Stretch, and the other controls.
void StretchWipeReadParams(const ParamReader& reader, StretchWipeParams& params);

// What the motion-blur switch and amount make of the sample count and blur amount, and the wrap
// mode of the edge behaviour; the reader finishes with it.
void StretchWipeDeriveValues(StretchWipeParams& params);

// The directional blurs' angle b = a x -180 / pi, in degrees (Angle - 180): the streaks run
// along the wipe.
float StretchWipeBlurAngle(float wipeAngle);

// The three directional blurs' strengths: m / 7, m / 3 and m, worked out in double precision.
struct StretchWipeBlurStrengths {
  float first, second, third;
};
StretchWipeBlurStrengths StretchWipeBlurStrengthsOf(float blurAmount);

// The wrap of every texture of a frame: the edge behaviour's while both clips are present,
// otherwise the transparent border.
GLenum StretchWipeFrameWrap(const StretchWipeParams& params, uint32_t inputFlags);

// The chain from the input textures to the frame texture, drawing the mesh from the frame's mesh
// buffers (the path's pair). The mesh buffers are released once they were built, whatever the
// passes gave.
RenderErrorCode StretchWipeDrawChain(ChainFrame& frame, const StretchWipeParams& params);

// Vudurad Iror's effect-API worker (the thread entry of the render command).
int StretchWipeRenderWorkerAe(MyThreadInData* job, int slotIndex);

// Vudurad Iror's GPU worker (the thread entry of the GPU filter's render).
void StretchWipeRenderWorkerGpu(MyGPUThreadInData* job);
