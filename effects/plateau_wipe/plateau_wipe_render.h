// Plateau Wipe's render chain: the parameter block its workers read, the programs of its context
// slots and the chain between the input stage and the output: clip A's plane and clip B's plane,
// every motion-blur sample summed, then the resolve into the frame.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"

// Records of Plateau Wipe's passes, the same on both paths.
constexpr int32_t PlateauWipePlaneRecord = 5;
constexpr int32_t PlateauWipeResolveRecord = 6;
constexpr int32_t PlateauWipeDualTargetRecord = 7;
constexpr int32_t PlateauWipeAePrepassRecord = 8;

struct PlateauWipeParams {
  float liftA, liftB;     // 0 to 1
  float angle;            // radians, the user's angle plus 90 degrees
  float animationAngle;   // radians
  float feather;          // 0 to 1, before the passes' floor of 0.001
  float desaturate, contrast, colorize;
  int32_t colour;         // ColorWord of Color
  float blurAmount;       // 0 with motion blur off
  int32_t sampleCount;    // 32 to 64, or 1 with motion blur off
};

// The parameter block of a frame on either path.
void PlateauWipeReadParams(const ParamReader& reader, PlateauWipeParams& params);

// The chain from the input textures to the resolved frame, left attached to the slot's
// framebuffer.
RenderErrorCode PlateauWipeDrawChain(ChainFrame& frame, const PlateauWipeParams& params);

// Plateau Wipe's effect-API worker (the thread entry of the render command).
int PlateauWipeRenderWorkerAe(MyThreadInData* job, int slotIndex);

// Plateau Wipe's GPU worker (the thread entry of the GPU filter's render).
void PlateauWipeRenderWorkerGpu(MyGPUThreadInData* job);
