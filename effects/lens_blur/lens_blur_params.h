// Lens Blur's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_frame.h"

enum LensBlurParamIndex : int32_t {
  LensBlurBlur = 5,
  LensBlurIrisBlades = 6,
  LensBlurIrisRoundness = 7,
  LensBlurRotation = 8,
  LensBlurDiffractionRings = 9,
  LensBlurHighlights = 10,
  LensBlurRgbSplit = 11,
  LensBlurDissolveTime = 12,
  LensBlurEdgeBehavior = 13,
  LensBlurFirstReserved = 14,
  LensBlurInput = 19,
  LensBlurUpdateButton = 20,
  LensBlurNumParams = 21,
};

// Invisible slots 14 to 18 keep Input and the update button at the indices stored projects use.
constexpr int32_t LensBlurReservedSlots = LensBlurInput - LensBlurFirstReserved;

// The Edge Behavior popup counted from 0.
enum LensBlurEdge : int32_t {
  LensBlurEdgeRepeat = 0,
  LensBlurEdgeMirrorRepeat = 1,
  LensBlurEdgeRepeatEdgePixels = 2,
  LensBlurEdgeTransparent = 3,
};

PF_Err LensBlurParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output);

// The Start/End order, the update button's press and its reveal; no effect row changes another
// or sets an out flag.
inline constexpr PF_CmdHandlerWithExtra LensBlurUserChangedParam = BoundUserChangedParam;
