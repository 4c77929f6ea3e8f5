// Zodovi's stepped frame rate: the transition advances only every Strobe frames, like film
// running slower than the sequence. The progress is stepped where the render entries compute it,
// so both workers simply receive a stepped value.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "framework/host/plugin.h"
#include "sdk/ae_effect.h"

// Strobe rounded half away from zero: the step length in frames (1 to 10 in the slider's range).
double GrungeStepLength(double strobe);

// The progress at the start of the step that holds `time`: floor(time / frameLength / steps)
// steps of `steps` frames each, over `duration`, before any clamp. The quotient is rounded to
// float before the floor, the product and division are made in double and rounded to float.
// A frame length that is not positive steps nothing: time / duration, as without a strobe.
float GrungeSteppedProgress(double time, double frameLength, double duration, double steps);

// The progress of the frame at `time`, in steps of Strobe frames of `frameLength`, over
// `duration`.
float GrungeProgress(const ParamReader& params, double time, double frameLength, double duration);

// Zodovi's timing of an effect-API frame (RenderFrameWithTiming): current time in steps of
// Strobe time steps, over the total time; the frame is rendered by Zodovi's worker.
AeFrameTiming GrungeTimingAe(const PF_InData* in_data, const ParamReader& params);

// Zodovi's timing of a GPU frame (ThisPlugin.gpuTiming): clip time in steps of Strobe frames of
// the render's ticks per frame, over the node's duration.
GpuFrameTiming GrungeTimingGpu(const ParamReader& params, const PrGPUFilterRenderParams& render,
                               int64_t duration, bool transition);
