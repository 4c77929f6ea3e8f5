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

// Rows 5 to 18, in index order.
inline constexpr ParamRow kSliceRows[] = {
    FloatSlider("Slices", 7, 2, 32, 0, kPlain, kSupervised),
    Angle("Angle", 0, kSupervised),
    Checkbox("Horizontal", true, kSupervised),
    FloatSlider("Start Center", 0, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("End Center", 100, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Delay", 100, 0, 100, 1, kPlain, kSupervised),
    Checkbox("Random", false, kSupervised),
    FloatSlider("Seed", 1, 0, 1000, 0, kPlain, kSupervised),
    FloatSlider("Burn Amount", 100, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Burn Width", 10, 0, 100, 1, kPlain, kSupervised),
    Color("Burn Color", PF_Pixel{255, 0, 0, 219}, kSupervised),
    FloatSlider("Burn White", 50, 0, 100, 1, kPlain, kSupervised),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 32, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kSliceRows) / sizeof(kSliceRows[0]) == SliceInput,
              "Input follows Vazud's last own row");

// The row at an index of Vazud's list: the timing group's and its own.
inline const ParamRow* SliceParamRow(int32_t index) { return FrameRowAt(kSliceRows, index); }

PF_Err SliceParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        PF_LayerDef* output);

// Vazud's own rows ask nothing of the handler: the common one serves.
inline constexpr PF_CmdHandlerWithExtra SliceUserChangedParam = CommonUserChangedParam;
