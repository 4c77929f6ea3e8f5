/*
 * Plateau Wipe's parameter setup: the shared frame setup, given its own rows and reserved-slot
 * count.
 */
#include "effects/plateau_wipe/plateau_wipe_params.h"

PF_Err PlateauWipeParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                              PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kPlateauWipeRows, PlateauWipeReservedSlots);
}
