#include "effects/grunge/grunge_params.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 19, in index order. Roll is stored and rendered but never shown.
constexpr ParamRow kGrungeRows[] = {
    FloatSlider("Seed", 444, 0, 1000, 0, kPlain, kSupervised),
    FloatSlider("Wiggle X", 6, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Wiggle Y", 6, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Wiggle Scale", 1, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Roll", 0, -6, 6, 0, kPlain, kSupervised, PF_PUI_INVISIBLE),
    FloatSlider("Color Zodovi", 60, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Dirt", 80, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Scratches", 60, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Detail", 70, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Flash Intensity", 50, 0, 100, 1, kPlain, kSupervised),
    Color("Color", PF_Pixel{255, 128, 128, 128}, kSupervised),
    FloatSlider("Colorize", 40, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Vignette", 10, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Strobe", 1, 1, 10, 0, kPlain, kSupervised),
    FloatSlider("Dissolve Time", 40, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kGrungeRows) / sizeof(kGrungeRows[0]) == GrungeInput,
              "Input follows Zodovi's last own row");

}  // namespace

PF_Err GrungeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kGrungeRows);
}
