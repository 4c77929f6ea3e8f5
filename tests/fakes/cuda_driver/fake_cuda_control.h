// Test control of the test CUDA driver (libkelda_fake_cuda): a driver on host memory for the
// GPU path's tests and for the bundled host's test CUDA device. Device pointers are host
// pointers; every device side of a copy must lie inside memory the driver handed out (an
// allocation below, or a mapped GL buffer), so a copy past a frame's end fails instead of
// writing somewhere. GL interoperation maps the registered GL buffer in the calling thread's
// current GL context. Every setting is process-wide and stays until it is changed or reset.
#pragma once

#include <cuda.h>
#include <stddef.h>

// The driver exports the call under its own name as well as the _v2 name cuda.h maps it to; the
// GPU path binds the plain name.
#undef cuGraphicsResourceSetMapFlags

#ifdef __cplusplus
extern "C" {
#endif

#define FAKE_CUDA_API __attribute__((visibility("default")))

// Back to the state at load: one device, driver version 13000, no faults, counters 0, no
// contexts current, no launch. Allocations, contexts, streams, modules and registrations stay.
FAKE_CUDA_API void FakeCudaReset(void);

// What cuDeviceGetCount and cuDriverGetVersion answer.
FAKE_CUDA_API void FakeCudaSetDeviceCount(int count);
FAKE_CUDA_API void FakeCudaSetDriverVersion(int version);

// A context of `device`, which cuCtxSetCurrent accepts; the copies and graphics calls need one
// current on the calling thread.
FAKE_CUDA_API CUcontext FakeCudaCreateContext(int device);
FAKE_CUDA_API void FakeCudaDestroyContext(CUcontext context);
// The context current on the calling thread (null: none).
FAKE_CUDA_API CUcontext FakeCudaCurrentContext(void);
// A stream of `context`: launches and waits accept it while that context is current.
FAKE_CUDA_API CUstream FakeCudaCreateStream(CUcontext context);
FAKE_CUDA_API void FakeCudaDestroyStream(CUstream stream);

// Device memory: `size` zeroed bytes of host memory, known to the copies' range checks.
FAKE_CUDA_API CUdeviceptr FakeCudaAllocate(size_t size);
FAKE_CUDA_API void FakeCudaFree(CUdeviceptr memory);

// Makes the driver call named `function` (e.g. "cuMemcpy2D_v2") fail: the next `skipCalls`
// calls run normally, then `failCount` calls return `result` without doing anything (a negative
// count: every call from then on). Returns 0, or -1 for a name that is not a call of the driver.
FAKE_CUDA_API int FakeCudaFailCall(const char* function, CUresult result, unsigned skipCalls,
                                   int failCount);
// How often the driver call `function` was made since the last reset, failing calls included.
FAKE_CUDA_API unsigned FakeCudaCallCount(const char* function);

typedef struct FakeCudaCounters {
  unsigned hostToDevice;    // 2-D copies by direction, synchronous or not
  unsigned deviceToHost;
  unsigned deviceToDevice;
  unsigned hostToHost;
  unsigned asyncCopies;     // of the above, those made with cuMemcpy2DAsync_v2
  unsigned fills;           // cuMemsetD2D32_v2
  unsigned registrations;   // GL buffers registered and not unregistered
  unsigned mappedResources; // resources mapped and not unmapped
} FakeCudaCounters;
FAKE_CUDA_API FakeCudaCounters FakeCudaGetCounters(void);

// Kernels: cuModuleLoadData takes any image that starts with a fatbin's header (nothing more of
// it is read) and gives a module of the current context. Its functions are the kernels the
// driver has compiled for the host (kCrossDissolveCUDA); cuLaunchKernel runs one over its whole
// grid before it returns, with its arguments as one buffer of exactly the kernel's parameter
// size, pointer arguments null or inside device memory.
typedef struct FakeCudaLaunch {
  const char* kernel;  // null: no launch since the last reset
  unsigned grid[3];
  unsigned block[3];
  unsigned sharedMemoryBytes;
  CUstream stream;
} FakeCudaLaunch;
// The last launch that ran.
FAKE_CUDA_API FakeCudaLaunch FakeCudaLastLaunch(void);

#ifdef __cplusplus
}
#endif
