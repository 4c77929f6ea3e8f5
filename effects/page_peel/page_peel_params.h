// Voda Vede's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_frame.h"

enum PagePeelParamIndex : int32_t {
  PagePeelMode = 5,
  PagePeelRadius = 6,
  PagePeelAngle = 7,
  PagePeelAnimationAngle = 8,
  PagePeelLighting = 9,
  PagePeelShadow = 10,
  PagePeelBackSide = 11,
  PagePeelOpacity = 12,
  PagePeelDesaturate = 13,
  PagePeelColor = 14,
  PagePeelColorize = 15,
  PagePeelEnableMotionBlur = 16,
  PagePeelMotionBlur = 17,
  PagePeelInput = 18,
  PagePeelUpdateButton = 19,
  PagePeelNumParams = 20,
};

PF_Err PagePeelParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output);

// Voda Vede's own rows ask nothing of the handler: the common one serves. Inline, so that a file
// that reads only the indices (the render chain, tests) emits no reference to it, which would
// pull the parameter frame and its ThisPlugin into unoptimised builds.
inline constexpr PF_CmdHandlerWithExtra PagePeelUserChangedParam = CommonUserChangedParam;
