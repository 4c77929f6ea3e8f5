/*
 * Registers the warp controls with the host by passing kWarpRows to SetupParamFrame.
 */
#include "effects/warp/warp_params.h"

#include "framework/host/param_frame.h"

PF_Err WarpParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kWarpRows);
}
