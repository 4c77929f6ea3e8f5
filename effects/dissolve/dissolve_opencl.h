// The Dissolve plug-in's OpenCL side: the stored source of "CrossDissolveKernel", its build for
// one device, and its launch, through the OpenCL calls that the plug-ins bind at first use
// (framework/compute/opencl.h).
#pragma once

#include <memory>

#include "framework/compute/opencl.h"

// The source of "CrossDissolveKernel", unscrambled into a new NUL-terminated buffer; null when
// there is no memory for it.
std::unique_ptr<char[]> DissolveUnscrambleKernelSource();

// The build options the kernel is made with.
extern const char* const kDissolveOpenClBuildOptions;

// Builds "CrossDissolveKernel" from the stored source for one device of a context. Returns 0,
// or the first failing OpenCL status (CL_OUT_OF_HOST_MEMORY when there is no memory for the
// source). The kernel keeps its program alive; a failed build leaves nothing behind.
cl_int DissolveCreateOpenClKernel(const OpenClApi& cl, cl_context context, cl_device_id device,
                                  cl_kernel* kernel);

// Sets the kernel's eleven arguments and enqueues it on a 2-D range of width and height rounded
// up to 16 (0 stays 0) in 16 x 16 groups, without waiting. One kernel object serves every render
// on its device, and a launch takes the arguments set at that moment, so setting them and
// enqueueing happen under one process-wide lock. Returns clEnqueueNDRangeKernel's status.
cl_int DissolveEnqueueOpenClKernel(const OpenClApi& cl, cl_command_queue queue, cl_kernel kernel,
                                   cl_mem src0, int pitch0, cl_mem src1, int pitch1, cl_mem dst,
                                   int pitchDst, int is16f, int width, int height, float progress,
                                   int type);
