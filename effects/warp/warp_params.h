// Zizo's parameter list: indices as the host stores them in projects (ids equal indices).
#pragma once

#include "framework/host/param_rows.h"
#include "sdk/ae_effect.h"

// Projects store values by these indices, so inserting a row shifts every later index and breaks
// the static_assert until the table matches.
enum WarpParamIndex : int32_t {
  // The first own row sits at 5: the static_assert's 37 rows must land Input at 42, which pins
  // FirstOwnParam to 5.
  WarpPreset = 5,
  WarpCurveGraph = 6,
  // Each group start is closed by its own end row: 7 by 18, 19 by 36, 21 by 27 and 28 by 35.
  // Motion's group (19 to 36) holds the two nested groups.
  WarpCurveControlsGroup = 7,
  WarpType = 8,
  WarpBounces = 9,
  WarpInitialVelocity = 10,
  WarpElasticity = 11,
  WarpFrequency = 12,
  WarpAmplitude = 13,
  WarpDecay = 14,
  WarpPreventUndershoot = 15,
  WarpEaseIn = 16,
  WarpEaseOut = 17,
  WarpCurveControlsEnd = 18,
  WarpMotionGroup = 19,
  WarpRandom = 20,
  WarpContinuousGroup = 21,
  WarpMove = 22,
  WarpScale = 23,
  WarpPivotPoint = 24,
  WarpRotation = 25,
  WarpResetContinuous = 26,
  WarpContinuousEnd = 27,
  WarpTimedGroup = 28,
  WarpTimedMove = 29,
  WarpTimedScale = 30,
  WarpTimedRotation = 31,
  WarpFlipX = 32,
  WarpFlipY = 33,
  WarpResetTimed = 34,
  WarpTimedEnd = 35,
  WarpMotionEnd = 36,
  WarpEnableMotionBlur = 37,
  WarpMotionBlur = 38,
  WarpDissolveTime = 39,
  WarpDissolveCenter = 40,
  WarpEdgeBehavior = 41,
  // Input and the update button follow the table and have no row in kWarpRows; WarpNumParams, 44,
  // counts every index from 0.
  WarpInput = 42,
  WarpUpdateButton = 43,
  WarpNumParams = 44,
};

// Rows 5 to 41, in index order.
inline constexpr ParamRow kWarpRows[] = {
    Popup("Preset", 8, 1, "Custom|Preset 1|Preset 2|Preset 3|Preset 4|Preset 5|Preset 6|Preset 7", kFixed, kHidden),
    CurveGraph("Curve Graph"),
    GroupStart("Curve Controls"),
    Popup("Type", 3, 3, "Bounce|Overshoot|Bezier", kFixed),
    FloatSlider("Bounces", 6, 1, 20, 1, kPlain, kSupervised),
    FloatSlider("Initial Velocity", 0, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Elasticity", 12, 0, 50, 1, kPercent, kSupervised),
    FloatSlider("Frequency", 3, 1, 20, 0, kPlain, kSupervised, kHidden),
    FloatSlider("Amplitude", 20, 0, 100, 1, kPercent, kSupervised, kHidden),
    FloatSlider("Decay", 80, 0, 100, 1, kPercent, kSupervised, kHidden),
    Checkbox("Prevent Undershoot", false, 0),
    FloatSlider("Ease In", 32, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Ease Out", 100, 0, 100, 1, kPlain, kSupervised),
    GroupEnd(),
    GroupStart("Motion"),
    Button("Random", kFixed),
    GroupStart("Continuous Motion Controls", kCollapsed),
    Point("Move", 15, 15, 0),
    FloatSlider("Scale", 900, -1000, 1000, 1, kPlain, kSupervised),
    Point("Pivot Point", 50, 50, 0),
    Angle("Rotation", -90, kSupervised),
    Button("Reset Continuous Motion", kFixed),
    GroupEnd(),
    GroupStart("Timed Motion Controls", kCollapsed),
    Point("Move", 0, 0, 0),
    FloatSlider("Scale", 400, -1000, 1000, 1, kPlain, kSupervised),
    Angle("Rotation", 25, kSupervised),
    FloatSlider("Flip X", -10, -20, 20, 1, kPlain, kSupervised),
    FloatSlider("Flip Y", 10, -20, 20, 1, kPlain, kSupervised),
    Button("Reset Timed Motion", kFixed),
    GroupEnd(),
    GroupEnd(),
    Checkbox("Enable Motion Blur", true, 0),
    FloatSlider("Motion Blur", 60, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Dissolve Time", 40, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Dissolve Center", 10, 0, 100, 1, kPercent, kSupervised),
    Popup("Edge Behavior", 5, 2, "Repeat|Mirror Repeat|Repeat Edge Pixels|Checkerboard|Transparent", kFixed),
};

// Ties the table's length to the enum: 5 + 37 rows must equal WarpInput (42), so a row added or
// dropped in one place without the other fails to compile.
static_assert(FirstOwnParam + sizeof(kWarpRows) / sizeof(kWarpRows[0]) == WarpInput,
              "Input follows Zizo's last own row");

// The row at an index of Zizo's list: the timing group's and its own.
inline const ParamRow* WarpParamRow(int32_t index) { return FrameRowAt(kWarpRows, index); }

PF_Err WarpParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                       PF_LayerDef* output);
// Takes the extra pointer, so the command table lists it in the second handler slot.
PF_Err WarpUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                            PF_LayerDef* output, void* extra);
PF_Err WarpUpdateParamsUi(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output);
