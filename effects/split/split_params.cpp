#include "effects/split/split_params.h"

#include <cmath>

#include "framework/host/plugin.h"
#include "framework/host/update_check.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int32_t kFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int32_t kHidden = PF_PUI_INVISIBLE;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 19, in index order.
constexpr ParamRow kSplitRows[] = {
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

// Half away from zero, as 16.16.
PF_Fixed FixedPixels(int32_t pixels) {
  const double v = double(pixels) * 65536.0;
  return PF_Fixed(v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5));
}

// The rows the Curve Graph draws from.
bool GraphReads(int32_t index) { return index >= SplitSimpleEase && index <= SplitDrive; }

}  // namespace

PF_Err SplitParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kSplitRows, SplitReservedSlots);
}

bool SplitClampPoint(PF_Fixed& x, PF_Fixed& y, int32_t width, int32_t height) {
  bool replaced = false;
  auto clamp = [&](PF_Fixed& v, int32_t size) {
    const double pixels = double(v) / 65536.0;
    if (pixels < 0) {
      v = 0;
      replaced = true;
    } else if (pixels > double(size)) {
      v = FixedPixels(size);
      replaced = true;
    }
  };
  clamp(x, width);
  clamp(y, height);
  return replaced;
}

PF_Err SplitUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef*, void* extra) {
  // The command's suites come through the basic suite; without it nothing can be done.
  if (!extra || !in_data->pica_basicP) return PF_Err_BAD_CALLBACK_PARAM;
  const int32_t changed = static_cast<PF_UserChangedParamExtra*>(extra)->param_index;
  ParamUiUpdates ui(in_data);

  if (changed == StartParam || changed == EndParam) {
    OrderStartEnd(changed, params, ui);
  } else if (changed == SplitSplitPoint) {
    PF_ParamDef point = ChangedCopy(params, SplitSplitPoint);
    if (SplitClampPoint(point.u.td.x_value, point.u.td.y_value, in_data->width, in_data->height))
      ui.Update(SplitSplitPoint, point);
  }
  if (GraphReads(changed)) out_data->out_flags |= PF_OutFlag_REFRESH_UI;
  if (changed == SplitUpdateButton) {
    const InstalledVersion& v = ThisPlugin.version;
    ShowUpdateDialog(v.major, v.minor, v.build);
  }
  RevealUpdateButton(params, SplitUpdateButton, ui);
  return ui.Result();
}
