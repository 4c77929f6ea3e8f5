#include "effects/page_peel/page_peel_params.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int32_t kFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 17, in index order.
constexpr ParamRow kPagePeelRows[] = {
    Popup("Mode", 2, 1, "Peel|Reverse Peel", kFixed),
    FloatSlider("Radius", 20, 0, 100, 1, kPlain, kSupervised),
    Angle("Angle", 210, kSupervised),
    Angle("Animation Angle", 90, kSupervised),
    FloatSlider("Lighting", 50, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Shadow", 20, 0, 100, 1, kPlain, kSupervised),
    Popup("Back Side", 2, 1, "Incoming Clip|Outgoing Clip", kFixed),
    FloatSlider("Opacity", 100, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Desaturate", 20, 0, 100, 1, kPlain, kSupervised),
    Color("Color", PF_Pixel{255, 0, 0, 0}, kSupervised),
    FloatSlider("Colorize", 25, 0, 100, 1, kPlain, kSupervised),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 20, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kPagePeelRows) / sizeof(kPagePeelRows[0]) == PagePeelInput,
              "Input follows Voda Vede's last own row");

}  // namespace

PF_Err PagePeelParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                           PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kPagePeelRows);
}
