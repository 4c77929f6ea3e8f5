/*
 * Sets up Vazud's parameters by handing its own rows to the shared frame setup.
 */
#include "effects/slice/slice_params.h"

PF_Err SliceParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kSliceRows);
}
