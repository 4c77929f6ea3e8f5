// Voda Vede's render chain: the parameter block its workers read, the programs of its context
// slots, and the chain between the input stage and the output: the page's front run over the
// incoming picture, the back run of its turned-over part, the shadow mask made from the back run
// and softened, and the composite of the three.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"
#include "framework/render/mesh.h"

// Records of Voda Vede's passes, the same in the effect-API slot and every GPU slot.
constexpr int32_t PagePeelDirectionalBlurRecord = 5;
constexpr int32_t PagePeelCompositeRecord = 6;
constexpr int32_t PagePeelAePrepassRecord = 7;
constexpr int32_t PagePeelMeshRecord = 8;
constexpr int32_t PagePeelMotionBlurRecord = 9;

// The page's grid: 320 full-width bands.
constexpr int32_t PagePeelBandCount = 320;

// `Mode` and `Back Side`, counted from 0.
enum PagePeelModeValue : int32_t { PagePeelModePeel = 0, PagePeelModeReversePeel = 1 };
enum PagePeelBackSideValue : int32_t { PagePeelBackIncoming = 0, PagePeelBackOutgoing = 1 };

struct PagePeelParams {
  int32_t mode;
  float radius;  // 0.02 to 1
  float angle, animationAngle;  // radians, sign reversed
  float lighting, shadow;
  int32_t backSide;
  float opacity, desaturate;
  float backRed, backGreen, backBlue;  // 0 to 1
  float colorize;
  int32_t motionBlur;  // the switch
  float blurAmount;    // 0.01 to 1; 0.01 with the switch off
  int32_t sampleCount;
};

// The parameter block of a frame on either path, with what the motion-blur switch and amount
// make of the sample count and blur amount.
void PagePeelReadParams(const ParamReader& reader, PagePeelParams& params);

// The progress the page pass runs on: progress x (1 - radius + radius^2 / 2).
float PagePeelPeeledProgress(float progress, float radius);

// The chain from the input textures to the result, drawing the page from the frame's mesh buffers
// (the path's pair). The mesh buffers are released whenever the page was built.
RenderErrorCode PagePeelDrawChain(ChainFrame& frame, const PagePeelParams& params);

// Voda Vede's effect-API worker (the thread entry of the render command).
int PagePeelRenderWorkerAe(MyThreadInData* job, int slotIndex);

// Voda Vede's GPU worker (the thread entry of the GPU filter's render).
void PagePeelRenderWorkerGpu(MyGPUThreadInData* job);
