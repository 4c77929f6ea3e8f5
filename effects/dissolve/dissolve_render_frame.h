// PF_Cmd_RENDER of the Dissolve plug-in: the effect-API path, rendered on the CPU.
#pragma once

#include "sdk/ae_effect.h"

// Renders 32-bit float BGRA outputs with the band renderer in the mode "Type" chooses; any other
// format returns PF_Err_NONE with the output untouched. A missing layer is replaced by a
// transparent black frame of the output's size. Returns PF_Err_NONE; A_Err_MISSING_SUITE without
// "PF Pixel Format Suite" (nothing checked out); PF_Err_OUT_OF_MEMORY when a blank frame cannot
// be made (nothing rendered) or a band thread cannot be started (the output is incomplete).
PF_Err DissolveRenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output);
