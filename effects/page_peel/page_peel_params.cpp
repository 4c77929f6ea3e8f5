/*
 * Sets up Voda Vede's parameters: the framework's parameter frame with kPagePeelRows as its own
 * rows.
 */
#include "effects/page_peel/page_peel_params.h"

PF_Err PagePeelParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                           PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kPagePeelRows);
}
