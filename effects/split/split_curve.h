// Split's timing curve, ease-stop-drive, and the Curve Graph control that shows it.
#pragma once

#include "sdk/ae_effect.h"

// Curve time t in [0, 1] (callers clamp it) to travel: an accelerating start whose steepness
// `ease` sets, a slow-down into a pause near the level `stop`, and a second acceleration whose
// share `drive` sets, ending at 1. ease, stop and drive are the sliders / 100. 0 at t = 0 and 1
// at t = 1 up to rounding (some combinations land a few 1e-5 short: their last segment
// subtracts nearly equal powers). Not clamped. Pure: callable from any thread.
float SplitEaseStopDrive(float t, float ease, float stop, float drive);

// The Curve Graph's draw function (HandleEvent's, for draw events of the effect window): the
// curve of Simple Ease, Stop and Drive in the 250 x 150 box between guide lines at 0.99 and 0.01.
PF_Err SplitDrawCurveGraph(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output, void* extra);
