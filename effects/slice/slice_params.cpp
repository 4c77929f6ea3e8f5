#include "effects/slice/slice_params.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 18, in index order.
constexpr ParamRow kSliceRows[] = {
    FloatSlider("Slices", 7, 2, 32, 0, kPlain, kSupervised),
    Angle("Angle", 0, kSupervised),
    Checkbox("Horizontal", true, kSupervised),
    FloatSlider("Start Center", 0, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("End Center", 100, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Delay", 100, 0, 100, 1, kPlain, kSupervised),
    Checkbox("Random", false, kSupervised),
    FloatSlider("Seed", 1, 0, 1000, 0, kPlain, kSupervised),
    FloatSlider("Burn Amount", 100, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Burn Width", 10, 0, 100, 1, kPlain, kSupervised),
    Color("Burn Color", PF_Pixel{255, 0, 0, 219}, kSupervised),
    FloatSlider("Burn White", 50, 0, 100, 1, kPlain, kSupervised),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 32, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kSliceRows) / sizeof(kSliceRows[0]) == SliceInput,
              "Input follows Vazud's last own row");

}  // namespace

PF_Err SliceParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kSliceRows);
}
