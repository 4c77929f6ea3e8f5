// Zizo's controls that change other controls: the curve type shows its own rows, Random fills the
// two motion groups, and the Reset buttons put a group back to neutral values.
#include <cstdlib>

#include "effects/warp/warp_params.h"
#include "framework/host/param_frame.h"
#include "framework/host/param_reader.h"
#include "framework/host/plugin.h"
#include "framework/host/update_check.h"
#include "framework/timing/easing.h"
#include "framework/whole_numbers.h"

namespace {

// 16.16 fixed point, rounded half away from zero: in double precision, and in single precision
// for values drawn as floats.
PF_Fixed FixedFromDouble(double v) { return PF_Fixed(RoundHalfAwayFromZero(v * 65536.0)); }

PF_Fixed FixedFromFloat(float v) { return PF_Fixed(RoundHalfAwayFromZeroInFloat(v * 65536.0f)); }

// 0 to 99 from the C library's generator, which the plug-in never seeds.
int Draw() { return std::rand() % 100; }

// The `CurveType` that Type selects, as the render reads it: the parameter array stores the item
// counted from 1, and a value outside the list selects the default, Bezier.
int32_t SelectedCurve(PF_ParamDef* params[]) {
  return ReadPopup(WithRows(EffectApiReader(params), WarpParamRow), WarpType);
}

// Which curve rows (9 to 17) the selected timing curve reads.
bool CurveRowShown(int32_t curveType, int32_t row) {
  switch (curveType) {
    case CurveBounce:
      return row >= WarpBounces && row <= WarpElasticity;
    case CurveOvershoot:
      return row >= WarpFrequency && row <= WarpPreventUndershoot;
    default:
      return row == WarpEaseIn || row == WarpEaseOut;
  }
}

void ApplyCurveVisibility(PF_ParamDef* params[], ParamUiUpdates& ui) {
  const int32_t curveType = SelectedCurve(params);
  for (int32_t row = WarpBounces; row <= WarpEaseOut; ++row) {
    PF_ParamDef copy = ChangedCopy(params, row);
    copy.ui_flags = CurveRowShown(curveType, row) ? 0 : PF_PUI_INVISIBLE;
    ui.Update(row, copy);
  }
}

void SetPoint(PF_ParamDef* params[], int32_t index, PF_Fixed x, PF_Fixed y, ParamUiUpdates& ui) {
  PF_ParamDef copy = ChangedCopy(params, index);
  copy.u.td.x_value = x;
  copy.u.td.y_value = y;
  ui.Update(index, copy);
}

void SetSlider(PF_ParamDef* params[], int32_t index, double value, ParamUiUpdates& ui) {
  PF_ParamDef copy = ChangedCopy(params, index);
  copy.u.fs_d.value = value;
  ui.Update(index, copy);
}

void SetAngle(PF_ParamDef* params[], int32_t index, PF_Fixed value, ParamUiUpdates& ui) {
  PF_ParamDef copy = ChangedCopy(params, index);
  copy.u.ad.value = value;
  ui.Update(index, copy);
}

// Twelve draws, one per value, each drawn before its row's update whether or not that update is
// still made. Ranges scale with the layer (W × H).
void Randomize(float W, float H, PF_ParamDef* params[], ParamUiUpdates& ui) {
  double x = Draw() * 2.0 * W / 100 - W;
  double y = Draw() * 2.0 * H / 100 - H;
  SetPoint(params, WarpMove, FixedFromDouble(x), FixedFromDouble(y), ui);

  SetSlider(params, WarpScale, Draw() * 2000.0 / 100 - 1000, ui);

  float px = float(Draw()) * W / 100;
  float py = float(Draw()) * H / 100;
  SetPoint(params, WarpPivotPoint, FixedFromFloat(px), FixedFromFloat(py), ui);

  SetAngle(params, WarpRotation, FixedFromDouble(Draw() * 360.0 / 100 - 180), ui);

  x = Draw() * (double(W) / 2) / 100 - double(W) / 4;
  y = Draw() * (double(H) / 2) / 100 - double(H) / 4;
  SetPoint(params, WarpTimedMove, FixedFromDouble(x), FixedFromDouble(y), ui);

  SetSlider(params, WarpTimedScale, float(Draw()) * 1000.0f / 100 - 500, ui);
  SetAngle(params, WarpTimedRotation, FixedFromDouble(Draw() * 180.0 / 100 - 90), ui);
  SetSlider(params, WarpFlipX, float(Draw()) * 38.0f / 100 - 19, ui);
  SetSlider(params, WarpFlipY, float(Draw()) * 38.0f / 100 - 19, ui);
}

void ResetContinuousMotion(float W, float H, PF_ParamDef* params[], ParamUiUpdates& ui) {
  SetPoint(params, WarpMove, 0, 0, ui);
  SetSlider(params, WarpScale, 0, ui);
  SetPoint(params, WarpPivotPoint, FixedFromFloat(W / 2), FixedFromFloat(H / 2), ui);
  SetAngle(params, WarpRotation, 0, ui);
}

void ResetTimedMotion(PF_ParamDef* params[], ParamUiUpdates& ui) {
  SetPoint(params, WarpTimedMove, 0, 0, ui);
  SetSlider(params, WarpTimedScale, 0, ui);
  SetAngle(params, WarpTimedRotation, 0, ui);
  SetSlider(params, WarpFlipX, 0, ui);
  SetSlider(params, WarpFlipY, 0, ui);
}

// The rows the Curve Graph draws from.
bool GraphReads(int32_t index) {
  return (index >= WarpBounces && index <= WarpEaseOut) || index == WarpDissolveTime ||
         index == WarpDissolveCenter;
}

}  // namespace

PF_Err WarpUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                            PF_LayerDef*, void* extra) {
  if (!extra) return PF_Err_BAD_CALLBACK_PARAM;
  const int32_t changed = static_cast<PF_UserChangedParamExtra*>(extra)->param_index;
  const float W = float(in_data->width);
  const float H = float(in_data->height);
  ParamUiUpdates ui(in_data);

  switch (changed) {
    case StartParam:
    case EndParam:
      OrderStartEnd(changed, params, ui);
      break;
    case WarpType:
      ApplyCurveVisibility(params, ui);
      break;
    case WarpRandom:
      Randomize(W, H, params, ui);
      break;
    case WarpResetContinuous:
      ResetContinuousMotion(W, H, params, ui);
      break;
    case WarpResetTimed:
      ResetTimedMotion(params, ui);
      break;
    default:
      break;
  }
  if (GraphReads(changed)) out_data->out_flags |= PF_OutFlag_REFRESH_UI;
  if (changed == WarpUpdateButton) {
    const InstalledVersion& v = ThisPlugin.version;
    ShowUpdateDialog(v.major, v.minor, v.build);
  }
  RevealUpdateButton(params, WarpUpdateButton, ui);
  return ui.Result();
}

PF_Err WarpUpdateParamsUi(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef*) {
  ParamUiUpdates ui(in_data);
  ApplyCurveVisibility(params, ui);
  return ui.Result();
}
