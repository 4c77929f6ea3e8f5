// The Dissolve plug-in's OpenCL side: the OpenCL calls bound from the system's loader at first
// use (the plug-in must load and run on machines without OpenCL), the stored source of
// "CrossDissolveKernel", its build for one device, and its launch.
#pragma once

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

#include <memory>

struct DissolveOpenClApi {
  decltype(&clGetDeviceInfo) GetDeviceInfo;
  decltype(&clCreateProgramWithSource) CreateProgramWithSource;
  decltype(&clBuildProgram) BuildProgram;
  decltype(&clCreateKernel) CreateKernel;
  decltype(&clReleaseProgram) ReleaseProgram;
  decltype(&clSetKernelArg) SetKernelArg;
  decltype(&clEnqueueNDRangeKernel) EnqueueNDRangeKernel;
};

// The process's binding, made on the first call from any thread; null when the loader
// (OpenCL.dll, libOpenCL.so.1) or one of its calls is missing.
const DissolveOpenClApi* DissolveOpenCl();

// Binds from the named library file; false, with `api` cleared, when it cannot be loaded or
// lacks a call. The library stays loaded for the life of the process.
bool DissolveBindOpenCl(const char* library, DissolveOpenClApi* api);

// The source of "CrossDissolveKernel", unscrambled into a new NUL-terminated buffer; null when
// there is no memory for it.
std::unique_ptr<char[]> DissolveUnscrambleKernelSource();

// The build options the kernel is made with.
extern const char* const kDissolveOpenClBuildOptions;

// Builds "CrossDissolveKernel" from the stored source for one device of a context. Returns 0,
// or the first failing OpenCL status (CL_OUT_OF_HOST_MEMORY when there is no memory for the
// source). The kernel keeps its program alive; a failed build leaves nothing behind.
cl_int DissolveCreateOpenClKernel(const DissolveOpenClApi& cl, cl_context context,
                                  cl_device_id device, cl_kernel* kernel);

// Sets the kernel's eleven arguments and enqueues it on a 2-D range of width and height rounded
// up to 16 (0 stays 0) in 16 x 16 groups, without waiting. One kernel object serves every render
// on its device, and a launch takes the arguments set at that moment, so setting them and
// enqueueing happen under one process-wide lock. Returns clEnqueueNDRangeKernel's status.
cl_int DissolveEnqueueOpenClKernel(const DissolveOpenClApi& cl, cl_command_queue queue,
                                   cl_kernel kernel, cl_mem src0, int pitch0, cl_mem src1,
                                   int pitch1, cl_mem dst, int pitchDst, int is16f, int width,
                                   int height, float progress, int type);
