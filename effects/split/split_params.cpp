/*
 * Sets up Split's parameter frame and answers each user change: it keeps Start and End in order,
 * keeps the Split Point on the layer, asks for a UI refresh after a change to a Curve Graph
 * slider, opens the update dialog when the button is pressed, and reveals that button.
 */
#include "effects/split/split_params.h"

#include "framework/host/plugin.h"
#include "framework/host/update_check.h"

namespace {

// Whole pixels as 16.16: exact, nothing to round.
PF_Fixed FixedPixels(int32_t pixels) { return PF_Fixed(double(pixels) * 65536.0); }

// The rows the Curve Graph draws from.
bool GraphReads(int32_t index) { return index >= SplitSimpleEase && index <= SplitDrive; }

}  // namespace

PF_Err SplitParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kSplitRows, SplitReservedSlots);
}

bool SplitClampPoint(PF_Fixed& x, PF_Fixed& y, int32_t width, int32_t height) {
  bool replaced = false;
  auto clamp = [&](PF_Fixed& v, int32_t size) {
    // The comparison is in pixels. On a 1920-wide layer, x = 1921 x 65536 becomes 1920 x 65536, x
    // = -65536 becomes 0, and x = 1920 x 65536 stays.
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
    // The clamp works on a copy, which goes to the host only when a coordinate moved.
    PF_ParamDef point = ChangedCopy(params, SplitSplitPoint);
    if (SplitClampPoint(point.u.td.x_value, point.u.td.y_value, in_data->width, in_data->height))
      ui.Update(SplitSplitPoint, point);
  }
  if (GraphReads(changed)) out_data->out_flags |= PF_OutFlag_REFRESH_UI;
  if (changed == SplitUpdateButton) {
    const InstalledVersion& v = ThisPlugin.version;
    ShowUpdateDialog(v.major, v.minor, v.build);
  }
  // Runs after every change, whatever its index.
  RevealUpdateButton(params, SplitUpdateButton, ui);
  return ui.Result();
}
