// Plateau Wipe's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_frame.h"

enum PlateauWipeParamIndex : int32_t {
  PlateauWipeLiftClipA = 5,
  PlateauWipeLiftClipB = 6,
  PlateauWipeAngle = 7,
  PlateauWipeAnimationAngle = 8,
  PlateauWipeWipeFeather = 9,
  PlateauWipeDesaturate = 10,
  PlateauWipeContrast = 11,
  PlateauWipeColorize = 12,
  PlateauWipeColor = 13,
  PlateauWipeEnableMotionBlur = 14,
  PlateauWipeMotionBlur = 15,
  PlateauWipeFirstReserved = 16,  // 16 to 20: keep Input and the button in place
  PlateauWipeInput = 21,
  PlateauWipeUpdateButton = 22,
  PlateauWipeNumParams = 23,
};

constexpr int32_t PlateauWipeReservedSlots = PlateauWipeInput - PlateauWipeFirstReserved;

PF_Err PlateauWipeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef* output);

// Plateau Wipe's own rows ask nothing of the handler: the common one, with its suites bound
// when the command starts, serves.
inline constexpr PF_CmdHandlerWithExtra PlateauWipeUserChangedParam = BoundUserChangedParam;
