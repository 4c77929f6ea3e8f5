// Zodovi's stepped frame rate: the transition advances only every Strobe frames, like film
// running slower than the sequence. The progress is stepped where the render entries compute it,
// so both workers simply receive a stepped value.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/plugin.h"
#include "sdk/ae_effect.h"

// Strobe rounded half away from zero in double precision: the step length in frames (1 to 10 in
// the slider's range).
double GrungeStepLength(double strobe);

// Zodovi's timing of an effect-API frame (RenderFrameWithTiming): current time in steps of
// Strobe time steps, over the total time; the frame is rendered by Zodovi's worker. The progress
// is the start of the frame's step, made from the exact times on both paths
// (SteppedTransitionProgress), so that one frame steps alike on either path.
AeFrameTiming GrungeTimingAe(const PF_InData* in_data, const ParamReader& params);

// Zodovi's timing of a GPU frame (ThisPlugin.gpuTiming): clip time in steps of Strobe frames of
// the render's ticks per frame, over the node's duration.
GpuFrameTiming GrungeTimingGpu(const ParamReader& params, const PrGPUFilterRenderParams& render,
                               int64_t duration, bool transition);
