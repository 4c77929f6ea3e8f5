/*
 * Sets up Kaleido's parameter list from its rows and the count of reserved slots before Input.
 */
#include "effects/kaleido/kaleido_params.h"

PF_Err KaleidoParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                          PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kKaleidoRows, KaleidoReservedSlots);
}

