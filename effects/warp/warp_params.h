// Zizo's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "sdk/ae_effect.h"

enum WarpParamIndex : int32_t {
  WarpPreset = 5,
  WarpCurveGraph = 6,
  WarpCurveControlsGroup = 7,
  WarpType = 8,
  WarpBounces = 9,
  WarpInitialVelocity = 10,
  WarpElasticity = 11,
  WarpFrequency = 12,
  WarpAmplitude = 13,
  WarpDecay = 14,
  WarpPreventUndershoot = 15,
  WarpEaseIn = 16,
  WarpEaseOut = 17,
  WarpCurveControlsEnd = 18,
  WarpMotionGroup = 19,
  WarpRandom = 20,
  WarpContinuousGroup = 21,
  WarpMove = 22,
  WarpScale = 23,
  WarpPivotPoint = 24,
  WarpRotation = 25,
  WarpResetContinuous = 26,
  WarpContinuousEnd = 27,
  WarpTimedGroup = 28,
  WarpTimedMove = 29,
  WarpTimedScale = 30,
  WarpTimedRotation = 31,
  WarpFlipX = 32,
  WarpFlipY = 33,
  WarpResetTimed = 34,
  WarpTimedEnd = 35,
  WarpMotionEnd = 36,
  WarpEnableMotionBlur = 37,
  WarpMotionBlur = 38,
  WarpDissolveTime = 39,
  WarpDissolveCenter = 40,
  WarpEdgeBehavior = 41,
  WarpInput = 42,
  WarpUpdateButton = 43,
  WarpNumParams = 44,
};

// The values of `Type` (1-based, as the effect-API path reads them).
enum WarpCurveType : int32_t { WarpCurveBounce = 1, WarpCurveOvershoot = 2, WarpCurveBezier = 3 };

PF_Err WarpParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                       PF_LayerDef* output);
PF_Err WarpUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                            PF_LayerDef* output, void* extra);
PF_Err WarpUpdateParamsUi(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output);
