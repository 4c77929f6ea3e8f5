#include "effects/plateau_wipe/plateau_wipe_params.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;

// Rows 5 to 15, in index order.
constexpr ParamRow kPlateauWipeRows[] = {
    FloatSlider("Lift Clip A", 100, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Lift Clip B", 50, 0, 100, 1, kPlain, kSupervised),
    Angle("Angle", 30, kSupervised),
    Angle("Animation Angle", 30, kSupervised),
    FloatSlider("Wipe Feather", 50, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Desaturate", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Contrast", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Colorize", 0, 0, 100, 1, kPlain, kSupervised),
    Color("Color", PF_Pixel{255, 0, 0, 0}, kSupervised),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 60, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kPlateauWipeRows) / sizeof(kPlateauWipeRows[0]) ==
                  PlateauWipeFirstReserved,
              "the reserved slots follow Plateau Wipe's last own row");

}  // namespace

PF_Err PlateauWipeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                              PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kPlateauWipeRows, PlateauWipeReservedSlots);
}
