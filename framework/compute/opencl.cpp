/*
 * Binds the OpenCL loader's calls by name into an OpenClApi table and keeps one process-wide
 * binding made on first use. Each field drops the cl prefix of its exported name.
 */
#include "framework/compute/opencl.h"

#include "framework/compute/library.h"

namespace {

#if defined(_WIN32)
// The loader file for each platform, used when KELDA_OPENCL_LIBRARY is unset or empty.
constexpr const char* SystemOpenClLoader = "OpenCL.dll";
#else
constexpr const char* SystemOpenClLoader = "libOpenCL.so.1";
#endif

}  // namespace

bool BindOpenCl(const char* library, OpenClApi* api) {
  *api = {};
  void* handle = OpenLibrary(library);
  if (!handle) return false;
  OpenClApi bound{};
  // All eighteen calls must resolve. The chain stops at the first miss, and the partial local
  // table is discarded.
  const bool complete =
      BindCall(handle, "clGetDeviceInfo", &bound.GetDeviceInfo) &&
      BindCall(handle, "clCreateProgramWithSource", &bound.CreateProgramWithSource) &&
      BindCall(handle, "clBuildProgram", &bound.BuildProgram) &&
      BindCall(handle, "clCreateKernel", &bound.CreateKernel) &&
      BindCall(handle, "clReleaseProgram", &bound.ReleaseProgram) &&
      BindCall(handle, "clSetKernelArg", &bound.SetKernelArg) &&
      BindCall(handle, "clEnqueueNDRangeKernel", &bound.EnqueueNDRangeKernel) &&
      BindCall(handle, "clCreateBuffer", &bound.CreateBuffer) &&
      BindCall(handle, "clReleaseMemObject", &bound.ReleaseMemObject) &&
      BindCall(handle, "clEnqueueReadBufferRect", &bound.EnqueueReadBufferRect) &&
      BindCall(handle, "clEnqueueWriteBufferRect", &bound.EnqueueWriteBufferRect) &&
      BindCall(handle, "clEnqueueCopyBufferRect", &bound.EnqueueCopyBufferRect) &&
      BindCall(handle, "clEnqueueCopyBufferToImage", &bound.EnqueueCopyBufferToImage) &&
      BindCall(handle, "clEnqueueCopyImageToBuffer", &bound.EnqueueCopyImageToBuffer) &&
      BindCall(handle, "clFinish", &bound.Finish) &&
      BindCall(handle, "clCreateFromGLTexture2D", &bound.CreateFromGLTexture2D) &&
      BindCall(handle, "clEnqueueAcquireGLObjects", &bound.EnqueueAcquireGLObjects) &&
      BindCall(handle, "clEnqueueReleaseGLObjects", &bound.EnqueueReleaseGLObjects);
  if (complete) *api = bound;
  return complete;
}

const OpenClApi* OpenCl() {
  static OpenClApi api;
  // Bound once, on the first call, through the static's thread-safe initialisation. A failure is
  // cached, so a loader that appears later is not picked up within the same process.
  static const bool bound =
      BindOpenCl(LibraryFileFromEnvironment(OpenClLibraryVariable, SystemOpenClLoader), &api);
  return bound ? &api : nullptr;
}
