// Dezarir's render chain: the parameter block its workers read, the programs of its context
// slots and the chain between the input stage and the output. Only the clip of the current strobe
// step is uploaded; the pattern pass draws the step's colour field and the composite pass draws
// the shown clip through the step's transform and colour treatment. A step whose clip is missing
// is transparent black.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/render_job.h"
#include "framework/render/chain.h"

// Records of Dezarir's passes in a slot (the GPU input prepass sits in the framework's record 3,
// the GPU path's framework passes keep records 0, 1 and 4).
enum DezarirRecord : int32_t {
  DezarirFilterRecord = 5,  // effect-API input prepass
  DezarirPatternRecord = 6,
  DezarirCompositeRecord = 7,
};

struct DezarirParams {
  // From the strobe timing of the render entry (dezarir_strobe.h), bound to the worker thread.
  int32_t dezarirIndex;
  float dezarirPhase;  // 1.0: clip B is shown
  float applyEffect;
  // From the parameters.
  int32_t seed;
  float positionX, positionY;  // fractions of the frame
  float scaleX;                // Scale X / 100 - 1
  int32_t uniformScale;
  float scaleY;    // Scale Y / 100 - 1, or scaleX under a uniform scale
  float rotation;  // turns, sign reversed
  float anchorX, anchorY;
  float flipHorizontal, flipVertical;  // 0.0 or 1.0
  float desaturate, contrast, rgbSplit, colorize;
  int32_t colour;  // ColorWord of Color
  float hueVariation;
  float grain;
  float verticalScanlines;
  int32_t verticalScanlineCount;
  float horizontalScanlines;
  int32_t horizontalScanlineCount;
  int32_t edgeBehavior;  // counted from 0
  GLenum wrapMode;       // of the input textures
};

// The parameter block of a frame on either path; the strobe values are left as they are.
void DezarirReadParams(const ParamReader& reader, DezarirParams& params);

// The wrap mode of the input textures by the 0-based Edge Behavior item; an item outside the list,
// which the reader never hands out, wraps like the default, Mirror Repeat.
GLenum DezarirWrapMode(int32_t edgeBehavior);

// The chain from the input textures to the composite target: the step's shown clip (input B in
// clip B's steps, else input A) through the pattern and composite passes, or a cleared target
// when it has no input texture.
RenderErrorCode DezarirDrawChain(ChainFrame& frame, const DezarirParams& params);

// Dezarir's effect-API worker: the thread entry of the render command, with the strobe values.
// Without a job it tears the effect-API slot down and ignores the rest.
int DezarirRenderWorkerAe(MyThreadInData* job, int slotIndex, int32_t dezarirIndex,
                          float dezarirPhase, float applyEffect);

// Dezarir's GPU worker: the thread entry of the GPU filter's render, with the strobe values.
// Without a job it tears every GPU slot down and ignores the rest.
void DezarirRenderWorkerGpu(MyGPUThreadInData* job, int32_t dezarirIndex, float dezarirPhase,
                            float applyEffect);
