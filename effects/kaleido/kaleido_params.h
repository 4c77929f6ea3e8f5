// Kaleido's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_frame.h"

enum KaleidoParamIndex : int32_t {
  KaleidoSegments = 5,
  KaleidoZoom = 6,
  KaleidoInnerZoom = 7,
  KaleidoInnerZoomCenter = 8,
  KaleidoZoomTime = 9,
  KaleidoRotation = 10,
  KaleidoRotationAngle = 11,
  KaleidoInnerRotation = 12,
  KaleidoRotationTime = 13,
  KaleidoWipeAngle = 14,
  KaleidoWipeFeather = 15,
  KaleidoWipeTime = 16,
  KaleidoMotion = 17,
  KaleidoMotionTime = 18,
  KaleidoEnableMotionBlur = 19,
  KaleidoMotionBlur = 20,
  KaleidoFirstReserved = 21,
  KaleidoInput = 26,
  KaleidoUpdateButton = 27,
  KaleidoNumParams = 28,
};

// Invisible slots 21 to 25 keep Input and the update button at the indices stored projects use.
constexpr int32_t KaleidoReservedSlots = KaleidoInput - KaleidoFirstReserved;

PF_Err KaleidoParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output);

// The common steps and nothing else: the Start/End order, the update button's press and its
// reveal. A host without a basic suite fails the command whatever changed.
inline constexpr PF_CmdHandlerWithExtra KaleidoUserChangedParam = BoundUserChangedParam;
