/*
 * Loads kCrossDissolveCUDA from the embedded fatbin through the driver API and launches it over
 * the output in a 2-D grid of square blocks. The kernel's arguments travel as one packed buffer
 * instead of an array of pointers. Each launch waits on its stream before returning, so the frame
 * is complete when the call comes back.
 */
#include "effects/dissolve/dissolve_cuda.h"

#include <cstdint>

namespace {

// kCrossDissolveCUDA's parameters as one buffer, the way the kernel receives them: in its order,
// each at its natural alignment. The driver checks the buffer's size against the kernel's
// parameters, so a launch with an argument too many or too few fails.
struct KernelArguments {
  CUdeviceptr src0, src1, dst;
  int32_t pitch0, pitch1, pitchDst, is16f, width, height;
  float progress;
  int32_t type;
};
// The offsets follow from the layout: 3 × 8 = 24 for the first int, then pitch0 to height and
// progress at 4 bytes each put type at 52, for a size of 56.
static_assert(offsetof(KernelArguments, pitch0) == 24 && offsetof(KernelArguments, type) == 52 &&
                  sizeof(KernelArguments) == 56,
              "three 8-byte pointers, then eight 4-byte values");

CUdeviceptr DevicePointer(const void* p) { return CUdeviceptr(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

DissolveCudaGrid DissolveCudaLaunchGrid(int width, int height) {
  constexpr unsigned n = kDissolveCudaBlockSize;
  // Ceiling division, so a partial block covers the right and bottom edges: with n = 16, a width
  // of 1920 gives 120 blocks and 1921 gives 121.
  return {(unsigned(width) + n - 1) / n, (unsigned(height) + n - 1) / n};
}

CUresult DissolveLoadCudaKernel(const CudaDriverApi& cuda, CUfunction* kernel) {
  CUmodule module = nullptr;
  const CUresult loaded = cuda.cuModuleLoadData(&module, kDissolveCudaFatbin);
  // The module is never unloaded here, since the returned function belongs to it.
  if (loaded != CUDA_SUCCESS) return loaded;
  return cuda.cuModuleGetFunction(kernel, module, "kCrossDissolveCUDA");
}

CUresult DissolveLaunchCudaKernel(const CudaDriverApi& cuda, CUfunction kernel, CUstream stream,
                                  const void* src0, const void* src1, void* dst, int pitch0,
                                  int pitch1, int pitchDst, int is16f, int width, int height,
                                  float progress, int type) {
  const DissolveCudaGrid grid = DissolveCudaLaunchGrid(width, height);
  KernelArguments arguments = {DevicePointer(src0), DevicePointer(src1), DevicePointer(dst),
                               pitch0, pitch1, pitchDst, is16f, width, height, progress, type};
  size_t size = sizeof arguments;
  void* config[] = {CU_LAUNCH_PARAM_BUFFER_POINTER, &arguments, CU_LAUNCH_PARAM_BUFFER_SIZE, &size,
                    CU_LAUNCH_PARAM_END};
  const CUresult launched =
      cuda.cuLaunchKernel(kernel, grid.x, grid.y, 1, kDissolveCudaBlockSize,
                          kDissolveCudaBlockSize, 1, 0, stream, nullptr, config);
  // The stream is waited on even after a refused launch. A launch error takes precedence over the
  // wait's result.
  const CUresult waited = cuda.cuStreamSynchronize(stream);
  return launched != CUDA_SUCCESS ? launched : waited;
}
