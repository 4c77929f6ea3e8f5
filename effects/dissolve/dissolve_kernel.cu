#include <cuda_runtime.h>

#include "effects/dissolve/dissolve_cuda.h"
#include "effects/dissolve/dissolve_pixel.h"

// One thread per output pixel; the arithmetic is DissolveKernelItem's, shared with the tests.
__global__ void kCrossDissolveCUDA(const float4* src0, const float4* src1, float4* dst, int pitch0,
                                   int pitch1, int pitchDst, int is16f, int width, int height,
                                   float progress, int type) {
  const int x = blockDim.x * blockIdx.x + threadIdx.x;
  const int y = blockDim.y * blockIdx.y + threadIdx.y;
  DissolveKernelItem(src0, src1, dst, pitch0, pitch1, pitchDst, is16f, width, height, progress,
                     type, x, y);
}

int DissolveLaunchCudaKernel(const void* src0, const void* src1, void* dst, int pitch0, int pitch1,
                             int pitchDst, int is16f, int width, int height, float progress,
                             int type) {
  const dim3 block(16, 16, 1);
  const dim3 grid((unsigned(width) + 15u) / 16u, (unsigned(height) + 15u) / 16u, 1);
  kCrossDissolveCUDA<<<grid, block>>>(
      static_cast<const float4*>(src0), static_cast<const float4*>(src1), static_cast<float4*>(dst),
      pitch0, pitch1, pitchDst, is16f, width, height, progress, type);
  return cudaDeviceSynchronize();
}

int DissolveCudaLaunchStatus() { return cudaPeekAtLastError(); }
