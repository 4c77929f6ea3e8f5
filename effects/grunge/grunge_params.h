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

// Rows 5 to 19, in index order. Roll is stored and rendered but never shown.
inline constexpr ParamRow kGrungeRows[] = {
    FloatSlider("Seed", 444, 0, 1000, 0, kPlain, kSupervised),
    FloatSlider("Wiggle X", 6, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Wiggle Y", 6, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Wiggle Scale", 1, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Roll", 0, -6, 6, 0, kPlain, kSupervised, PF_PUI_INVISIBLE),
    FloatSlider("Color Zodovi", 60, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Dirt", 80, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Scratches", 60, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Detail", 70, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Flash Intensity", 50, 0, 100, 1, kPlain, kSupervised),
    Color("Color", PF_Pixel{255, 128, 128, 128}, kSupervised),
    FloatSlider("Colorize", 40, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Vignette", 10, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Strobe", 1, 1, 10, 0, kPlain, kSupervised),
    FloatSlider("Dissolve Time", 40, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kGrungeRows) / sizeof(kGrungeRows[0]) == GrungeInput,
              "Input follows Zodovi's last own row");

// The row at an index of Zodovi's list: the timing group's and its own.
inline const ParamRow* GrungeParamRow(int32_t index) { return FrameRowAt(kGrungeRows, index); }

PF_Err GrungeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                         PF_LayerDef* output);

// Zodovi's own rows ask nothing of the handler: the common one serves.
inline constexpr PF_CmdHandlerWithExtra GrungeUserChangedParam = CommonUserChangedParam;
