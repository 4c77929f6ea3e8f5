// Vazud's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_frame.h"

enum SliceParamIndex : int32_t {
  SliceSlices = 5,
  SliceAngle = 6,
  SliceHorizontal = 7,
  SliceStartCenter = 8,
  SliceEndCenter = 9,
  SliceDelay = 10,
  SliceRandom = 11,
  SliceSeed = 12,
  SliceBurnAmount = 13,
  SliceBurnWidth = 14,
  SliceBurnColor = 15,
  SliceBurnWhite = 16,
  SliceEnableMotionBlur = 17,
  SliceMotionBlur = 18,
  SliceInput = 19,
  SliceUpdateButton = 20,
  SliceNumParams = 21,
};

PF_Err SliceParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        PF_LayerDef* output);

// Vazud's own rows ask nothing of the handler: the common one serves.
inline constexpr PF_CmdHandlerWithExtra SliceUserChangedParam = CommonUserChangedParam;
