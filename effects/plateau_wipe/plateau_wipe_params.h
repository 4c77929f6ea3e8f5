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

// Rows 5 to 15, in index order.
inline constexpr ParamRow kPlateauWipeRows[] = {
    FloatSlider("Lift Clip A", 100, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Lift Clip B", 50, 0, 100, 1, kPlain, kSupervised),
    Angle("Angle", 30, kSupervised),
    Angle("Animation Angle", 30, kSupervised),
    FloatSlider("Wipe Feather", 50, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Desaturate", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Contrast", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Colorize", 0, 0, 100, 1, kPlain, kSupervised),
    Color("Color", PF_Pixel{255, 0, 0, 0}, kSupervised),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 60, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kPlateauWipeRows) / sizeof(kPlateauWipeRows[0]) ==
                  PlateauWipeFirstReserved,
              "the reserved slots follow Plateau Wipe's last own row");

// The row at an index of Plateau Wipe's list: the timing group's and its own.
inline const ParamRow* PlateauWipeParamRow(int32_t index) {
  return FrameRowAt(kPlateauWipeRows, index);
}

PF_Err PlateauWipeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef* output);

// Plateau Wipe's own rows ask nothing of the handler: the common one, with its suites bound
// when the command starts, serves.
inline constexpr PF_CmdHandlerWithExtra PlateauWipeUserChangedParam = BoundUserChangedParam;
