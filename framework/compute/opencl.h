// The OpenCL calls of the plug-ins, bound from the system's loader on first use: a plug-in must
// load and run on machines without OpenCL. The GPU path moves frames with the buffer, image and
// GL-sharing calls; the Dissolve plug-in builds and launches its kernel.
#pragma once

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
// clCreateFromGLTexture2D is the OpenCL 1.1 sharing call that the GPU path uses.
#ifndef CL_USE_DEPRECATED_OPENCL_1_1_APIS
#define CL_USE_DEPRECATED_OPENCL_1_1_APIS
#endif
#include <CL/cl.h>
#include <CL/cl_gl.h>

struct OpenClApi {
  decltype(&clGetDeviceInfo) GetDeviceInfo;
  // Kernels.
  decltype(&clCreateProgramWithSource) CreateProgramWithSource;
  decltype(&clBuildProgram) BuildProgram;
  decltype(&clCreateKernel) CreateKernel;
  decltype(&clReleaseProgram) ReleaseProgram;
  decltype(&clSetKernelArg) SetKernelArg;
  decltype(&clEnqueueNDRangeKernel) EnqueueNDRangeKernel;
  // Buffers and images.
  decltype(&clCreateBuffer) CreateBuffer;
  decltype(&clReleaseMemObject) ReleaseMemObject;
  decltype(&clEnqueueReadBufferRect) EnqueueReadBufferRect;
  decltype(&clEnqueueWriteBufferRect) EnqueueWriteBufferRect;
  decltype(&clEnqueueCopyBufferRect) EnqueueCopyBufferRect;
  decltype(&clEnqueueCopyBufferToImage) EnqueueCopyBufferToImage;
  decltype(&clEnqueueCopyImageToBuffer) EnqueueCopyImageToBuffer;
  decltype(&clFinish) Finish;
  // Sharing with OpenGL.
  decltype(&clCreateFromGLTexture2D) CreateFromGLTexture2D;
  decltype(&clEnqueueAcquireGLObjects) EnqueueAcquireGLObjects;
  decltype(&clEnqueueReleaseGLObjects) EnqueueReleaseGLObjects;
};

// The environment variable that names another loader library file.
constexpr const char* OpenClLibraryVariable = "KELDA_OPENCL_LIBRARY";

// The process's binding, made by the first call from any thread from the library that
// KELDA_OPENCL_LIBRARY names, else the system's loader (OpenCL.dll, libOpenCL.so.1). Null when
// the loader or one of its calls is missing.
const OpenClApi* OpenCl();

// Binds from the named library file; false, with `api` cleared, when it cannot be loaded or
// lacks a call. The library stays loaded for the life of the process.
bool BindOpenCl(const char* library, OpenClApi* api);
