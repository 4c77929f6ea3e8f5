// Split's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_frame.h"

enum SplitParamIndex : int32_t {
  SplitCurveGraph = 5,
  SplitCurveControlsGroup = 6,
  SplitSimpleEase = 7,
  SplitStop = 8,
  SplitDrive = 9,
  SplitCurveControlsEnd = 10,
  SplitMode = 11,
  SplitAngle = 12,
  SplitSplitPoint = 13,
  SplitStretch = 14,
  SplitScale = 15,
  SplitMove = 16,
  SplitEnableMotionBlur = 17,
  SplitMotionBlur = 18,
  SplitEdgeBehavior = 19,
  SplitFirstReserved = 20,
  SplitInput = 25,
  SplitUpdateButton = 26,
  SplitNumParams = 27,
};

// Invisible slots 20 to 24 keep Input and the update button at the indices stored projects use.
constexpr int32_t SplitReservedSlots = SplitInput - SplitFirstReserved;

// Rows 5 to 19, in index order.
inline constexpr ParamRow kSplitRows[] = {
    CurveGraph("Curve Graph"),
    GroupStart("Curve Controls"),
    FloatSlider("Simple Ease", 40, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Stop", 20, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Drive", 25, 0, 100, 1, kPlain, kSupervised),
    GroupEnd(),
    Popup("Mode", 2, 1, "Open|Close", kFixed),
    Angle("Angle", -7.5, kSupervised),
    RestrictedPoint("Split Point", 50, 50, kSupervised),
    FloatSlider("Stretch", 50, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Scale", 200, 0, 400, 1, kPlain, kSupervised),
    FloatSlider("Move", 0, -400, 400, 1, kPlain, kSupervised, kHidden),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 80, 0, 100, 1, kPlain, kSupervised),
    Popup("Edge Behavior", 2, 1, "Mirror Repeat|Transparent", kFixed),
};

static_assert(FirstOwnParam + sizeof(kSplitRows) / sizeof(kSplitRows[0]) == SplitFirstReserved,
              "the reserved slots follow Split's last own row");

// The row at an index of Split's list: the timing group's and its own.
inline const ParamRow* SplitParamRow(int32_t index) { return FrameRowAt(kSplitRows, index); }

PF_Err SplitParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                        PF_LayerDef* output);

// The Start/End order, the Split Point kept on the layer, the Curve Graph redrawn after a change
// of its three sliders, the update button's press and its reveal.
PF_Err SplitUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra);

// Moves a point (16.16 layer pixels) that lies left of or above the layer onto its edge, and one
// beyond the right or bottom edge onto that edge. True when a coordinate was replaced; a point
// exactly on an edge stays.
bool SplitClampPoint(PF_Fixed& x, PF_Fixed& y, int32_t width, int32_t height);
