#include "effects/warp/warp_params.h"

#include "framework/host/param_frame.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int32_t kFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int32_t kCollapsed = PF_ParamFlag_START_COLLAPSED;
constexpr int32_t kHidden = PF_PUI_INVISIBLE;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 41, in index order.
constexpr ParamRow kWarpRows[] = {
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

static_assert(FirstOwnParam + sizeof(kWarpRows) / sizeof(kWarpRows[0]) == WarpInput,
              "Input follows Zizo's last own row");

}  // namespace

PF_Err WarpParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kWarpRows);
}
