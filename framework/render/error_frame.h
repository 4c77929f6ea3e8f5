// The error frame: a failed render shows a red frame with a yellow band across the middle, the
// word ERROR and the code in six digits, in black.
#pragma once

#include <cstdint>

#include "framework/host/render_job.h"
#include "framework/render/error_codes.h"

// 8-bit BGRA output world of the job ('bgra'). Uses the job's output fields only.
void PaintErrorFrameBgra8(MyThreadInData job, RenderErrorCode code);
// 32-bit float BGRA output world of the job ('BGra').
void PaintErrorFrameBgra32f(MyThreadInData job, RenderErrorCode code);
// A host buffer of the GPU path, painted bottom-up in the GPU frames' channel order: 16 bytes per
// pixel are four floats, 8 bytes four half floats; any other size leaves the buffer untouched.
void PaintErrorFrameGpu(void* buffer, int32_t rowBytes, int32_t bytesPerPixel, int32_t width,
                        int32_t height, RenderErrorCode code);
