// Lens Blur's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_frame.h"

enum LensBlurParamIndex : int32_t {
  LensBlurBlur = 5,
  LensBlurIrisBlades = 6,
  LensBlurIrisRoundness = 7,
  LensBlurRotation = 8,
  LensBlurDiffractionRings = 9,
  LensBlurHighlights = 10,
  LensBlurRgbSplit = 11,
  LensBlurDissolveTime = 12,
  LensBlurEdgeBehavior = 13,
  LensBlurFirstReserved = 14,
  LensBlurInput = 19,
  LensBlurUpdateButton = 20,
  LensBlurNumParams = 21,
};

// Invisible slots 14 to 18 keep Input and the update button at the indices stored projects use.
constexpr int32_t LensBlurReservedSlots = LensBlurInput - LensBlurFirstReserved;

// The Edge Behavior popup counted from 0.
enum LensBlurEdge : int32_t {
  LensBlurEdgeRepeat = 0,
  LensBlurEdgeMirrorRepeat = 1,
  LensBlurEdgeRepeatEdgePixels = 2,
  LensBlurEdgeTransparent = 3,
};

// Rows 5 to 13, in index order. Iris Blades is a slider without decimals; the workers round it
// to a whole blade count.
inline constexpr ParamRow kLensBlurRows[] = {
    FloatSlider("Blur", 30, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Iris Blades", 5, 3, 10, 0, kPlain, kSupervised),
    FloatSlider("Iris Roundness", 25, 0, 100, 1, kPlain, kSupervised),
    Angle("Rotation", 55, kSupervised),
    FloatSlider("Diffraction Rings", 50, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Highlights", 90, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("RGB Split", 20, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Dissolve Time", 40, 0, 100, 1, kPercent, kSupervised),
    Popup("Edge Behavior", 4, 2, "Repeat|Mirror Repeat|Repeat Edge Pixels|Transparent", kFixed),
};

static_assert(FirstOwnParam + sizeof(kLensBlurRows) / sizeof(kLensBlurRows[0]) ==
                  LensBlurFirstReserved,
              "the reserved slots follow Lens Blur's last own row");

// The row at an index of Lens Blur's list: the timing group's and its own.
inline const ParamRow* LensBlurParamRow(int32_t index) { return FrameRowAt(kLensBlurRows, index); }

PF_Err LensBlurParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output);

// The Start/End order, the update button's press and its reveal; no effect row changes another
// or sets an out flag.
inline constexpr PF_CmdHandlerWithExtra LensBlurUserChangedParam = BoundUserChangedParam;
