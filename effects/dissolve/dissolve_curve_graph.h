// The Dissolve plug-in's "Curve Graph" control: the Bezier ease of "Ease In" and "Ease Out" that
// both render paths apply to the progress.
#pragma once

#include "sdk/ae_effect.h"

// Draws the control for a draw event of the effect window (`extra` is its PF_EventExtra): the
// box, two guide lines and the curve. Returns 0 or the first host error; the event is marked
// handled when there was none.
PF_Err DissolveDrawCurveGraph(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                              PF_LayerDef* output, void* extra);
