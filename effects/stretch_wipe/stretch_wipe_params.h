// Vudurad Iror's parameter list: indices as the host stores them in projects (ids equal
// indices).
#pragma once

#include "framework/host/param_frame.h"

enum StretchWipeParamIndex : int32_t {
  StretchWipeAngle = 5,
  StretchWipeStretch = 6,
  StretchWipeStretchClipA = 7,
  StretchWipeStretchClipB = 8,
  StretchWipeEnableMotionBlur = 9,
  StretchWipeMotionBlur = 10,
  StretchWipeExposure = 11,
  StretchWipeEdgeBehavior = 12,
  StretchWipeFirstReserved = 13,
  StretchWipeInput = 18,
  StretchWipeUpdateButton = 19,
  StretchWipeNumParams = 20,
};

// Invisible slots 13 to 17 keep Input and the update button at the indices stored projects use.
constexpr int32_t StretchWipeReservedSlots = StretchWipeInput - StretchWipeFirstReserved;

// The Edge Behavior popup counted from 0.
enum StretchWipeEdge : int32_t {
  StretchWipeEdgeMirrorRepeat = 0,
  StretchWipeEdgeRepeatEdgePixels = 1,
  StretchWipeEdgeTransparent = 2,
};

// Rows 5 to 12, in index order. The two stretch switches stay hidden: both clips stretch in a
// new instance, and only stored projects carry other values.
inline constexpr ParamRow kStretchWipeRows[] = {
    Angle("Angle", 0, kSupervised),
    FloatSlider("Stretch", 25, 0, 100, 1, kPlain, kSupervised),
    Checkbox("Stretch Clip A", true, kSupervised, kHidden),
    Checkbox("Stretch Clip B", true, kSupervised, kHidden),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 80, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Exposure", 10, 0, 100, 1, kPlain, kSupervised),
    Popup("Edge Behavior", 3, 1, "Mirror Repeat|Repeat Edge Pixels|Transparent", kFixed),
};

static_assert(FirstOwnParam + sizeof(kStretchWipeRows) / sizeof(kStretchWipeRows[0]) ==
                  StretchWipeFirstReserved,
              "the reserved slots follow Vudurad Iror's last own row");

// The row at an index of Vudurad Iror's list: the timing group's and its own.
inline const ParamRow* StretchWipeParamRow(int32_t index) {
  return FrameRowAt(kStretchWipeRows, index);
}

PF_Err StretchWipeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef* output);

// The Start/End order, the update button's press and its reveal; no effect row changes another
// or sets an out flag.
inline constexpr PF_CmdHandlerWithExtra StretchWipeUserChangedParam = BoundUserChangedParam;
