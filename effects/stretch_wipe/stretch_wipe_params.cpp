/*
 * Hands the host Vudurad Iror's rows 5 to 12 and the five reserved slots after them.
 */
#include "effects/stretch_wipe/stretch_wipe_params.h"

PF_Err StretchWipeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                              PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kStretchWipeRows, StretchWipeReservedSlots);
}

