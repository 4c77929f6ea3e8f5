/*
 * Binds the CUDA driver's calls by name from a library file into a CudaDriverApi table, and keeps
 * one process-wide binding made on first use. The binding is all or nothing: a library that lacks
 * any one call yields no table.
 */
#include "framework/compute/cuda_driver.h"

#include "framework/compute/library.h"

namespace {

#if defined(_WIN32)
// The default driver file for each platform, used when KELDA_CUDA_DRIVER is unset or empty.
constexpr const char* SystemCudaDriver = "nvcuda.dll";
#else
constexpr const char* SystemCudaDriver = "libcuda.so.1";
#endif

}  // namespace

bool BindCudaDriver(const char* library, CudaDriverApi* api) {
  *api = {};
  void* handle = OpenLibrary(library);
  if (!handle) return false;
  // Calls are bound into a local table, so a half-bound set never reaches the caller; `api` stays
  // cleared until every name resolves.
  CudaDriverApi bound{};
  // The && chain stops at the first missing name, and the calls after it are never looked up.
  const bool complete =
      BindCall(handle, "cuDriverGetVersion", &bound.cuDriverGetVersion) &&
      BindCall(handle, "cuDeviceGetCount", &bound.cuDeviceGetCount) &&
      BindCall(handle, "cuCtxSetCurrent", &bound.cuCtxSetCurrent) &&
      BindCall(handle, "cuGraphicsGLRegisterBuffer", &bound.cuGraphicsGLRegisterBuffer) &&
      BindCall(handle, "cuGraphicsResourceSetMapFlags", &bound.cuGraphicsResourceSetMapFlags) &&
      BindCall(handle, "cuGraphicsMapResources", &bound.cuGraphicsMapResources) &&
      BindCall(handle, "cuGraphicsResourceGetMappedPointer_v2",
               &bound.cuGraphicsResourceGetMappedPointer_v2) &&
      BindCall(handle, "cuGraphicsUnmapResources", &bound.cuGraphicsUnmapResources) &&
      BindCall(handle, "cuGraphicsUnregisterResource", &bound.cuGraphicsUnregisterResource) &&
      BindCall(handle, "cuMemcpy2D_v2", &bound.cuMemcpy2D_v2) &&
      BindCall(handle, "cuMemcpy2DAsync_v2", &bound.cuMemcpy2DAsync_v2) &&
      BindCall(handle, "cuMemsetD2D32_v2", &bound.cuMemsetD2D32_v2) &&
      BindCall(handle, "cuCtxPushCurrent_v2", &bound.cuCtxPushCurrent_v2) &&
      BindCall(handle, "cuCtxPopCurrent_v2", &bound.cuCtxPopCurrent_v2) &&
      BindCall(handle, "cuModuleLoadData", &bound.cuModuleLoadData) &&
      BindCall(handle, "cuModuleGetFunction", &bound.cuModuleGetFunction) &&
      BindCall(handle, "cuLaunchKernel", &bound.cuLaunchKernel) &&
      BindCall(handle, "cuStreamSynchronize", &bound.cuStreamSynchronize);
  if (complete) *api = bound;
  return complete;
}

const CudaDriverApi* CudaDriver() {
  // The static is initialised once, thread-safely, on the first call. A failed binding is
  // remembered and never retried, so every later call also returns null.
  static CudaDriverApi api;
  static const bool bound =
      BindCudaDriver(LibraryFileFromEnvironment(CudaDriverLibraryVariable, SystemCudaDriver), &api);
  return bound ? &api : nullptr;
}
