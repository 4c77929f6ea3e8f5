// Zodovi's stepped frame rate: the transition advances only every Strobe frames, like film
// running slower than the sequence. The progress is stepped where the render entries compute it,
// so both workers simply receive a stepped value.
#pragma once

#include <cstdint>

#include "framework/host/gpu_filter_params.h"
#include "sdk/ae_effect.h"

// Strobe rounded half away from zero: the step length in frames (1 to 10 in the slider's range).
double GrungeStepLength(double strobe);

// The progress at the start of the step that holds `time`: floor(time / frameLength / steps)
// steps of `steps` frames each, over `duration`, before any clamp. The quotient is rounded to
// float before the floor, the product and division are made in double and rounded to float.
// A frame length that is not positive steps nothing: time / duration, as without a strobe.
float GrungeSteppedProgress(double time, double frameLength, double duration, double steps);

// The effect-API progress: current time in steps of Strobe (parameter 18) time steps, over the
// total time.
float GrungeProgressAe(const PF_InData* in_data, PF_ParamDef* params[]);

// The GPU progress: clip time in steps of Strobe (GPU index 17) frames of the render's ticks per
// frame, over the transition's duration.
float GrungeProgressGpu(const GpuParamSource& params, const PrGPUFilterRenderParams& render,
                        int64_t duration);
