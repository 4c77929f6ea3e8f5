/*
 * Hands the host Lens Blur's rows and its five reserved slots through the framework's frame setup.
 */
#include "effects/lens_blur/lens_blur_params.h"

PF_Err LensBlurParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[],
                           PF_LayerDef*) {
  return SetupParamFrame(in_data, out_data, kLensBlurRows, LensBlurReservedSlots);
}

