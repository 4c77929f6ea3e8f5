// Kaleido's render chain: the parameter block its workers read, the programs of its context
// slots, and the chain between the input stage and the output: the wipe of the two clips, the
// framework's prepass into a mirrored, mipmapped picture, the kaleidoscope drawn once per
// motion-blur sample into an accumulation texture, then the mean of the samples.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"

// Records of Kaleido's passes in a slot (the GPU slots also hold the framework's 0, 1, 3, 4).
constexpr int32_t KaleidoMeshRecord = 5;
constexpr int32_t KaleidoResolveRecord = 6;
constexpr int32_t KaleidoWipeRecord = 7;
constexpr int32_t KaleidoPrepassRecord = 8;

struct KaleidoParams {
  int32_t segments;          // N
  float zoomAmount;          // Zoom / 4000
  float innerZoomAmount;     // Inner Zoom / 4000
  float centerX, centerY;    // the Inner Zoom Center in frame coordinates
  float zoomTime;            // the windows' lengths, 0 to 1
  float rotationTime;
  float motionTime;
  int32_t outerHalfTurns;    // Rotation rounded, its sign turned
  int32_t innerHalfTurns;    // Inner Rotation rounded
  float rotationAngle;       // degrees, the sign turned
  float wipeAngle;           // radians, the sign turned
  float feather;             // Wipe Feather / 100
  float wipeLength;          // Wipe Time / 100
  int32_t motionMode;        // KaleidoMotionMode
  int32_t motionBlur;        // the switch
  float blurAmount;          // m, 0 with the switch off
  int32_t sampleCount;       // n, 1 with the switch off
  float flipA[2], flipB[2];  // which axes each clip is mirrored on in the wipe (0 or 1)
};

// The parameter block of a frame on either path.
void KaleidoReadParams(const ParamReader& reader, KaleidoParams& params);

// The sample count, the switch's effect on m, and the clips' flips; the reader finishes with it.
void KaleidoDeriveValues(KaleidoParams& params);

// The wipe's progress and the kaleidoscope's progress of a frame at completion p with the
// frame's TransitionInputFlags: a missing clip gives the wipe to the other clip over the
// window's length from that end, and the kaleidoscope runs only the half that ends (clip A
// missing) or starts (clip B missing) on the clip that is there.
struct KaleidoTimes {
  float wipe;      // w
  float progress;  // p'
};
KaleidoTimes KaleidoTimesAt(float progress, float wipeLength, uint32_t inputFlags);

// The chain from the input textures (the clips as they are) to the resolved mean. The mesh
// buffers are locals of the chain and released before it returns.
RenderErrorCode KaleidoDrawChain(ChainFrame& frame, const KaleidoParams& params);

// Kaleido's effect-API worker (the thread entry of the render command).
int KaleidoRenderWorkerAe(MyThreadInData* job, int slotIndex);

// Kaleido's GPU worker (the thread entry of the GPU filter's render).
void KaleidoRenderWorkerGpu(MyGPUThreadInData* job);
