#include "effects/kaleido/kaleido_params.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int32_t kFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;
constexpr int16_t kPercent = PF_ValueDisplayFlag_PERCENT;

// Rows 5 to 20, in index order.
constexpr ParamRow kKaleidoRows[] = {
    Popup("Segments", 6, 3, "8|12|16|20|24|28", kFixed),
    FloatSlider("Zoom", 1200, 0, 4000, 1, kPlain, kSupervised),
    FloatSlider("Inner Zoom", 400, 0, 4000, 1, kPlain, kSupervised),
    Point("Inner Zoom Center", 50, 50, 0),  // keyframeable, unsupervised, may leave the layer
    FloatSlider("Zoom Time", 100, 0, 100, 1, kPercent, kSupervised),
    FloatSlider("Rotation", -1, -2, 2, 0, kPlain, kSupervised),  // half-turns
    Angle("Rotation Angle", -45, kSupervised),
    FloatSlider("Inner Rotation", 1, -2, 2, 0, kPlain, kSupervised),  // half-turns
    FloatSlider("Rotation Time", 80, 0, 100, 1, kPercent, kSupervised),
    Angle("Wipe Angle", 0, kSupervised),
    FloatSlider("Wipe Feather", 20, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Wipe Time", 50, 0, 100, 1, kPercent, kSupervised),
    Popup("Motion", 5, 5, "None|Top Right|Top Left|Bottom Right|Bottom Left", kFixed),
    FloatSlider("Motion Time", 50, 0, 100, 1, kPercent, kSupervised),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 10, 0, 100, 1, kPlain, kSupervised),
};

static_assert(FirstOwnParam + sizeof(kKaleidoRows) / sizeof(kKaleidoRows[0]) ==
                  KaleidoFirstReserved,
              "the reserved slots follow Kaleido's last own row");

}  // namespace

PF_Err KaleidoParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                          PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kKaleidoRows, KaleidoReservedSlots);
}

