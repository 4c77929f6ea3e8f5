#include "effects/lens_blur/lens_blur_params.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int32_t kFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 13, in index order. Iris Blades is a slider without decimals; the workers round it
// to a whole blade count.
constexpr ParamRow kLensBlurRows[] = {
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

}  // namespace

PF_Err LensBlurParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                           PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kLensBlurRows, LensBlurReservedSlots);
}

