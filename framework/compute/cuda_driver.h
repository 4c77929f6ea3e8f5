// The CUDA driver calls of the GPU path, bound from the driver library on first use: a plug-in
// must load and run on machines without CUDA. The toolkit's cuda.h gives the types and result
// codes; the calls go through this table only.
#pragma once

#include <cuda.h>

// Bound by the name the driver exports it under, not the _v2 name cuda.h maps it to.
#undef cuGraphicsResourceSetMapFlags

// cudaGL.h's registration call, declared here so that the GL headers stay out of this one.
using CudaGraphicsGLRegisterBufferFunction = CUresult(CUDAAPI*)(CUgraphicsResource* resource,
                                                                unsigned int buffer,
                                                                unsigned int flags);

// The calls by the names the driver exports them under.
struct CudaDriverApi {
  CUresult(CUDAAPI* cuDriverGetVersion)(int* version);
  CUresult(CUDAAPI* cuDeviceGetCount)(int* count);
  CUresult(CUDAAPI* cuCtxSetCurrent)(CUcontext context);
  CudaGraphicsGLRegisterBufferFunction cuGraphicsGLRegisterBuffer;
  CUresult(CUDAAPI* cuGraphicsResourceSetMapFlags)(CUgraphicsResource resource,
                                                   unsigned int flags);
  CUresult(CUDAAPI* cuGraphicsMapResources)(unsigned int count, CUgraphicsResource* resources,
                                            CUstream stream);
  CUresult(CUDAAPI* cuGraphicsResourceGetMappedPointer_v2)(CUdeviceptr* pointer, size_t* size,
                                                           CUgraphicsResource resource);
  CUresult(CUDAAPI* cuGraphicsUnmapResources)(unsigned int count, CUgraphicsResource* resources,
                                              CUstream stream);
  CUresult(CUDAAPI* cuGraphicsUnregisterResource)(CUgraphicsResource resource);
  CUresult(CUDAAPI* cuMemcpy2D_v2)(const CUDA_MEMCPY2D* copy);
  CUresult(CUDAAPI* cuMemcpy2DAsync_v2)(const CUDA_MEMCPY2D* copy, CUstream stream);
  CUresult(CUDAAPI* cuMemsetD2D32_v2)(CUdeviceptr destination, size_t pitch, unsigned int value,
                                      size_t width, size_t height);
  // The Dissolve plug-in's own kernel, launched in the host's context.
  CUresult(CUDAAPI* cuCtxPushCurrent_v2)(CUcontext context);
  CUresult(CUDAAPI* cuCtxPopCurrent_v2)(CUcontext* context);
  CUresult(CUDAAPI* cuModuleLoadData)(CUmodule* module, const void* image);
  CUresult(CUDAAPI* cuModuleGetFunction)(CUfunction* function, CUmodule module, const char* name);
  CUresult(CUDAAPI* cuLaunchKernel)(CUfunction function, unsigned int gridX, unsigned int gridY,
                                    unsigned int gridZ, unsigned int blockX, unsigned int blockY,
                                    unsigned int blockZ, unsigned int sharedMemoryBytes,
                                    CUstream stream, void** kernelParams, void** extra);
  CUresult(CUDAAPI* cuStreamSynchronize)(CUstream stream);
};

// The environment variable that names another driver library file (the tests' driver).
constexpr const char* CudaDriverLibraryVariable = "KELDA_CUDA_DRIVER";

// The process's binding, made by the first call from any thread from the library that
// KELDA_CUDA_DRIVER names, else the system's driver (nvcuda.dll, libcuda.so.1). Null when the
// library or one of the calls is missing.
const CudaDriverApi* CudaDriver();

// Binds from the named library file; false, with `api` cleared, when it cannot be loaded or
// lacks a call. The library stays loaded for the life of the process.
bool BindCudaDriver(const char* library, CudaDriverApi* api);
