#include "effects/dezarir/dezarir_params.h"

#include "framework/host/plugin.h"
#include "framework/host/update_check.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int32_t kFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 28, in index order. The scales' sliders start at 0 while the host holds them at 100
// or more: a picture is never scaled below its own size.
constexpr ParamRow kDezarirRows[] = {
    FloatSlider("Seed", 1, 0, 1000, 0, kPlain, kSupervised),
    RestrictedPoint("Position Offset", 0, 0, kSupervised),
    ClampedFloatSlider("Scale X", 100, 100, 1000, 0, 1000, 1, kPercent, kSupervised),
    Checkbox("Uniform Scale", true, kSupervised),
    ClampedFloatSlider("Scale Y", 100, 100, 1000, 0, 1000, 1, kPercent, kSupervised),
    Angle("Rotation", 0, kSupervised),
    RestrictedPoint("Anchor", 50, 50, kSupervised),
    Checkbox("Flip Horizontal", false, kSupervised),
    Checkbox("Flip Vertical", false, kSupervised),
    FloatSlider("Desaturate", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Contrast", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("RGB Split", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Colorize", 0, 0, 100, 1, kPlain, kSupervised),
    Color("Color", PF_Pixel{255, 127, 127, 127}, kSupervised),
    FloatSlider("Hue Variation", 50, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Grain", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Vertical Scanlines", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Vertical Scanline Count", 160, 0, 2000, 0, kPlain, kSupervised),
    FloatSlider("Horizontal Scanlines", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Horizontal Scanline Count", 90, 0, 2000, 0, kPlain, kSupervised),
    Checkbox("Limit Dezarirs", true, kSupervised),
    FloatSlider("Dezarir Count", 4, 1, 10000, 0, kPlain, kSupervised),
    FloatSlider("Strobe", 1, 1, 10, 0, kPlain, kSupervised),
    Popup("Edge Behavior", 4, 2, "Repeat|Mirror Repeat|Repeat Edge Pixels|Transparent", kFixed),
};

static_assert(FirstOwnParam + sizeof(kDezarirRows) / sizeof(kDezarirRows[0]) ==
                  DezarirFirstReserved,
              "the reserved slots follow Dezarir's last own row");

// Sends parameter `to` the float value of parameter `from`, unchanged: no rounding and no test
// against the receiving slider's range.
void CopyScale(PF_ParamDef* params[], int32_t from, int32_t to, ParamUiUpdates& ui) {
  PF_ParamDef linked = ChangedCopy(params, to);
  linked.u.fs_d.value = params[from]->u.fs_d.value;
  ui.Update(to, linked);
}

}  // namespace

PF_Err DezarirParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                          PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kDezarirRows, DezarirReservedSlots);
}

PF_Err DezarirUserChangedParam(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[],
                               PF_LayerDef*, void* extra) {
  // The command's suites come through the basic suite; without it nothing can be done.
  if (!in_data || !in_data->pica_basicP || !extra) return PF_Err_BAD_CALLBACK_PARAM;
  const int32_t changed = static_cast<PF_UserChangedParamExtra*>(extra)->param_index;
  ParamUiUpdates ui(in_data);
  auto uniform = [&] { return params[DezarirUniformScale]->u.bd.value != 0; };
  switch (changed) {
    case StartParam:
    case EndParam:
      OrderStartEnd(changed, params, ui);
      break;
    case DezarirScaleX:
    case DezarirUniformScale:
      if (uniform()) CopyScale(params, DezarirScaleX, DezarirScaleY, ui);
      break;
    case DezarirScaleY:
      if (uniform()) CopyScale(params, DezarirScaleY, DezarirScaleX, ui);
      break;
    case DezarirUpdateButton: {
      const InstalledVersion& v = ThisPlugin.version;
      ShowUpdateDialog(v.major, v.minor, v.build);
      break;
    }
    default:
      break;
  }
  RevealUpdateButton(params, DezarirUpdateButton, ui);
  return ui.Result();
}
