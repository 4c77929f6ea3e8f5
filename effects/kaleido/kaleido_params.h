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

// Rows 5 to 20, in index order.
inline constexpr ParamRow kKaleidoRows[] = {
    Popup("Segments", 6, 3, "8|12|16|20|24|28", kFixed),
    FloatSlider("Zoom", 1200, 0, 4000, 1, kPlain, kSupervised),
    FloatSlider("Inner Zoom", 400, 0, 4000, 1, kPlain, kSupervised),
    Point("Inner Zoom Center", 50, 50, 0),  // keyframeable, unsupervised, may leave the layer
    FloatSlider("Zoom Time", 100, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Rotation", -1, -2, 2, 0, kPlain, kSupervised),  // half-turns
    Angle("Rotation Angle", -45, kSupervised),
    FloatSlider("Inner Rotation", 1, -2, 2, 0, kPlain, kSupervised),  // half-turns
    FloatSlider("Rotation Time", 80, 0, 100, 1, kPercent, kSupervised),
    Angle("Wipe Angle", 0, kSupervised),
    FloatSlider("Wipe Feather", 20, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Wipe Time", 50, 0, 100, 1, kPercent, kSupervised),
    Popup("Motion", 5, 5, "None|Top Right|Top Left|Bottom Right|Bottom Left", kFixed),
    FloatSlider("Motion Time", 50, 0, 100, 1, kPercent, kSupervised),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 10, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kKaleidoRows) / sizeof(kKaleidoRows[0]) ==
                  KaleidoFirstReserved,
              "the reserved slots follow Kaleido's last own row");

// The row at an index of Kaleido's list: the timing group's and its own.
inline const ParamRow* KaleidoParamRow(int32_t index) { return FrameRowAt(kKaleidoRows, index); }

PF_Err KaleidoParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output);

// The common steps and nothing else: the Start/End order, the update button's press and its
// reveal. A host without a basic suite fails the command whatever changed.
inline constexpr PF_CmdHandlerWithExtra KaleidoUserChangedParam = BoundUserChangedParam;
