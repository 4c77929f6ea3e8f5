// Lens Blur's render chain: the parameter block its workers read, the frame values that ease the
// defocus in and out, the programs of its context slots, and the chain between the input stage
// and the output: the highlight mix, a 3 x 3 softening, four bokeh stages (each of the first
// three resolved into the next one's source) and the RGB split.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"

// Records of Lens Blur's passes in a slot (the GPU slots also hold the framework's 0, 1, 3, 4,
// with the input copy in 3).
constexpr int32_t LensBlurHighlightMixRecord = 5;
constexpr int32_t LensBlurResolveRecord = 6;
constexpr int32_t LensBlurBokehRecord = 7;
constexpr int32_t LensBlurRgbSplitRecord = 8;
constexpr int32_t LensBlurSoftenRecord = 9;

constexpr int32_t LensBlurStageCount = 4;

struct LensBlurParams {
  float blurAmount;    // B = Blur / 100
  int32_t blades;      // Iris Blades rounded half away from zero
  float roundness;     // Iris Roundness / 100
  float rotation;      // Rotation + 90, degrees
  float diffraction;   // Diffraction Rings / 100
  float highlights;    // h = Highlights / 100
  float split;         // RGB Split / 100
  float dissolveTime;  // d = Dissolve Time / 100
  int32_t edgeBehavior;  // LensBlurEdge
  GLenum wrap;           // the edge behaviour's wrap mode
};

// The parameter block of a frame on either path.
void LensBlurReadParams(const ParamReader& reader, LensBlurParams& params);

// The whole number of blades of an Iris Blades value: rounded to single precision, then half
// away from zero.
int32_t LensBlurBladeCount(double value);

// The wrap mode of an Edge Behavior item counted from 0; an item outside the list, which the
// reader never hands out, is read as Mirror Repeat, the default.
GLenum LensBlurWrapOf(int32_t edgeBehavior);

// What one frame at completion p with the frame's TransitionInputFlags draws with. With both
// clips, the blur, highlights and split swell as sin^2(pi p) and the dissolve crosses inside a
// window of length d centred on the middle; with clip A missing they fade out from full at p = 0
// and the dissolve window starts at 0; with clip B missing they fade in to full at p = 1 and the
// window ends at 1.
struct LensBlurFrameValues {
  float radiusScale;
  float highlightAmount;
  float splitAmount;
  float blend;
};
LensBlurFrameValues LensBlurFrameValuesAt(float progress, uint32_t inputFlags,
                                          const LensBlurParams& params);

// The chain from the clip textures to the split picture, left attached for the output stage.
RenderErrorCode LensBlurDrawChain(ChainFrame& frame, const LensBlurParams& params);

// Lens Blur's effect-API worker (the thread entry of the render command).
int LensBlurRenderWorkerAe(MyThreadInData* job, int slotIndex);

// Lens Blur's GPU worker (the thread entry of the GPU filter's render).
void LensBlurRenderWorkerGpu(MyGPUThreadInData* job);
