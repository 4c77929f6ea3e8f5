#include "effects/stretch_wipe/stretch_wipe_params.h"

namespace {

constexpr int32_t kSupervised = PF_ParamFlag_SUPERVISE;
constexpr int32_t kFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int32_t kHidden = PF_PUI_INVISIBLE;
constexpr int16_t kPlain = PF_ValueDisplayFlag_NONE;

// Rows 5 to 12, in index order. The two stretch switches stay hidden: both clips stretch in a
// new instance, and only stored projects carry other values.
constexpr ParamRow kStretchWipeRows[] = {
    Angle("Angle", 0, kSupervised),
    FloatSlider("Stretch", 25, 0, 100, 1, kPlain, kSupervised),
    Checkbox("Stretch Clip A", true, kSupervised, kHidden),
    Checkbox("Stretch Clip B", true, kSupervised, kHidden),
    Checkbox("Enable Motion Blur", true, kSupervised),
    FloatSlider("Motion Blur", 80, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Exposure", 10, 0, 100, 1, kPlain, kSupervised),
    Popup("Edge Behavior", 3, 1, "Mirror Repeat|Repeat Edge Pixels|Transparent", kFixed),
};

static_assert(FirstOwnParam + sizeof(kStretchWipeRows) / sizeof(kStretchWipeRows[0]) ==
                  StretchWipeFirstReserved,
              "the reserved slots follow Vudurad Iror's last own row");

}  // namespace

PF_Err StretchWipeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                              PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kStretchWipeRows, StretchWipeReservedSlots);
}

