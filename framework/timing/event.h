// PF_Cmd_EVENT of the plug-ins with a curve-graph control.
#pragma once

#include "sdk/ae_effect.h"

// Draw events of the effect window go to the plug-in's drawCurveGraph; draw events of the
// composition and layer windows are marked handled without drawing; every other event is left
// to the host. `extra` is the command's PF_EventExtra.
PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output, void* extra);
