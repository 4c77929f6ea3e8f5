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

// Rows 5 to 17, in index order.
inline constexpr ParamRow kPagePeelRows[] = {
    Popup("Mode", 2, 1, "Peel|Reverse Peel", kFixed),
    FloatSlider("Radius", 20, 0, 100, 1, kPlain, kSupervised),
    Angle("Angle", 210, kSupervised),
    Angle("Animation Angle", 90, kSupervised),
    FloatSlider("Lighting", 50, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Shadow", 20, 0, 100, 1, kPlain, kSupervised),
    Popup("Back Side", 2, 1, "Incoming Clip|Outgoing Clip", kFixed),
    FloatSlider("Opacity", 100, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Desaturate", 20, 0, 100, 1, kPlain, kSupervised),
    Color("Color", PF_Pixel{255, 0, 0, 0}, kSupervised),
    FloatSlider("Colorize", 25, 0, 100, 1, kPlain, kSupervised),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 20, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kPagePeelRows) / sizeof(kPagePeelRows[0]) == PagePeelInput,
              "Input follows Voda Vede's last own row");

// The row at an index of Voda Vede's list: the timing group's and its own.
inline const ParamRow* PagePeelParamRow(int32_t index) { return FrameRowAt(kPagePeelRows, index); }

PF_Err PagePeelParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output);

// Voda Vede's own rows ask nothing of the handler: the common one serves. Inline, so that a file
// that reads only the indices (the render chain, tests) emits no reference to it, which would
// pull the parameter frame and its ThisPlugin into unoptimised builds.
inline constexpr PF_CmdHandlerWithExtra PagePeelUserChangedParam = CommonUserChangedParam;
