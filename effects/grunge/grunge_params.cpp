/*
 * Registers Zodovi's parameter rows with the host through SetupParamFrame.
 */
#include "effects/grunge/grunge_params.h"

PF_Err GrungeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kGrungeRows);
}
