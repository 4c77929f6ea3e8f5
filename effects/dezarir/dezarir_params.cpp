#include "effects/dezarir/dezarir_params.h"

#include "framework/host/plugin.h"
#include "framework/host/update_check.h"

namespace {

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
