// Zodovi's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_frame.h"

enum GrungeParamIndex : int32_t {
  GrungeSeed = 5,
  GrungeWiggleX = 6,
  GrungeWiggleY = 7,
  GrungeWiggleScale = 8,
  GrungeRoll = 9,
  GrungeColorGrunge = 10,
  GrungeDirt = 11,
  GrungeScratches = 12,
  GrungeDetail = 13,
  GrungeFlashIntensity = 14,
  GrungeColor = 15,
  GrungeColorize = 16,
  GrungeVignette = 17,
  GrungeStrobe = 18,
  GrungeDissolveTime = 19,
  GrungeInput = 20,
  GrungeUpdateButton = 21,
  GrungeNumParams = 22,
};

PF_Err GrungeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                         PF_LayerDef* output);

// Zodovi's own rows ask nothing of the handler: the common one serves.
inline constexpr PF_CmdHandlerWithExtra GrungeUserChangedParam = CommonUserChangedParam;
